// Damaged input for every decoding entry point of the outside libraries: truncations, bytes
// changed at random in real streams and random bytes with start codes, walked through the way
// the callers walk their buffers. Each input ends right at an inaccessible page and every
// picture buffer has exactly the size the callers give, followed by one: an access beyond
// either faults at once, in our code or in the codec libraries. Deterministic and bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "outside/tovvideo.h"
#include "tests/outside/pictures.h"
#include "tests/outside/streams.h"

namespace {

using namespace outside_test;
using Octets = std::vector<std::uint8_t>;

constexpr int32_t kImage = 15728694;  // ImageDecodee, TamponSecours, ImageTravail

// The damaged inputs made from one real stream.
std::vector<Octets> Abimes(const Octets& propre, std::uint32_t graine, int nb,
                           const std::vector<std::uint8_t>& types) {
  std::mt19937 alea(graine);
  std::vector<Octets> sortie;
  const size_t n = propre.size();
  // Every prefix and suffix, by steps.
  for (size_t k = 1; k < n; k += std::max<size_t>(1, n / 40)) {
    sortie.emplace_back(propre.begin(), propre.begin() + static_cast<std::ptrdiff_t>(k));
    sortie.emplace_back(propre.begin() + static_cast<std::ptrdiff_t>(k), propre.end());
  }
  for (int i = 0; i < nb; ++i) {
    Octets o;
    switch (i % 3) {
      case 0: {  // a few bytes changed, often in the headers at the front
        o = propre;
        const int changes = 1 + static_cast<int>(alea() % 12);
        for (int c = 0; c < changes; ++c) {
          const size_t p = (alea() % 2) ? alea() % std::min<size_t>(n, 96) : alea() % n;
          o[p] = static_cast<std::uint8_t>(alea());
        }
        break;
      }
      case 1: {  // a piece of the stream cut out, or repeated
        o = propre;
        const size_t a = alea() % n;
        const size_t l = 1 + alea() % std::min<size_t>(n - a, 200);
        if (alea() % 2) {
          o.erase(o.begin() + static_cast<std::ptrdiff_t>(a),
                  o.begin() + static_cast<std::ptrdiff_t>(a + l));
        } else {
          o.insert(o.begin() + static_cast<std::ptrdiff_t>(a), propre.begin(),
                   propre.begin() + static_cast<std::ptrdiff_t>(l));
        }
        break;
      }
      default: {  // random bytes, with start codes of the stream's unit types
        o.resize(1 + alea() % 1500);
        for (auto& b : o) b = static_cast<std::uint8_t>(alea());
        const int codes = static_cast<int>(alea() % 6);
        for (int c = 0; c < codes && o.size() > 8; ++c) {
          const size_t p = alea() % (o.size() - 4);
          o[p] = 0;
          o[p + 1] = 0;
          o[p + 2] = 1;
          o[p + 3] = types[alea() % types.size()];
        }
      }
    }
    sortie.push_back(std::move(o));
  }
  return sortie;
}

// The size of a picture as its header gives it.
void VerifieImage(const std::uint8_t* image, int32_t longueur, int32_t largeur, int32_t hauteur) {
  ASSERT_GT(largeur, 0);
  ASSERT_GT(hauteur, 0);
  EXPECT_EQ(longueur, 54 + static_cast<std::int64_t>(largeur) * hauteur * 3);
  EXPECT_LE(longueur, kImage);
  EXPECT_EQ(image[0], 'B');
  EXPECT_EQ(Lit32(image + 2), static_cast<std::uint32_t>(longueur));
  EXPECT_EQ(Lit32(image + 18), static_cast<std::uint32_t>(largeur));
  EXPECT_EQ(Lit32(image + 22), static_cast<std::uint32_t>(hauteur));
}

class Fuzz : public testing::Test {
 protected:
  void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
  TamponGarde entree_{1 << 16};
  TamponGarde image_{kImage};
};

TEST_F(Fuzz, Mpeg4GetFrame) {
  const Flux f = EncodeMpeg4(kLargeur, kHauteur, 6, 3, QuadrantsFixes(kLargeur, kHauteur));
  ASSERT_FALSE(f.octets.empty());
  int images = 0;
  for (const Octets& o : Abimes(f.octets, 11, 300, {0xB0, 0xB5, 0x00, 0x20, 0xB6, 0xB3, 0xB2})) {
    ASSERT_EQ(TOVMP4_DEC_Init(3), 0);
    const std::uint8_t* d = entree_.Place(o.data(), o.size());
    const auto n = static_cast<int32_t>(o.size());
    int32_t position = 0;
    for (int pas = 0; pas < 100 && position < n; ++pas) {
      int32_t longueur = -1, consomme = -1, largeur = -1, hauteur = -1;
      std::uint8_t cle = 9;
      const int32_t r =
          TOVMP4_DEC_GetFrame(3, d + position, std::min(300000, n - position), image_.data(),
                              &longueur, 0, &consomme, &cle, &largeur, &hauteur);
      ASSERT_GE(consomme, 0);
      ASSERT_LE(consomme, n - position);
      if (r == 0) {
        VerifieImage(image_.data(), longueur, largeur, hauteur);
        EXPECT_LE(cle, 1);
        ++images;
      } else {
        EXPECT_EQ(longueur, 0);
      }
      position += consomme > 0 ? consomme : 1;  // the callers skip on, one way or another
    }
  }
  TOVMP4_DEC_Termine(3);
  EXPECT_GT(images, 0);  // the damage left some pictures whole
  EXPECT_TRUE(image_.Intact());
}

TEST_F(Fuzz, H264DecodePaquetAndSearches) {
  Flux f = EncodeH264(kLargeur, kHauteur, 6, 3, QuadrantsFixes(kLargeur, kHauteur));
  if (f.octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
  int images = 0;
  int tour = 0;
  for (const Octets& o :
       Abimes(f.octets, 22, 300, {0x67, 0x68, 0x65, 0x41, 0x01, 0x06, 0x09, 0x0B, 0x65})) {
    ASSERT_EQ(TOVH264_InitDecodeur(17), 0);
    const std::uint8_t* d = entree_.Place(o.data(), o.size());
    const auto n = static_cast<int32_t>(o.size());
    int32_t sautees = -1;
    const int32_t cle = TOVH264_ChercheImageRef(d, n, &sautees);
    ASSERT_GE(cle, -1);
    ASSERT_LT(cle, n);
    ASSERT_GE(sautees, 0);
    int32_t position = 0;
    for (int pas = 0; pas < 100 && position < n; ++pas) {
      const int32_t reste = n - position;
      const int32_t p = TOVH264_ChercheImage(d + position, reste);
      ASSERT_GE(p, -1);
      ASSERT_LT(p, reste);
      // Every second input is decoded only to keep in step, without a picture buffer.
      const bool poubelle = (++tour % 2) == 0;
      int32_t longueur = -1, consomme = -1, largeur = -1, hauteur = -1;
      const int32_t r = TOVH264_DecodePaquet(17, d + position, std::min(900000, reste),
                                             poubelle ? nullptr : image_.data(), &longueur,
                                             &consomme, poubelle ? 1 : 0, &hauteur, &largeur);
      ASSERT_GE(consomme, 0);
      ASSERT_LE(consomme, reste);
      if (r == TOVH264_OK && !poubelle) {
        VerifieImage(image_.data(), longueur, largeur, hauteur);
        ++images;
      } else {
        EXPECT_EQ(longueur, 0);
      }
      if (r == TOVH264_REINITIALISER) {
        TOVH264_FermeDecodeur(17);
        ASSERT_EQ(TOVH264_InitDecodeur(17), 0);
      }
      position += consomme > 0 ? consomme : 1;
    }
  }
  TOVH264_FermeDecodeur(17);
  EXPECT_GT(images, 0);
  EXPECT_TRUE(image_.Intact());
}

TEST_F(Fuzz, DetectorOnRandomPicturesOfEverySize) {
  std::mt19937 alea(33);
  TamponGarde tampon(54 + 200 * 200 * 3);
  for (int essai = 0; essai < 40; ++essai) {
    const int w = 1 + static_cast<int>(alea() % 200);
    const int h = 1 + static_cast<int>(alea() % 200);
    ASSERT_EQ(TOVVIDEO_InitVideo(5, h, w), 0);
    const size_t octets = 54 + static_cast<size_t>(w) * h * 3;
    for (int i = 0; i < 4; ++i) {
      Octets o(octets);
      for (auto& b : o) b = static_cast<std::uint8_t>(alea() % 4 == 0 ? alea() : 0);
      std::uint8_t* image = const_cast<std::uint8_t*>(tampon.Place(o.data(), o.size()));
      int32_t nb = -1, x[10], y[10];
      const int32_t sensibilite = static_cast<int32_t>(alea() % 300) - 20;
      const int32_t parametre = static_cast<int32_t>(alea() % 400) - 20;
      ASSERT_EQ(
          TOVVIDEO_NouvelleImage(5, sensibilite, image, static_cast<int32_t>(octets), &nb, x, y,
                                 static_cast<std::uint8_t>(alea() % 2), parametre, nullptr),
          0);
      ASSERT_GE(nb, 0);
      ASSERT_LE(nb, 10);
      for (int k = 0; k < nb; ++k) {
        EXPECT_GE(x[k], 0);
        EXPECT_LT(x[k], w);
        EXPECT_GE(y[k], 0);
        EXPECT_LT(y[k], h);
      }
      // A byte count that does not fit the context is refused before anything is read.
      EXPECT_EQ(TOVVIDEO_NouvelleImage(5, 10, image, static_cast<int32_t>(octets) + 3, &nb, x, y, 1,
                                       0, nullptr),
                TOVVIDEO_ERR_ARGUMENT);
    }
  }
  TOVVIDEO_ResetVideo(5);
  EXPECT_TRUE(tampon.Intact());
}

}  // namespace
