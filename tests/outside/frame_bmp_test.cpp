// The shared picture code of the codec libraries: header bytes, start-code scan, the
// conversion of decoded frames into the caller's buffer (both of its paths) and the reused
// input buffer.
#include "outside/common/frame_bmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/outside/pictures.h"
#include "tests/outside/tampon_garde.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace outside_test;

TEST(FrameBmp, HeaderOfAPictureWithUnpaddedRows) {
  std::vector<std::uint8_t> e(54, 0xCC);
  tov::EcritEnteteBmp(e.data(), kLargeur, kHauteur);
  EXPECT_EQ(Entete(e.data()), kEntete70x42);
  EXPECT_EQ(tov::TailleBmp(kLargeur, kHauteur), 8874);
  EXPECT_EQ(tov::TailleBmp(2560, 2048), 15728694);
}

TEST(FrameBmp, StartCodeScan) {
  const std::vector<std::uint8_t> d = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                                       0xB6, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01};
  const auto n = static_cast<std::int64_t>(d.size());
  EXPECT_EQ(tov::ChercheCodeDebut(d.data(), n, 0), 4);  // 00 00 01 after a leading 00
  EXPECT_EQ(tov::ChercheCodeDebut(d.data(), n, 5), 9);
  EXPECT_EQ(tov::ChercheCodeDebut(d.data(), n, 10), -1);  // 00 01 at the end is none
  EXPECT_EQ(tov::ChercheCodeDebut(d.data(), 6, 0), -1);   // cut before the 01
  EXPECT_EQ(tov::ChercheCodeDebut(d.data(), n, -3), 4);
}

// A frame of w x h in the given format, a different value in every byte.
AVFrame* Frame(AVPixelFormat f, int w, int h) {
  AVFrame* im = av_frame_alloc();
  im->format = f;
  im->width = w;
  im->height = h;
  av_frame_get_buffer(im, 0);
  const int vertical = (f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUVJ420P) ? 1 : 0;
  for (int p = 0; p < 3; ++p) {
    const int lignes = p > 0 ? (h + vertical) >> vertical : h;
    for (int y = 0; y < lignes; ++y)
      for (int x = 0; x < im->linesize[p]; ++x)
        im->data[p][y * im->linesize[p] + x] = static_cast<std::uint8_t>(x * 5 + y * 11 + p * 80);
  }
  return im;
}

// The picture as plain libswscale gives it, turned bottom-up by hand.
std::vector<std::uint8_t> Reference(const AVFrame* im, bool plein) {
  AVPixelFormat f = static_cast<AVPixelFormat>(im->format);
  if (f == AV_PIX_FMT_YUVJ420P) f = AV_PIX_FMT_YUV420P;
  SwsContext* s = sws_getContext(im->width, im->height, f, im->width, im->height, AV_PIX_FMT_BGR24,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
  int* c = nullptr;
  int* cd = nullptr;
  int sr = 0, dr = 0, b = 0, k = 0, sat = 0;
  sws_getColorspaceDetails(s, &c, &sr, &cd, &dr, &b, &k, &sat);
  sws_setColorspaceDetails(s, c, plein ? 1 : 0, cd, 1, b, k, sat);
  const int ligne = im->width * 3;
  const int pas = (ligne + 63) & ~63;
  std::vector<std::uint8_t> travail(static_cast<size_t>(pas) * im->height + 64);
  std::uint8_t* d[4] = {travail.data()};
  int p[4] = {pas};
  sws_scale(s, im->data, im->linesize, 0, im->height, d, p);
  sws_freeContext(s);
  std::vector<std::uint8_t> sortie(static_cast<size_t>(ligne) * im->height);
  for (int r = 0; r < im->height; ++r)
    std::memcpy(sortie.data() + static_cast<size_t>(im->height - 1 - r) * ligne,
                travail.data() + static_cast<size_t>(r) * pas, ligne);
  return sortie;
}

TEST(FrameBmp, ConversionWritesExactlyThePictureOnBothPaths) {
  struct Cas {
    AVPixelFormat format;
    int w, h;
  } cas[] = {
      {AV_PIX_FMT_YUV420P, 64, 48}, {AV_PIX_FMT_YUV420P, 70, 42},  {AV_PIX_FMT_YUV420P, 40, 30},
      {AV_PIX_FMT_YUV420P, 96, 33}, {AV_PIX_FMT_YUVJ420P, 80, 16}, {AV_PIX_FMT_YUV422P, 176, 20},
      {AV_PIX_FMT_YUV422P, 90, 20}, {AV_PIX_FMT_YUV444P, 32, 8},   {AV_PIX_FMT_YUV420P, 1280, 960},
  };
  tov::ConvertisseurBmp conv;
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " format " << c.format);
    AVFrame* im = Frame(c.format, c.w, c.h);
    TamponGarde sortie(static_cast<size_t>(tov::TailleBmp(c.w, c.h)));
    ASSERT_TRUE(conv.Ecrit(im, sortie.data()));
    EXPECT_TRUE(sortie.Intact());
    // Widths in whole groups of 16 pixels go straight into the caller's rows.
    EXPECT_EQ(conv.Directe(), c.w % 16 == 0);
    EXPECT_EQ(Lit32(sortie.data() + 2), static_cast<std::uint32_t>(tov::TailleBmp(c.w, c.h)));
    EXPECT_EQ(Lit32(sortie.data() + 18), static_cast<std::uint32_t>(c.w));
    const std::vector<std::uint8_t> attendu = Reference(im, c.format == AV_PIX_FMT_YUVJ420P);
    EXPECT_EQ(std::memcmp(sortie.data() + 54, attendu.data(), attendu.size()), 0);
    av_frame_free(&im);
  }
  // A frame too large for any caller's buffer is refused before anything is written.
  AVFrame* grand = Frame(AV_PIX_FMT_YUV420P, 2576, 2048);
  std::vector<std::uint8_t> rien(64, 0xEE);
  EXPECT_FALSE(conv.Ecrit(grand, rien.data()));
  EXPECT_EQ(rien[0], 0xEE);
  av_frame_free(&grand);
}

TEST(FrameBmp, InputBufferIsPaddedAndReusedWhileTheDecoderHoldsNone) {
  tov::TamponPaquet tampon;
  AVPacket* p = av_packet_alloc();
  const std::vector<std::uint8_t> a(1000, 0x11);
  ASSERT_TRUE(tampon.Remplit(p, a.data(), 1000));
  EXPECT_EQ(p->size, 1000);
  EXPECT_EQ(p->data[999], 0x11);
  for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i) ASSERT_EQ(p->data[1000 + i], 0) << i;
  const std::uint8_t* premier = p->data;
  tampon.Reprend(p);
  EXPECT_EQ(p->buf, nullptr);
  // Free again: the same block holds the next input.
  const std::vector<std::uint8_t> b(500, 0x22);
  ASSERT_TRUE(tampon.Remplit(p, b.data(), 500));
  EXPECT_EQ(p->data, premier);
  EXPECT_EQ(p->data[500], 0);
  // Still referenced (as by a decoder that keeps its input): a new block, the old one left.
  AVBufferRef* garde = av_buffer_ref(p->buf);
  tampon.Reprend(p);
  ASSERT_TRUE(tampon.Remplit(p, a.data(), 1000));
  EXPECT_NE(p->data, premier);
  EXPECT_EQ(garde->data[0], 0x22);
  av_buffer_unref(&garde);
  tampon.Reprend(p);
  // Larger than the block: it grows.
  const std::vector<std::uint8_t> c(200000, 0x33);
  ASSERT_TRUE(tampon.Remplit(p, c.data(), 200000));
  EXPECT_EQ(p->data[199999], 0x33);
  EXPECT_EQ(p->data[200000], 0);
  tampon.Reprend(p);
  av_packet_free(&p);
}

}  // namespace
