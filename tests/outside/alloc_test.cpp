// Steady state of the decoders and the detector: once a slot has seen its first pictures, a
// picture costs no allocation of ours (frame, packet copy, conversion area, scaler or its
// tables). libavcodec itself allocates per picture (small reference records, and a new
// parameter set record each time a stream repeats its parameter sets), which no caller can
// avoid: a slot may allocate what plain libavcodec decoding of the same pictures allocates,
// and nothing more.
//
// Allocations are counted on the test's own thread only: through the address sanitizer's
// allocation hooks in a sanitised build, otherwise by standing in for the C allocator.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "outside/tovvideo.h"
#include "tests/outside/pictures.h"
#include "tests/outside/streams.h"

namespace {

thread_local bool t_compte = false;
std::int64_t g_nombre = 0;  // written by the counting thread only
std::int64_t g_grands = 0;
constexpr std::size_t kGrand = 4096;

void Note(std::size_t n) {
  if (!t_compte) return;
  ++g_nombre;
  if (n >= kGrand) {
    ++g_grands;
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                  std::size_t),
                                                         void (*)(const volatile void*));
namespace {
void CrochetAlloue(const volatile void*, std::size_t n) {
  Note(n);
}
void CrochetLibere(const volatile void*) {}
bool InstalleCompteur() {
  static const bool ok =
      __sanitizer_install_malloc_and_free_hooks(CrochetAlloue, CrochetLibere) != 0;
  return ok;
}
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  Note(n);
  return __libc_malloc(n);
}
void* calloc(std::size_t a, std::size_t b) {
  Note(a * b);
  return __libc_calloc(a, b);
}
void* realloc(void* p, std::size_t n) {
  Note(n);
  return __libc_realloc(p, n);
}
void* memalign(std::size_t a, std::size_t n) {
  Note(n);
  return __libc_memalign(a, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
  Note(n);
  return __libc_memalign(a, n);
}
int posix_memalign(void** p, std::size_t a, std::size_t n) {
  Note(n);
  *p = __libc_memalign(a, n);
  return *p != nullptr ? 0 : 12;  // ENOMEM
}
void free(void* p) {
  __libc_free(p);
}
}
namespace {
bool InstalleCompteur() {
  return true;
}
}  // namespace
#endif

namespace {

using namespace outside_test;

struct Compte {
  std::int64_t nombre = 0, grands = 0;
};

// Counts the allocations of the calls made by f on this thread.
template <typename F>
Compte CompteDe(F&& f) {
  g_nombre = g_grands = 0;
  t_compte = true;
  f();
  t_compte = false;
  return {g_nombre, g_grands};
}

constexpr int kEchauffement = 12;  // two key pictures and their followers
constexpr int kMesure = 24;

class Allocations : public testing::Test {
 protected:
  void SetUp() override {
    if (!InstalleCompteur()) GTEST_SKIP() << "no allocation hook";
    av_log_set_level(AV_LOG_QUIET);
  }
  std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(TOVMP4_TAILLE_IMAGE_MAX);
};

// Plain libavcodec on the same pictures: packets made beforehand, each frame converted to
// packed bottom-up BGR into a buffer made beforehand. Counts the pictures after the first
// `echauffement` ones.
Compte Reference(AVCodecID id, const Flux& f, int echauffement, int mesure) {
  const AVCodec* c = avcodec_find_decoder(id);
  AVCodecContext* d = avcodec_alloc_context3(c);
  d->thread_count = 1;
  d->flags |= AV_CODEC_FLAG_LOW_DELAY;
  avcodec_open2(d, c, nullptr);
  std::vector<AVPacket*> paquets;
  for (size_t i = 0; i < f.debuts.size(); ++i) {
    const size_t fin = i + 1 < f.debuts.size() ? f.debuts[i + 1] : f.octets.size();
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, static_cast<int>(fin - f.debuts[i]));
    std::memcpy(p->data, f.octets.data() + f.debuts[i], fin - f.debuts[i]);
    paquets.push_back(p);
  }
  AVFrame* image = av_frame_alloc();
  SwsContext* sws = nullptr;
  // The scaler's vector paths write whole groups of pixels: at a width that is not a multiple
  // of the group (328) they write past the end of each row, and the top row of a bottom-up
  // picture ends where the buffer ends. Only the allocations count here, not the pixels: the
  // slack keeps those bytes off the heap.
  constexpr std::size_t kMarge = 256;
  std::vector<std::uint8_t> bgr(static_cast<size_t>(f.largeur) * f.hauteur * 3 + kMarge);
  auto decode = [&](int i) {
    avcodec_send_packet(d, paquets[static_cast<size_t>(i)]);
    while (avcodec_receive_frame(d, image) == 0) {
      sws = sws_getCachedContext(
          sws, image->width, image->height, static_cast<AVPixelFormat>(image->format), image->width,
          image->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      const int ligne = image->width * 3;
      std::uint8_t* dst[4] = {bgr.data() + static_cast<size_t>(image->height - 1) * ligne};
      int pas[4] = {-ligne};
      sws_scale(sws, image->data, image->linesize, 0, image->height, dst, pas);
      av_frame_unref(image);
    }
  };
  for (int i = 0; i < echauffement; ++i) decode(i);
  const Compte compte = CompteDe([&] {
    for (int i = echauffement; i < echauffement + mesure; ++i) decode(i);
  });
  sws_freeContext(sws);
  av_frame_free(&image);
  for (AVPacket*& p : paquets) av_packet_free(&p);
  avcodec_free_context(&d);
  return compte;
}

TEST_F(Allocations, DecodersAllocateNothingBeyondWhatLibavcodecDoes) {
  // 320 wide: converted straight into the caller's rows; 328: through the work area.
  for (int w : {320, 328}) {
    SCOPED_TRACE(w);
    const int h = 240;
    const int nb = kEchauffement + kMesure;
    const Generateur g = CarreMobile(w, h, 40, 6);
    Flux mp4 = EncodeMpeg4(w, h, nb + 1, 6, g);
    Flux h264 = EncodeH264(w, h, nb + 1, 6, g);
    ASSERT_GE(mp4.debuts.size(), static_cast<size_t>(nb + 1));

    ASSERT_EQ(TOVMP4_DEC_Init(2), 0);
    size_t position = 0;
    auto imageMp4 = [&] {
      int32_t longueur = 0, consomme = 0, largeur = 0, hauteur = 0;
      std::uint8_t cle = 0;
      const int32_t r = TOVMP4_DEC_GetFrame(
          2, mp4.octets.data() + position, static_cast<int32_t>(mp4.octets.size() - position),
          image_.data(), &longueur, 0, &consomme, &cle, &largeur, &hauteur);
      EXPECT_EQ(r, 0);
      position += static_cast<size_t>(consomme);
    };
    for (int i = 0; i < kEchauffement; ++i) imageMp4();
    const Compte c4 = CompteDe([&] {
      for (int i = 0; i < kMesure; ++i) imageMp4();
    });
    TOVMP4_DEC_Termine(2);
    const Compte r4 = Reference(AV_CODEC_ID_MPEG4, mp4, kEchauffement, kMesure);
    EXPECT_LE(c4.grands, r4.grands);
    EXPECT_LE(c4.nombre, r4.nombre);
    RecordProperty("mpeg4_" + std::to_string(w),
                   std::to_string(c4.nombre) + " / " + std::to_string(r4.nombre));

    if (h264.octets.empty()) continue;
    ASSERT_EQ(TOVH264_InitDecodeur(2), 0);
    position = 0;
    auto imageH264 = [&](int32_t sansImage) {
      int32_t longueur = 0, consomme = 0, largeur = 0, hauteur = 0;
      const int32_t r = TOVH264_DecodePaquet(
          2, h264.octets.data() + position, static_cast<int32_t>(h264.octets.size() - position),
          image_.data(), &longueur, &consomme, sansImage, &hauteur, &largeur);
      EXPECT_EQ(r, TOVH264_OK);
      position += static_cast<size_t>(consomme);
    };
    for (int i = 0; i < kEchauffement; ++i) imageH264(0);
    const Compte c264 = CompteDe([&] {
      for (int i = 0; i < kMesure; ++i) imageH264(i % 3 == 0 ? 1 : 0);
    });
    TOVH264_FermeDecodeur(2);
    const Compte r264 = Reference(AV_CODEC_ID_H264, h264, kEchauffement, kMesure);
    EXPECT_LE(c264.grands, r264.grands);
    EXPECT_LE(c264.nombre, r264.nombre);
    RecordProperty("h264_" + std::to_string(w),
                   std::to_string(c264.nombre) + " / " + std::to_string(r264.nombre));
  }
}

TEST_F(Allocations, DetectorAllocatesNothingAfterItsContextIsOpened) {
  const int w = 160, h = 120;
  const Generateur g = CarreMobile(w, h, 20, 5);
  ASSERT_EQ(TOVVIDEO_InitVideo(0, h, w), 0);
  std::vector<Image> images;
  for (int i = 0; i < 12; ++i) images.push_back(g(i));
  int32_t nb = 0, x[10], y[10];
  TOVVIDEO_NouvelleImage(0, 20, images[0].data(), images[0].taille(), &nb, x, y, 1, 10, nullptr);
  const Compte c = CompteDe([&] {
    for (int i = 1; i < 12; ++i)
      TOVVIDEO_NouvelleImage(0, 20, images[i].data(), images[i].taille(), &nb, x, y, 1, 10,
                             nullptr);
  });
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(c.nombre, 0);
  TOVVIDEO_ResetVideo(0);
}

TEST_F(Allocations, EncoderAllocatesNoPictureSizedBlockPerPicture) {
  const int w = 320, h = 240;
  const Generateur g = CarreMobile(w, h, 40, 6);
  std::vector<Image> images;
  for (int i = 0; i < kEchauffement + kMesure; ++i) images.push_back(g(i));
  std::vector<std::uint8_t> sortie(524288);
  ASSERT_EQ(TOVMP4_ENC_InitEncoderMPEG4(0, w, h, 2097152, 20, 1), 0);
  auto encode = [&](int i) {
    EXPECT_GT(TOVMP4_ENC_EncodeImageMP4(0, images[static_cast<size_t>(i)].pixels(),
                                        images[static_cast<size_t>(i)].taille() - 54, sortie.data(),
                                        524288, 0),
              0);
  };
  for (int i = 0; i < kEchauffement; ++i) encode(i);
  const Compte c = CompteDe([&] {
    for (int i = kEchauffement; i < kEchauffement + kMesure; ++i) encode(i);
  });
  TOVMP4_ENC_Mp4Close(0);
  EXPECT_EQ(c.grands, 0);
  RecordProperty("encodeur", std::to_string(c.nombre));
}

}  // namespace
