#include "outside/common/frame_bmp.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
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

constexpr int kFlagsScaler = SWS_BILINEAR;

SwsContext* NouveauScaler(int w, int h, AVPixelFormat source, bool plein, int espace) {
  SwsContext* s =
      sws_getContext(w, h, source, w, h, AV_PIX_FMT_BGR24, kFlagsScaler, nullptr, nullptr, nullptr);
  if (s == nullptr) return nullptr;
  int* coefs = nullptr;
  int* coefsDst = nullptr;
  int srcRange = 0, dstRange = 0, luminosite = 0, contraste = 0, saturation = 0;
  if (sws_getColorspaceDetails(s, &coefs, &srcRange, &coefsDst, &dstRange, &luminosite, &contraste,
                               &saturation) >= 0) {
    // The coefficient tables are indexed by the colour space numbers of the frames; an
    // unknown one gives the default (ITU-R 601).
    sws_setColorspaceDetails(s, sws_getCoefficients(espace), plein ? 1 : 0, coefsDst, 1, luminosite,
                             contraste, saturation);
  }
  return s;
}

// Whether the scaler, given packed bottom-up rows (a negative stride of exactly width x 3),
// writes each row and nothing else. Its vector paths work on whole groups of pixels, so this
// holds only for widths that are multiples of the group; it is checked once, on this
// machine and with this library, on widths that are multiples of 16 with guard bytes around
// the picture, before any decoder relies on it.
bool EcritureDirecteSure() {
  static std::once_flag une;
  static bool sure = false;
  std::call_once(une, [] {
    struct Essai {
      AVPixelFormat format;
      int w, h;
    };
    // The vector converters of 4:2:0 and 4:2:2 pictures, and the general path (4:4:4, or an
    // odd height).
    const Essai essais[] = {
        {AV_PIX_FMT_YUV420P, 16, 18},  {AV_PIX_FMT_YUV420P, 48, 18}, {AV_PIX_FMT_YUV420P, 80, 18},
        {AV_PIX_FMT_YUV420P, 176, 18}, {AV_PIX_FMT_YUV420P, 48, 17}, {AV_PIX_FMT_YUV422P, 48, 18},
        {AV_PIX_FMT_YUV422P, 176, 18}, {AV_PIX_FMT_YUV444P, 48, 18},
    };
    bool ok = true;
    for (const Essai& e : essais) {
      AVFrame* image = av_frame_alloc();
      if (image == nullptr) return;
      image->format = e.format;
      image->width = e.w;
      image->height = e.h;
      if (av_frame_get_buffer(image, 0) < 0) {
        av_frame_free(&image);
        return;
      }
      for (int p = 0; p < 3; ++p) {
        const int lignes = (p > 0 && e.format == AV_PIX_FMT_YUV420P) ? (e.h + 1) / 2 : e.h;
        for (int y = 0; y < lignes; ++y)
          for (int x = 0; x < image->linesize[p]; ++x)
            image->data[p][y * image->linesize[p] + x] =
                static_cast<std::uint8_t>(x * 7 + y * 13 + p * 71);
      }
      SwsContext* s = NouveauScaler(e.w, e.h, e.format, false, AVCOL_SPC_UNSPECIFIED);
      const int ligne = e.w * 3;
      // The pixels at the same offset from an aligned block as in a caller's picture buffer,
      // guard bytes on both sides.
      constexpr int kAvant = 64 + kTailleEntete;
      constexpr int kApres = 64;
      std::vector<std::uint8_t> direct(kAvant + ligne * e.h + kApres, 0xA5);
      const int pas = (ligne + 63) & ~63;
      std::vector<std::uint8_t> travail(static_cast<size_t>(pas) * e.h + 64);
      bool pareil = s != nullptr;
      if (pareil) {
        std::uint8_t* d1[4] = {travail.data(), nullptr, nullptr, nullptr};
        int p1[4] = {pas, 0, 0, 0};
        std::uint8_t* d2[4] = {direct.data() + kAvant + (e.h - 1) * ligne, nullptr, nullptr,
                               nullptr};
        int p2[4] = {-ligne, 0, 0, 0};
        pareil = sws_scale(s, image->data, image->linesize, 0, e.h, d1, p1) == e.h &&
                 sws_scale(s, image->data, image->linesize, 0, e.h, d2, p2) == e.h;
      }
      for (int i = 0; pareil && i < kAvant; ++i) pareil = direct[i] == 0xA5;
      for (int i = 0; pareil && i < kApres; ++i) {
        pareil = direct[kAvant + ligne * e.h + i] == 0xA5;
      }
      for (int r = 0; pareil && r < e.h; ++r) {
        pareil = std::memcmp(direct.data() + kAvant + (e.h - 1 - r) * ligne,
                             travail.data() + r * pas, ligne) == 0;
      }
      sws_freeContext(s);
      av_frame_free(&image);
      ok = ok && pareil;
    }
    sure = ok;
  });
  return sure;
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
  Libere();
}

void ConvertisseurBmp::Libere() {
  sws_freeContext(sws_);
  sws_ = nullptr;
  largeur_ = hauteur_ = 0;
  format_ = plein_ = espace_ = -1;
  direct_ = false;
  lignes_ = {};
}

bool ConvertisseurBmp::Prepare(const AVFrame* frame) {
  bool plein = false;
  const AVPixelFormat source = FormatPlein(static_cast<AVPixelFormat>(frame->format), plein);
  if (frame->color_range == AVCOL_RANGE_JPEG) plein = true;
  const int espace = frame->colorspace;
  if (sws_ != nullptr && frame->width == largeur_ && frame->height == hauteur_ &&
      source == format_ && static_cast<int>(plein) == plein_ && espace == espace_) {
    return true;
  }
  Libere();
  sws_ = NouveauScaler(frame->width, frame->height, source, plein, espace);
  if (sws_ == nullptr) return false;
  largeur_ = frame->width;
  hauteur_ = frame->height;
  format_ = source;
  plein_ = plein ? 1 : 0;
  espace_ = espace;
  direct_ = largeur_ % 16 == 0 && EcritureDirecteSure();
  if (!direct_) {
    const std::int64_t pas = (static_cast<std::int64_t>(largeur_) * 3 + 63) & ~std::int64_t{63};
    lignes_.resize(static_cast<size_t>(pas * hauteur_ + 64));
  }
  return true;
}

bool ConvertisseurBmp::Ecrit(const AVFrame* frame, std::uint8_t* sortie) {
  const int w = frame->width;
  const int h = frame->height;
  if (w <= 0 || h <= 0 || TailleBmp(w, h) > kTailleImageMax) return false;
  if (!Prepare(frame)) return false;
  const std::int64_t ligne = static_cast<std::int64_t>(w) * 3;
  if (direct_) {
    // Top row last: the scaler walks the caller's rows upwards from the last one.
    std::uint8_t* dst[4] = {sortie + kTailleEntete + (h - 1) * ligne, nullptr, nullptr, nullptr};
    int dstPas[4] = {-static_cast<int>(ligne), 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, h, dst, dstPas) != h) return false;
  } else {
    const int pas = static_cast<int>((ligne + 63) & ~std::int64_t{63});
    std::uint8_t* dst[4] = {lignes_.data(), nullptr, nullptr, nullptr};
    int dstPas[4] = {pas, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, h, dst, dstPas) != h) return false;
    for (int r = 0; r < h; ++r) {
      std::memcpy(sortie + kTailleEntete + static_cast<std::int64_t>(h - 1 - r) * ligne,
                  lignes_.data() + static_cast<size_t>(r) * pas, static_cast<size_t>(ligne));
    }
  }
  EcritEnteteBmp(sortie, w, h);
  return true;
}

TamponPaquet::~TamponPaquet() {
  Libere();
}

void TamponPaquet::Libere() {
  av_buffer_unref(&tampon_);
}

bool TamponPaquet::Remplit(AVPacket* paquet, const std::uint8_t* data, int n) {
  if (paquet->buf == tampon_) Reprend(paquet);
  av_packet_unref(paquet);
  if (n < 0) return false;
  const size_t besoin = static_cast<size_t>(n) + AV_INPUT_BUFFER_PADDING_SIZE;
  // A buffer the decoder still holds is left to it.
  if (tampon_ == nullptr || tampon_->size < besoin || !av_buffer_is_writable(tampon_)) {
    size_t taille = tampon_ != nullptr ? tampon_->size : 0;
    if (taille < besoin)
      taille = besoin > (size_t{1} << 16) ? besoin + besoin / 4 : size_t{1} << 16;
    av_buffer_unref(&tampon_);
    tampon_ = av_buffer_alloc(taille);
    if (tampon_ == nullptr) return false;
  }
  if (n > 0) std::memcpy(tampon_->data, data, static_cast<size_t>(n));
  std::memset(tampon_->data + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  paquet->buf = tampon_;
  paquet->data = tampon_->data;
  paquet->size = n;
  return true;
}

void TamponPaquet::Reprend(AVPacket* paquet) {
  paquet->buf = nullptr;
  paquet->data = nullptr;
  paquet->size = 0;
  av_packet_unref(paquet);
}

}  // namespace tov
