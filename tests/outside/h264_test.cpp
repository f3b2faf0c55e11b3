#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "outside/tovh264.h"
#include "tests/outside/pictures.h"
#include "tests/outside/streams.h"

namespace {

using namespace outside_test;

constexpr int32_t kImageMax = TOVH264_TAILLE_IMAGE_MAX;

Flux EncodeH264(int count, int keyInterval) {
  return outside_test::EncodeH264(kLargeur, kHauteur, count, keyInterval,
                                  QuadrantsFixes(kLargeur, kHauteur));
}

// Type of the unit whose start code begins at the offset (three- or four-byte code).
int TypeUnite(const std::vector<std::uint8_t>& d, size_t off) {
  if (d[off] == 0 && d[off + 1] == 0 && d[off + 2] == 0 && d[off + 3] == 1) return d[off + 4] & 31;
  if (d[off] == 0 && d[off + 1] == 0 && d[off + 2] == 1) return d[off + 3] & 31;
  return -1;
}

// An access unit delimiter: ends the last picture of a stream.
const std::vector<std::uint8_t> kDelimiteur = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0};

struct Sortie {
  int32_t resultat = 99, longueur = -7, consomme = -7, largeur = -7, hauteur = -7;
};

Sortie Decode(int32_t slot, const std::uint8_t* data, int32_t length, std::uint8_t* image,
              int32_t sansImage = 0) {
  Sortie s;
  s.resultat = TOVH264_DecodePaquet(slot, data, length, image, &s.longueur, &s.consomme, sansImage,
                                    &s.hauteur, &s.largeur);
  return s;
}

class TovH264 : public testing::Test {
 protected:
  void SetUp() override {
    flux_ = EncodeH264(7, 3);
    if (flux_.octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
    ASSERT_EQ(flux_.debuts.size(), 7u);
  }
  Flux flux_;
};

TEST_F(TovH264, SearchesFindPictureStartsAndKeyPictures) {
  const auto& d = flux_.octets;
  const auto n = static_cast<int32_t>(d.size());
  // The first picture opens with its parameter sets (or an information unit before them).
  EXPECT_EQ(TOVH264_ChercheImage(d.data(), n), 0);
  int32_t sautees = -1;
  EXPECT_EQ(TOVH264_ChercheImageRef(d.data(), n, &sautees), 0);
  EXPECT_EQ(sautees, 0);
  // From inside the first picture's slice, the next picture start is the second picture.
  size_t tranche = 0;
  while (TypeUnite(d, tranche) != 5) ++tranche;
  const size_t dedans = tranche + 6;
  ASSERT_LT(dedans, flux_.debuts[1]);
  EXPECT_EQ(static_cast<size_t>(
                TOVH264_ChercheImage(d.data() + dedans, n - static_cast<int32_t>(dedans))) +
                dedans,
            flux_.debuts[1]);
  // From the second picture: pictures 1 and 2 are skipped, the key picture 3 is found.
  const size_t p1 = flux_.debuts[1];
  const int32_t r = TOVH264_ChercheImageRef(d.data() + p1, n - static_cast<int32_t>(p1), &sautees);
  ASSERT_GE(r, 0);
  EXPECT_EQ(p1 + r, flux_.debuts[3]);
  EXPECT_EQ(sautees, 2);
  EXPECT_EQ(TypeUnite(d, flux_.debuts[3]), 7);  // sequence parameter set first
  // The count pointer is optional; nothing to find gives a negative result.
  EXPECT_EQ(TOVH264_ChercheImageRef(d.data(), n, nullptr), 0);
  const std::vector<std::uint8_t> sansCode(100, 0x55);
  EXPECT_LT(TOVH264_ChercheImage(sansCode.data(), 100), 0);
  EXPECT_LT(TOVH264_ChercheImageRef(sansCode.data(), 100, &sautees), 0);
  EXPECT_LT(TOVH264_ChercheImage(nullptr, 100), 0);
  EXPECT_LT(TOVH264_ChercheImageRef(nullptr, 100, &sautees), 0);
  EXPECT_LT(TOVH264_ChercheImage(d.data(), 0), 0);
  // A P picture alone holds no key picture.
  EXPECT_LT(
      TOVH264_ChercheImageRef(d.data() + flux_.debuts[1],
                              static_cast<int32_t>(flux_.debuts[2] - flux_.debuts[1]), &sautees),
      0);
}

TEST_F(TovH264, StreamDecodesPictureByPictureIntoPackedBmpImages) {
  std::vector<std::uint8_t> d = flux_.octets;
  d.insert(d.end(), kDelimiteur.begin(), kDelimiteur.end());
  ASSERT_EQ(TOVH264_InitDecodeur(17), 0);
  std::vector<std::uint8_t> image(kImageMax);
  size_t position = 0;
  for (size_t i = 0; i < flux_.debuts.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(position, flux_.debuts[i]);
    const Sortie s =
        Decode(17, d.data() + position, static_cast<int32_t>(d.size() - position), image.data());
    ASSERT_EQ(s.resultat, TOVH264_OK);
    EXPECT_EQ(s.longueur, 54 + kLargeur * kHauteur * 3);
    EXPECT_EQ(s.largeur, kLargeur);  // given after the height: not swapped
    EXPECT_EQ(s.hauteur, kHauteur);
    EXPECT_EQ(Entete(image.data()), kEntete70x42);
    VerifieQuadrants(image.data());
    const size_t fin = i + 1 < flux_.debuts.size() ? flux_.debuts[i + 1] : flux_.octets.size();
    EXPECT_EQ(static_cast<size_t>(s.consomme), fin - position);
    position += s.consomme;
  }
  EXPECT_EQ(TOVH264_FermeDecodeur(17), 0);
}

TEST_F(TovH264, IncompletePictureWaitsAndDiscardDecodesWithoutWriting) {
  ASSERT_EQ(TOVH264_InitDecodeur(0), 0);
  std::vector<std::uint8_t> image(kImageMax, 0xEE);
  // The last picture of the stream has no following picture start: not complete yet.
  Sortie s = Decode(0, flux_.octets.data(), static_cast<int32_t>(flux_.debuts[1]), image.data());
  EXPECT_EQ(s.resultat, TOVH264_ECHEC);
  EXPECT_EQ(s.consomme, 0);
  EXPECT_EQ(image[0], 0xEE);
  // Decoding to keep in step: no picture buffer needed, nothing written, size known.
  s = Decode(0, flux_.octets.data(), static_cast<int32_t>(flux_.octets.size()), nullptr, 1);
  EXPECT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(s.longueur, 0);
  EXPECT_EQ(s.largeur, kLargeur);
  EXPECT_EQ(static_cast<size_t>(s.consomme), flux_.debuts[1]);
  // The viewer hands its spare buffer with the discard flag: it is not written either, and
  // the decoder stays in step for the next picture shown.
  const size_t p1 = flux_.debuts[1];
  s = Decode(0, flux_.octets.data() + p1, static_cast<int32_t>(flux_.octets.size() - p1),
             image.data(), 1);
  EXPECT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(s.longueur, 0);
  EXPECT_EQ(image[0], 0xEE);
  EXPECT_EQ(image[54], 0xEE);
  const size_t p2 = flux_.debuts[2];
  s = Decode(0, flux_.octets.data() + p2, static_cast<int32_t>(flux_.octets.size() - p2),
             image.data());
  EXPECT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(Entete(image.data()), kEntete70x42);
  VerifieQuadrants(image.data());
  TOVH264_FermeDecodeur(0);
}

TEST_F(TovH264, BadCallsAndDamagedDataFailWithoutCrashing) {
  std::vector<std::uint8_t> image(kImageMax, 0xEE);
  const auto n = static_cast<int32_t>(flux_.octets.size());
  const std::uint8_t* d = flux_.octets.data();
  TOVH264_FermeDecodeur(3);
  const Sortie ferme = Decode(3, d, n, image.data());
  EXPECT_EQ(ferme.resultat, TOVH264_REINITIALISER);  // closed: to be opened again
  EXPECT_EQ(ferme.consomme, 0);
  EXPECT_EQ(TOVH264_InitDecodeur(-1), -1);
  EXPECT_EQ(TOVH264_InitDecodeur(TOVH264_NB_SLOTS), -1);
  EXPECT_EQ(Decode(TOVH264_NB_SLOTS, d, n, image.data()).resultat, TOVH264_ECHEC);
  ASSERT_EQ(TOVH264_InitDecodeur(3), 0);
  EXPECT_EQ(Decode(3, nullptr, n, image.data()).resultat, TOVH264_ECHEC);
  EXPECT_EQ(Decode(3, d, n, nullptr).resultat, TOVH264_ECHEC);
  EXPECT_EQ(Decode(3, d, 0, image.data()).resultat, TOVH264_ECHEC);
  int32_t longueur, consomme, hauteur, largeur;
  EXPECT_EQ(TOVH264_DecodePaquet(3, d, n, image.data(), &longueur, nullptr, 0, &hauteur, &largeur),
            TOVH264_ECHEC);
  EXPECT_EQ(TOVH264_DecodePaquet(3, d, n, image.data(), &longueur, &consomme, 0, nullptr, &largeur),
            TOVH264_ECHEC);
  EXPECT_EQ(image[0], 0xEE);
  // A P picture before any key picture: no picture, but the bytes are consumed.
  const Sortie p =
      Decode(3, d + flux_.debuts[1], n - static_cast<int32_t>(flux_.debuts[1]), image.data());
  EXPECT_NE(p.resultat, TOVH264_OK);
  EXPECT_EQ(static_cast<size_t>(p.consomme), flux_.debuts[2] - flux_.debuts[1]);
  // Random bytes, with and without start codes, and every truncation of the stream.
  std::mt19937 alea(99);
  for (int essai = 0; essai < 200; ++essai) {
    std::vector<std::uint8_t> data(5 + alea() % 400);
    for (auto& b : data) b = static_cast<std::uint8_t>(alea());
    for (int k = 0; k < 3 && data.size() > 10; ++k) {
      const size_t off = alea() % (data.size() - 5);
      data[off] = 0;
      data[off + 1] = 0;
      data[off + 2] = 1;
      data[off + 3] = static_cast<std::uint8_t>(0x60 | (1 + alea() % 9));
    }
    const auto len = static_cast<int32_t>(data.size());
    const Sortie s = Decode(3, data.data(), len, image.data());
    EXPECT_GE(s.consomme, 0);
    EXPECT_LE(s.consomme, len);
    if (s.resultat == TOVH264_OK) {
      EXPECT_EQ(s.longueur, 54 + s.largeur * s.hauteur * 3);
    }
    const int32_t c = TOVH264_ChercheImage(data.data(), len);
    EXPECT_LT(c, len);
    int32_t sautees = 0;
    EXPECT_LT(TOVH264_ChercheImageRef(data.data(), len, &sautees), len);
  }
  for (int32_t k = 1; k < n; k += 5) {
    const Sortie s = Decode(3, d, k, image.data());
    EXPECT_GE(s.consomme, 0);
    EXPECT_LE(s.consomme, k);
  }
  TOVH264_FermeDecodeur(3);
}

// ---------------------------------------------------------------------------------------------
// Picture boundaries on bytes written by hand: the searches and the consumed counts. The slice
// payloads are not real, so the decoder may refuse them: the counts do not depend on it.

using Octets = std::vector<std::uint8_t>;

Octets Concatene(std::initializer_list<Octets> parties) {
  Octets o;
  for (const Octets& p : parties) o.insert(o.end(), p.begin(), p.end());
  return o;
}

// Units: 4-byte start codes for parameter sets and information, 3-byte ones for slices.
// Slice header bytes: first_mb_in_slice 0 is the bit 1, then slice_type as Exp-Golomb:
// 0x88 = 1 0001000 (type 7, I), 0x9A = 1 00110 10 (type 5, P), 0x5A = 010 (first_mb 1).
const Octets kSps = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0xAB};  // 9 bytes
const Octets kPps = {0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x38, 0x80};        // 8
const Octets kSei = {0x00, 0x00, 0x00, 0x01, 0x06, 0x05, 0x11, 0x22};        // 8
const Octets kIdr = {0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x21, 0x43};        // 8
const Octets kIdr2 = {0x00, 0x00, 0x01, 0x65, 0x5A, 0x84, 0x21, 0x43};       // second slice
const Octets kP = {0x00, 0x00, 0x01, 0x41, 0x9A, 0x11, 0x22, 0x33};          // 8
const Octets kI = {0x00, 0x00, 0x01, 0x21, 0x88, 0xAA, 0xBB, 0xCC};          // non-IDR, intra
const Octets kAud = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0};                    // 6
const Octets kFinFlux = {0x00, 0x00, 0x01, 0x0B};                            // 4

// 0 SPS, 9 PPS, 17 IDR, 25 P, 33 P, 41 SPS, 50 PPS, 58 P (not a key picture: it is predicted),
// 66 SEI, 74 SPS, 83 PPS, 91 I slice (a key picture, from 66), 99 P, end 107.
Octets Gop() {
  return Concatene({kSps, kPps, kIdr, kP, kP, kSps, kPps, kP, kSei, kSps, kPps, kI, kP});
}

TEST(TovH264Octets, SearchesFindPictureAndKeyPictureStarts) {
  const Octets g = Gop();
  ASSERT_EQ(g.size(), 107u);
  struct Cas {
    size_t depuis;
    int32_t image, cle, sautees;
  } cas[] = {
      {0, 0, 0, 0},      // the key picture opens with its parameter sets
      {1, 0, 0, 0},      // the 3-byte start code inside a 4-byte one is the same start
      {5, 4, 4, 0},      // inside the SPS: its PPS, which leads the IDR slice, the key
      {18, 7, 48, 3},    // inside the IDR slice: the next P; key at 66 after 3 pictures
      {20, 5, 46, 3},    // the callers' +20 test from a key picture at 0
      {25, 0, 41, 3},    // P, P, SPS+PPS+P skipped; the SEI opens the intra picture
      {46, 4, 20, 1},    // inside an SPS that leads a P picture: that P is no key picture
      {71, 3, 3, 0},     // inside the SEI: the SPS of the same picture, which is the key
      {92, 7, -1, 0},    // inside the I slice: the P; no key picture after it
      {100, -1, -1, 0},  // inside the last P: nothing
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.depuis);
    const auto n = static_cast<int32_t>(g.size() - c.depuis);
    EXPECT_EQ(TOVH264_ChercheImage(g.data() + c.depuis, n), c.image);
    int32_t sautees = -1;
    EXPECT_EQ(TOVH264_ChercheImageRef(g.data() + c.depuis, n, &sautees), c.cle);
    EXPECT_EQ(sautees, c.sautees);
  }
  // Fewer than 5 bytes, or nothing that opens a picture.
  EXPECT_EQ(TOVH264_ChercheImage(kIdr.data(), 4), -1);
  const Octets fin = Concatene({kFinFlux, kFinFlux});
  EXPECT_EQ(TOVH264_ChercheImage(fin.data(), static_cast<int32_t>(fin.size())), -1);
}

TEST(TovH264Octets, ConsumedCountsWalkThePicturesOfABuffer) {
  av_log_set_level(AV_LOG_QUIET);  // the made-up slices are refused, loudly
  ASSERT_EQ(TOVH264_InitDecodeur(TOVH264_SLOT_EXPORT), 0);
  std::vector<std::uint8_t> image(kImageMax);
  const Octets g = Concatene({Octets{0x12, 0x34}, Gop()});  // two bytes before the first code
  struct Cas {
    size_t position;
    int32_t consomme;
  } cas[] = {
      {0, 27},   // the leading bytes, SPS, PPS, IDR
      {27, 8},   // P
      {35, 8},   // P
      {43, 25},  // SPS, PPS, P
      {68, 33},  // SEI, SPS, PPS, I
      {101, 0},  // the last P: not followed by a picture start, not complete
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.position);
    const Sortie s = Decode(TOVH264_SLOT_EXPORT, g.data() + c.position,
                            static_cast<int32_t>(g.size() - c.position), image.data());
    EXPECT_EQ(s.consomme, c.consomme);
    if (s.resultat != TOVH264_OK) {
      EXPECT_EQ(s.longueur, 0);
    }
  }
  // An end of stream (or a delimiter) closes the last picture, and belongs to it.
  Octets dernier = Concatene({kP, kFinFlux});
  EXPECT_EQ(Decode(TOVH264_SLOT_EXPORT, dernier.data(), static_cast<int32_t>(dernier.size()),
                   image.data())
                .consomme,
            12);
  dernier = Concatene({kP, kFinFlux, kAud, kP});
  EXPECT_EQ(Decode(TOVH264_SLOT_EXPORT, dernier.data(), static_cast<int32_t>(dernier.size()),
                   image.data())
                .consomme,
            12);
  dernier = Concatene({kP, kAud});
  EXPECT_EQ(Decode(TOVH264_SLOT_EXPORT, dernier.data(), static_cast<int32_t>(dernier.size()),
                   image.data())
                .consomme,
            8);
  // Two slices of one picture are one picture; no start code at all drops all but 3 bytes.
  const Octets deux = Concatene({kIdr, kIdr2, kP, kP});
  EXPECT_EQ(TOVH264_ChercheImage(deux.data() + 1, static_cast<int32_t>(deux.size() - 1)), 15);
  EXPECT_EQ(
      Decode(TOVH264_SLOT_EXPORT, deux.data(), static_cast<int32_t>(deux.size()), image.data())
          .consomme,
      16);
  const Octets bruit(50, 0x77);
  EXPECT_EQ(Decode(TOVH264_SLOT_EXPORT, bruit.data(), 50, image.data()).consomme, 47);
  TOVH264_FermeDecodeur(TOVH264_SLOT_EXPORT);
}

TEST_F(TovH264, EndOfStreamUnitLetsTheLastPictureBeDecoded) {
  std::vector<std::uint8_t> d = flux_.octets;
  const size_t dernier = flux_.debuts.back();
  ASSERT_EQ(TOVH264_InitDecodeur(1), 0);
  std::vector<std::uint8_t> image(kImageMax);
  for (size_t i = 0; i < flux_.debuts.size(); ++i) {
    const Sortie s = Decode(1, d.data() + flux_.debuts[i],
                            static_cast<int32_t>(d.size() - flux_.debuts[i]), image.data());
    if (i + 1 < flux_.debuts.size()) {
      EXPECT_EQ(s.resultat, TOVH264_OK) << i;
    } else {
      EXPECT_EQ(s.resultat, TOVH264_ECHEC);  // waits for the next picture start
      EXPECT_EQ(s.consomme, 0);
    }
  }
  d.insert(d.end(), kFinFlux.begin(), kFinFlux.end());
  const Sortie s =
      Decode(1, d.data() + dernier, static_cast<int32_t>(d.size() - dernier), image.data());
  EXPECT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(static_cast<size_t>(s.consomme), d.size() - dernier);
  VerifieQuadrants(image.data());
  TOVH264_FermeDecodeur(1);
}

// A stream with B pictures: pictures come out in display order, the decoder holding some back;
// after the last picture given, the drain gives them all, then nothing, and the slot takes no
// further picture until it is opened again.
TEST(TovH264Vidange, PicturesHeldBackForBPicturesComeOutAtTheEnd) {
  const Flux f = Encode("libx264", kLargeur, kHauteur, 30, 10, QuadrantsFixes(kLargeur, kHauteur),
                        [](AVCodecContext* c) {
                          c->max_b_frames = 3;
                          av_opt_set(c->priv_data, "preset", "medium", 0);
                          av_opt_set(c->priv_data, "x264-params",
                                     "keyint_min=1:scenecut=0:bframes=3:b-pyramid=normal", 0);
                        });
  if (f.octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
  ASSERT_EQ(f.debuts.size(), 30u);
  ASSERT_EQ(TOVH264_InitDecodeur(2), 0);
  std::vector<std::uint8_t> image(kImageMax);
  int sorties = 0, retenues = 0;
  // Every picture but the last (its end is the next one's start).
  for (size_t i = 0; i + 1 < f.debuts.size(); ++i) {
    const Sortie s = Decode(2, f.octets.data() + f.debuts[i],
                            static_cast<int32_t>(f.octets.size() - f.debuts[i]), image.data());
    sorties += s.resultat == TOVH264_OK ? 1 : 0;
  }
  EXPECT_LT(sorties, 29) << "the stream has no B pictures held back";
  int32_t longueur = -1, hauteur = -1, largeur = -1;
  while (TOVH264_VideDecodeur(2, image.data(), &longueur, &hauteur, &largeur) == TOVH264_OK) {
    ++retenues;
    EXPECT_EQ(longueur, 54 + kLargeur * kHauteur * 3);
    EXPECT_EQ(largeur, kLargeur);
    EXPECT_EQ(hauteur, kHauteur);
    VerifieQuadrants(image.data());
    ASSERT_LE(retenues, 29);
  }
  EXPECT_EQ(sorties + retenues, 29);
  EXPECT_EQ(longueur, 0);
  const Sortie apres = Decode(2, f.octets.data() + f.debuts.back(),
                              static_cast<int32_t>(f.octets.size() - f.debuts.back()), image.data());
  EXPECT_NE(apres.resultat, TOVH264_OK);
  // A closed slot, or a null picture, gives nothing.
  TOVH264_FermeDecodeur(2);
  EXPECT_EQ(TOVH264_VideDecodeur(2, image.data(), &longueur, &hauteur, &largeur),
            TOVH264_REINITIALISER);
  ASSERT_EQ(TOVH264_InitDecodeur(2), 0);
  EXPECT_EQ(TOVH264_VideDecodeur(2, nullptr, &longueur, &hauteur, &largeur), TOVH264_ECHEC);
  EXPECT_EQ(TOVH264_VideDecodeur(2, image.data(), &longueur, &hauteur, &largeur), TOVH264_ECHEC);
  TOVH264_FermeDecodeur(2);
}

// ---------------------------------------------------------------------------------------------
// The reset result and the largest pictures

TEST(TovH264Taille, ResetIsAskedForAClosedSlotAndForPicturesNoBufferHolds) {
  // 2576 x 2048 needs 54 + 15,826,944 bytes: more than any caller's buffer.
  const Flux grand = outside_test::EncodeH264(2576, 2048, 2, 10, QuadrantsFixes(2576, 2048));
  if (grand.octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
  TamponGarde image(kImageMax);
  std::memset(image.data(), 0xEE, 64);
  const Flux petit = EncodeH264(3, 10);
  ASSERT_EQ(petit.debuts.size(), 3u);

  // Never opened (slot 40 is no caller's) and closed slots: reset, nothing consumed.
  for (int32_t slot : {40, 33}) {
    TOVH264_FermeDecodeur(slot);
    const Sortie s =
        Decode(slot, petit.octets.data(), static_cast<int32_t>(petit.octets.size()), image.data());
    EXPECT_EQ(s.resultat, TOVH264_REINITIALISER) << slot;
    EXPECT_EQ(s.consomme, 0);
  }

  ASSERT_EQ(TOVH264_InitDecodeur(33), 0);
  for (int32_t sansImage : {0, 1}) {
    const Sortie s = Decode(33, grand.octets.data(), static_cast<int32_t>(grand.octets.size()),
                            image.data(), sansImage);
    EXPECT_EQ(s.resultat, TOVH264_REINITIALISER) << sansImage;
    EXPECT_EQ(s.longueur, 0);
    EXPECT_EQ(static_cast<size_t>(s.consomme), grand.debuts[1]);  // the picture goes
  }
  EXPECT_EQ(image.data()[0], 0xEE);  // nothing written
  EXPECT_TRUE(image.Intact());

  // Closed and opened again, the slot decodes the next stream.
  TOVH264_FermeDecodeur(33);
  ASSERT_EQ(TOVH264_InitDecodeur(33), 0);
  const Sortie s =
      Decode(33, petit.octets.data(), static_cast<int32_t>(petit.octets.size()), image.data());
  EXPECT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(Entete(image.data()), kEntete70x42);
  TOVH264_FermeDecodeur(33);
}

TEST(TovH264Taille, LargestPictureFillsTheCallersBufferExactly) {
  const Flux f = outside_test::EncodeH264(2560, 2048, 2, 10, QuadrantsFixes(2560, 2048));
  if (f.octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
  TamponGarde image(kImageMax);  // the last byte of the picture is the last one before the guard
  ASSERT_EQ(TOVH264_InitDecodeur(16), 0);
  const Sortie s = Decode(16, f.octets.data(), static_cast<int32_t>(f.octets.size()), image.data());
  ASSERT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(s.longueur, kImageMax);
  EXPECT_EQ(s.largeur, 2560);
  EXPECT_EQ(s.hauteur, 2048);
  EXPECT_EQ(Lit32(image.data() + 2), static_cast<std::uint32_t>(kImageMax));
  EXPECT_TRUE(image.Intact());
  // The top-right quadrant is green, stored in the last row.
  EXPECT_TRUE(Proche(PixelBmp(image.data(), 2560, 2048, 2559, 0), kVert));
  EXPECT_TRUE(Proche(PixelBmp(image.data(), 2560, 2048, 0, 2047), kBleu));
  TOVH264_FermeDecodeur(16);
}

}  // namespace
