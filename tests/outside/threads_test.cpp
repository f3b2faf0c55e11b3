// Every slot the installation's programs use, decoding at the same time from its own thread,
// gives exactly the pictures that one thread alone gets from the same stream.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "outside/tovvideo.h"
#include "tests/outside/pictures.h"
#include "tests/outside/streams.h"

namespace {

using namespace outside_test;
using Images = std::vector<std::vector<std::uint8_t>>;

// The test pictures are 96 by 64. The encoders take width then height, while TOVVIDEO_InitVideo
// takes the height first.
constexpr int kLargeurFils = 96;
constexpr int kHauteurFils = 64;
// Pictures per stream. The reference runs must return exactly this many before anything is
// compared with them.
constexpr int kNb = 10;
// Each thread opens, decodes and closes this many times, so one slot's init and close fall among
// the decoding of the others.
constexpr int kTours = 4;
// Viewer live 0..16 and playback 17..33, the export slot, settings 0, player 0 and 1.
const std::vector<int32_t> kSlots = {0, 1, 5, 16, 17, 24, 33, TOVMP4_SLOT_EXPORT};
constexpr int32_t kSlotReference = 50;

// Walks the whole stream with the callers' loop; every picture's BMP image.
using Decodeur = std::function<int32_t(int32_t slot, const std::uint8_t*, int32_t, std::uint8_t*,
                                       int32_t*, int32_t*)>;

// The image buffer is reused for every picture, so each one is copied out before the next call. It
// must hold the largest picture the decoder can write.
Images DecodeTout(int32_t slot, const Flux& f, const Decodeur& decode, std::uint8_t* image) {
  Images sortie;
  size_t position = 0;
  while (position < f.octets.size()) {
    int32_t longueur = 0, consomme = 0;
    const int32_t r =
        decode(slot, f.octets.data() + position, static_cast<int32_t>(f.octets.size() - position),
               image, &longueur, &consomme);
    // Without progress the same bytes would be offered for ever, so the walk ends here and returns
    // what it has. The callers notice a short result because the vectors then differ in size.
    if (consomme <= 0) break;
    position += static_cast<size_t>(consomme);
    if (r == 0) sortie.emplace_back(image, image + longueur);
  }
  return sortie;
}

// Fits the MPEG-4 decoder to the Decodeur signature. The key flag and the dimensions are received
// because the call takes them, then dropped.
int32_t Mp4(int32_t slot, const std::uint8_t* d, int32_t n, std::uint8_t* image, int32_t* l,
            int32_t* c) {
  std::uint8_t cle = 0;
  int32_t w = 0, h = 0;
  return TOVMP4_DEC_GetFrame(slot, d, n, image, l, 0, c, &cle, &w, &h);
}

// Same adapter for H.264. Mind the argument order: here the consumed count comes before the 0 and
// the height before the width, the reverse of the call in Mp4.
int32_t H264(int32_t slot, const std::uint8_t* d, int32_t n, std::uint8_t* image, int32_t* l,
             int32_t* c) {
  int32_t w = 0, h = 0;
  return TOVH264_DecodePaquet(slot, d, n, image, l, c, 0, &h, &w);
}

// The arrays have the ten entries that DetecteFil announces to TOVVIDEO_NouvelleImage, so both
// numbers must change together. They start at zero because the comparison covers all ten entries,
// also those past nb.
struct BlobsFil {
  int32_t nb = 0;
  int32_t x[10] = {};
  int32_t y[10] = {};
  bool operator==(const BlobsFil& o) const {
    return nb == o.nb && std::memcmp(x, o.x, sizeof x) == 0 && std::memcmp(y, o.y, sizeof y) == 0;
  }
};

// One full detector session on one context: init, kNb pictures in order, reset. A failed init
// gives an empty vector, which a thread's comparison counts as a difference.
std::vector<BlobsFil> DetecteFil(int32_t contexte, const Generateur& g) {
  std::vector<BlobsFil> sortie;
  if (TOVVIDEO_InitVideo(contexte, kHauteurFils, kLargeurFils) != 0) return sortie;
  for (int i = 0; i < kNb; ++i) {
    Image im = g(i);
    BlobsFil b;
    TOVVIDEO_NouvelleImage(contexte, 20, im.data(), im.taille(), &b.nb, b.x, b.y, 1, 10, nullptr);
    sortie.push_back(b);
  }
  TOVVIDEO_ResetVideo(contexte);
  return sortie;
}

TEST(OutsideSlots, EverySlotOfTheCallersDecodesOnItsOwnThreadLikeAlone) {
  av_log_set_level(AV_LOG_QUIET);
  // Two streams of each codec, told apart by where their square moves.
  const Generateur haut = CarreMobile(kLargeurFils, kHauteurFils, 16, 7, 4);
  const Generateur bas = CarreMobile(kLargeurFils, kHauteurFils, 12, 5, 44);
  const Flux mp4[2] = {EncodeMpeg4(kLargeurFils, kHauteurFils, kNb, 4, haut),
                       EncodeMpeg4(kLargeurFils, kHauteurFils, kNb, 4, bas)};
  Flux h264[2] = {EncodeH264(kLargeurFils, kHauteurFils, kNb, 4, haut),
                  EncodeH264(kLargeurFils, kHauteurFils, kNb, 4, bas)};
  // An empty stream stands for a missing encoder, and the whole test is skipped then, MPEG-4 and
  // detector parts included.
  if (h264[0].octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
  for (Flux& f : h264) {
    const std::uint8_t fin[] = {0x00, 0x00, 0x01, 0x0B};  // the last picture is closed too
    f.octets.insert(f.octets.end(), fin, fin + 4);
  }

  // References, one thread, a slot no caller uses.
  std::vector<std::uint8_t> image(TOVMP4_TAILLE_IMAGE_MAX);
  Images refMp4[2], refH264[2];
  std::vector<BlobsFil> refBlobs[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(TOVMP4_DEC_Init(kSlotReference), 0);
    refMp4[k] = DecodeTout(kSlotReference, mp4[k], Mp4, image.data());
    TOVMP4_DEC_Termine(kSlotReference);
    ASSERT_EQ(TOVH264_InitDecodeur(kSlotReference), 0);
    refH264[k] = DecodeTout(kSlotReference, h264[k], H264, image.data());
    TOVH264_FermeDecodeur(kSlotReference);
    // Two empty results would compare equal, so the references are checked for their full count
    // first.
    ASSERT_EQ(refMp4[k].size(), static_cast<size_t>(kNb));
    ASSERT_EQ(refH264[k].size(), static_cast<size_t>(kNb));
    refBlobs[k] = DetecteFil(kSlotReference, k == 0 ? haut : bas);
    ASSERT_GT(refBlobs[k][3].nb, 0);
  }
  // If both streams gave the same pictures, a slot that received another slot's pictures would go
  // unnoticed.
  ASSERT_NE(refMp4[0], refMp4[1]);

  std::atomic<int> ecarts{0};
  std::vector<std::thread> fils;
  for (size_t i = 0; i < kSlots.size(); ++i) {
    const int32_t slot = kSlots[i];
    // Neighbours in the list decode different streams: slot 0 takes stream 0, slot 1 stream 1,
    // slot 5 stream 0 again.
    const int k = static_cast<int>(i % 2);
    // slot and k are copied since they end with this loop turn; everything else is captured by
    // reference and stays alive until the joins below.
    fils.emplace_back([&, slot, k] {
      std::vector<std::uint8_t> sienne(TOVMP4_TAILLE_IMAGE_MAX);
      for (int tour = 0; tour < kTours; ++tour) {
        TOVMP4_DEC_Init(slot);
        if (DecodeTout(slot, mp4[k], Mp4, sienne.data()) != refMp4[k]) ++ecarts;
        TOVMP4_DEC_Termine(slot);
      }
    });
    // The H.264 thread uses the same slot number at the same time as the MPEG-4 thread above, so
    // the two codecs' slots must not disturb each other either.
    fils.emplace_back([&, slot, k] {
      std::vector<std::uint8_t> sienne(TOVH264_TAILLE_IMAGE_MAX);
      for (int tour = 0; tour < kTours; ++tour) {
        TOVH264_InitDecodeur(slot);
        if (DecodeTout(slot, h264[k], H264, sienne.data()) != refH264[k]) ++ecarts;
        TOVH264_FermeDecodeur(slot);
      }
    });
  }
  // The settings program's two detector contexts and a few more.
  for (int32_t contexte : {0, 1, 2, 3}) {
    fils.emplace_back([&, contexte] {
      const int k = contexte % 2;
      for (int tour = 0; tour < kTours; ++tour) {
        if (DetecteFil(contexte, k == 0 ? haut : bas) != refBlobs[k]) ++ecarts;
      }
    });
  }
  // With 8 slots there are 16 decoding threads and 4 detector threads. All must end before ecarts
  // is read and the captured references go away.
  for (std::thread& t : fils) t.join();
  EXPECT_EQ(ecarts.load(), 0);
}

}  // namespace
