// Motion-JPEG decoding for the analysis: the scale chosen from the native width, the decoded
// size at each scale, the exact fit of the picture buffer, and damaged input.
#include "settings/engine/mjpeg_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/thread/thread.h"
#include "settings/engine/th_analyse.h"
#include "tests/outside/tampon_garde.h"

namespace {

using Octets = std::vector<std::uint8_t>;
using outside_test::TamponGarde;

// A JPEG of w x h from libjpeg: white top half, black bottom half, a grey ramp across.
Octets Jpeg(int w, int h, int qualite = 85) {
  jpeg_compress_struct info;
  jpeg_error_mgr erreur;
  info.err = jpeg_std_error(&erreur);
  jpeg_create_compress(&info);
  unsigned char* tampon = nullptr;
  unsigned long taille = 0;
  jpeg_mem_dest(&info, &tampon, &taille);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, qualite, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> ligne(static_cast<size_t>(w) * 3);
  while (info.next_scanline < info.image_height) {
    const bool haut = info.next_scanline < info.image_height / 2;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ligne[static_cast<size_t>(x) * 3 + c] =
            static_cast<unsigned char>(haut ? 255 : (x * 64 / std::max(1, w)));
    JSAMPROW l = ligne.data();
    jpeg_write_scanlines(&info, &l, 1);
  }
  jpeg_finish_compress(&info);
  Octets o(tampon, tampon + taille);
  jpeg_destroy_compress(&info);
  free(tampon);
  return o;
}

TEST(EchelleJpeg, ScaleFollowsTheNativeWidthOnceTheSizeIsKnown) {
  struct Cas {
    std::int32_t hauteur, largeur;
    int echelle;
  } cas[] = {
      {0, 1920, 1},    {1080, 0, 1},   {-1, 1920, 1},  {1080, -5, 1},  // size unknown
      {1080, 1920, 8}, {100, 1441, 8}, {100, 1440, 4}, {100, 721, 4}, {100, 720, 2},
      {576, 704, 2},   {100, 361, 2},  {100, 360, 1},  {288, 352, 1}, {1, 1, 1},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(EchelleJpeg(c.hauteur, c.largeur), c.echelle) << c.hauteur << " x " << c.largeur;
  }
}

TEST(DecodeJpegMemoire, ScalesWhileDecodingAndStoresTheBottomRowFirst) {
  struct Cas {
    int w, h, denominateur, wDecode, hDecode;
  } cas[] = {
      {1280, 960, 1, 1280, 960}, {1280, 960, 2, 640, 480}, {1280, 960, 4, 320, 240},
      {1280, 960, 8, 160, 120},  {721, 401, 4, 181, 101},  {1920, 1080, 8, 240, 135},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.w << " / " << c.denominateur);
    const Octets j = Jpeg(c.w, c.h);
    const std::int64_t octets = static_cast<std::int64_t>(c.wDecode) * c.hDecode * 3;
    TamponGarde pixels(static_cast<size_t>(octets));  // exactly the decoded picture
    std::int32_t w = 0, h = 0;
    ASSERT_EQ(DecodeJpegMemoire(j.data(), static_cast<std::int32_t>(j.size()), c.denominateur,
                                pixels.data(), octets, &w, &h),
              kJpegDecode);
    EXPECT_EQ(w, c.wDecode);
    EXPECT_EQ(h, c.hDecode);
    EXPECT_TRUE(pixels.Intact());
    // Packed rows: the first stored row is the bottom (dark) one, the last the top (white).
    EXPECT_LT(pixels.data()[1], 40);
    EXPECT_GT(pixels.data()[octets - 2], 215);
    EXPECT_GT(pixels.data()[static_cast<size_t>(c.hDecode - 1) * c.wDecode * 3], 215);
  }
}

TEST(DecodeJpegMemoire, PictureOneByteTooLargeIsNotWritten) {
  const Octets j = Jpeg(64, 48);
  TamponGarde pixels(64 * 48 * 3);
  std::memset(pixels.data(), 0x5A, pixels.size());
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(DecodeJpegMemoire(j.data(), static_cast<std::int32_t>(j.size()), 1, pixels.data(),
                              64 * 48 * 3 - 1, &w, &h),
            kJpegTropGrand);
  EXPECT_EQ(w, 64);  // the size is known all the same
  EXPECT_EQ(h, 48);
  EXPECT_EQ(pixels.data()[0], 0x5A);
  EXPECT_EQ(pixels.data()[64 * 48 * 3 - 1], 0x5A);
  EXPECT_EQ(DecodeJpegMemoire(nullptr, 100, 1, pixels.data(), 1000, &w, &h), kJpegEchec);
  EXPECT_EQ(DecodeJpegMemoire(j.data(), 3, 1, pixels.data(), 1000, &w, &h), kJpegEchec);
}

// The analysis routine itself, on an analysis object that is never started, with damaged
// input walked the way the analysis walks it: every picture length it gives fits the
// picture buffer and matches the size, every consumed count stays inside the input.
TEST(DecodeJpeg, DamagedInputNeverCrashesNorOverruns) {
  std::unique_ptr<TH_analyse> analyse(plat::NewThread<TH_analyse>(true, true, 1, 0, 0));
  ASSERT_NE(analyse, nullptr);
  TamponGarde image(static_cast<size_t>(kTailleImageAnalyse));
  TamponGarde entree(1 << 17);
  std::mt19937 alea(77);
  const Octets propres[] = {Jpeg(160, 120, 60), Jpeg(720, 64, 40), Jpeg(33, 17, 90)};
  int images = 0;
  for (int essai = 0; essai < 240; ++essai) {
    Octets o = propres[essai % 3];
    switch (essai % 4) {
      case 0:  // cut short
        o.resize(1 + alea() % o.size());
        break;
      case 1:  // bytes changed, often in the headers
        for (int k = 0; k < 1 + static_cast<int>(alea() % 10); ++k) {
          const size_t p =
              (alea() % 2) ? alea() % std::min<size_t>(o.size(), 700) : alea() % o.size();
          o[p] = static_cast<std::uint8_t>(alea());
        }
        break;
      case 2:  // random bytes between markers
        o.assign(4 + alea() % 3000, 0);
        for (auto& b : o) b = static_cast<std::uint8_t>(alea());
        o[0] = 0xFF;
        o[1] = 0xD8;
        o[o.size() - 2] = 0xFF;
        o[o.size() - 1] = 0xD9;
        break;
      default:  // two pictures and a half
        o.insert(o.end(), propres[(essai + 1) % 3].begin(), propres[(essai + 1) % 3].end());
        o.insert(o.end(), o.begin(), o.begin() + static_cast<std::ptrdiff_t>(o.size() / 3));
    }
    analyse->HauteurJpeg = (essai % 5 == 0) ? 0 : 120;
    analyse->LargeurJpeg = (essai % 5 == 0) ? 0 : static_cast<std::int32_t>(alea() % 2000);
    analyse->Reglages.TailleImage = (essai % 7 == 0) ? 54 + 100 * 100 * 3 : kTailleImageAnalyse;
    const std::uint8_t* d = entree.Place(o.data(), o.size());
    const auto n = static_cast<std::int32_t>(o.size());
    std::int32_t position = 0;
    for (int pas = 0; pas < 10 && position < n; ++pas) {
      std::int32_t longueur = -1, consomme = -1, largeur = -1, hauteur = -1;
      const std::int32_t r = analyse->DecodeJpeg(d + position, n - position, image.data(),
                                                 &longueur, &consomme, &largeur, &hauteur);
      ASSERT_TRUE(r == 0 || r == -1);
      ASSERT_GE(consomme, 0);
      ASSERT_LE(consomme, n - position);
      if (longueur > 0) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(longueur, 54 + largeur * hauteur * 3);
        EXPECT_LE(longueur, analyse->Reglages.TailleImage);
        ++images;
      } else {
        EXPECT_EQ(largeur, 0);
        EXPECT_EQ(hauteur, 0);
      }
      if (consomme == 0) break;  // waits for more input
      position += consomme;
    }
  }
  EXPECT_GT(images, 0);
  EXPECT_TRUE(image.Intact());
}

}  // namespace
