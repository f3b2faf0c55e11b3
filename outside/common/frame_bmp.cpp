#include "outside/common/frame_bmp.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace tov {

namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The full-range variants are deprecated as input formats of the scaler: name the plain
// format and ask for the full range instead.
AVPixelFormat FormatPlein(AVPixelFormat f, bool& plein) {
  plein = true;
  switch (f) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    default:
      plein = false;
      return f;
  }
}

}  // namespace

void EcritEnteteBmp(std::uint8_t* s, int largeur, int hauteur) {
  const std::uint32_t pixels =
      static_cast<std::uint32_t>(largeur) * static_cast<std::uint32_t>(hauteur) * 3u;
  std::memset(s, 0, kTailleEntete);
  s[0] = 'B';
  s[1] = 'M';
  Put32(s + 2, kTailleEntete + pixels);
  Put32(s + 10, kTailleEntete);
  Put32(s + 14, 40);
  Put32(s + 18, static_cast<std::uint32_t>(largeur));
  Put32(s + 22, static_cast<std::uint32_t>(hauteur));
  Put16(s + 26, 1);
  Put16(s + 28, 24);
  Put32(s + 34, pixels);
  Put32(s + 38, 2835);
  Put32(s + 42, 2835);
}

std::int64_t ChercheCodeDebut(const std::uint8_t* d, std::int64_t n, std::int64_t debut) {
  for (std::int64_t i = debut < 0 ? 0 : debut; i + 2 < n; ++i) {
    if (d[i + 2] > 1) {
      i += 2;  // none of the three bytes can start a code ending before i + 5
      continue;
    }
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  }
  return -1;
}

ConvertisseurBmp::~ConvertisseurBmp() {
  sws_freeContext(sws_);
}

bool ConvertisseurBmp::Ecrit(const AVFrame* frame, std::uint8_t* sortie) {
  const int w = frame->width;
  const int h = frame->height;
  if (w <= 0 || h <= 0) return false;
  const std::int64_t ligne = static_cast<std::int64_t>(w) * 3;
  if (kTailleEntete + ligne * h > kTailleImageMax) return false;
  bool plein = false;
  const AVPixelFormat source = FormatPlein(static_cast<AVPixelFormat>(frame->format), plein);
  if (frame->color_range == AVCOL_RANGE_JPEG) plein = true;
  sws_ = sws_getCachedContext(sws_, w, h, source, w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                              nullptr, nullptr);
  if (sws_ == nullptr) return false;
  int* coefs = nullptr;
  int* coefsDst = nullptr;
  int srcRange = 0, dstRange = 0, luminosite = 0, contraste = 0, saturation = 0;
  if (sws_getColorspaceDetails(sws_, &coefs, &srcRange, &coefsDst, &dstRange, &luminosite,
                               &contraste, &saturation) >= 0) {
    sws_setColorspaceDetails(sws_, coefs, plein ? 1 : 0, coefsDst, 1, luminosite, contraste,
                             saturation);
  }
  // Scale top-down into an aligned work area, then store the rows bottom-up and packed.
  const int pas = static_cast<int>((ligne + 63) & ~std::int64_t{63});
  lignes_.resize(static_cast<size_t>(pas) * h + 64);
  std::uint8_t* dst[4] = {lignes_.data(), nullptr, nullptr, nullptr};
  int dstPas[4] = {pas, 0, 0, 0};
  if (sws_scale(sws_, frame->data, frame->linesize, 0, h, dst, dstPas) != h) return false;
  EcritEnteteBmp(sortie, w, h);
  for (int r = 0; r < h; ++r) {
    std::memcpy(sortie + kTailleEntete + static_cast<std::int64_t>(h - 1 - r) * ligne,
                lignes_.data() + static_cast<size_t>(r) * pas, static_cast<size_t>(ligne));
  }
  return true;
}

}  // namespace tov
