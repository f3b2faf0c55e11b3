// Shared by the codec libraries: the BMP file image of a decoded picture, the start-code scan
// of coded streams and the reusable input buffer of a decoder slot.
//
// Steady state: once a slot has seen its first pictures, decoding a picture allocates no
// picture-sized block here: the input copy, the scaler and its tables are kept and reused,
// and the pixels are converted straight into the caller's buffer. What libavcodec allocates
// for its own bookkeeping (a few small reference records per picture) is outside our reach.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
struct AVBufferRef;
struct AVFrame;
struct AVPacket;
struct SwsContext;
}

namespace tov {

inline constexpr int kTailleEntete = 54;
inline constexpr std::int64_t kTailleImageMax = 15728694;  // 2560 x 2048 x 3 + 54

// Writes the 54-byte header of a packed 24-bit bottom-up picture of that size.
void EcritEnteteBmp(std::uint8_t* sortie, int largeur, int hauteur);

// Offset of the first 00 00 01 at or after debut (the 00 00 01 itself), or -1.
std::int64_t ChercheCodeDebut(const std::uint8_t* data, std::int64_t longueur, std::int64_t debut);

// Byte count of the BMP file image of a picture of that size.
inline std::int64_t TailleBmp(int largeur, int hauteur) {
  return kTailleEntete + static_cast<std::int64_t>(largeur) * hauteur * 3;
}

// Converts decoded frames to BMP file images. Keeps its scaler (and the colour tables set up
// for it) until the picture size, pixel format, range or colour space changes.
class ConvertisseurBmp {
 public:
  ConvertisseurBmp() = default;
  ~ConvertisseurBmp();
  ConvertisseurBmp(const ConvertisseurBmp&) = delete;
  ConvertisseurBmp& operator=(const ConvertisseurBmp&) = delete;

  // Writes the whole image, TailleBmp(width, height) bytes, into sortie; false when the frame
  // is empty, larger than kTailleImageMax or cannot be converted (then nothing is written).
  bool Ecrit(const AVFrame* frame, std::uint8_t* sortie);

  // Frees the scaler and the work area (the next picture sets them up again).
  void Libere();

  // The last picture was converted straight into the caller's rows (no work area).
  bool Directe() const { return sws_ != nullptr && direct_; }

 private:
  bool Prepare(const AVFrame* frame);

  SwsContext* sws_ = nullptr;
  int largeur_ = 0;
  int hauteur_ = 0;
  int format_ = -1;
  int plein_ = -1;
  int espace_ = -1;
  bool direct_ = false;               // the scaler writes the caller's rows itself
  std::vector<std::uint8_t> lignes_;  // aligned work area when it cannot
};

// The input copy of a decoder slot: libavcodec reads a little beyond the end of a packet, so
// the bytes are copied into a buffer of ours with zeroed padding, which the packet then
// refers to. The buffer is reused from picture to picture and only grows.
class TamponPaquet {
 public:
  TamponPaquet() = default;
  ~TamponPaquet();
  TamponPaquet(const TamponPaquet&) = delete;
  TamponPaquet& operator=(const TamponPaquet&) = delete;

  // Makes paquet refer to a copy of the n bytes. False when no memory can be had.
  bool Remplit(AVPacket* paquet, const std::uint8_t* data, int n);
  // Takes the buffer back from the packet once it has been sent to the decoder.
  void Reprend(AVPacket* paquet);
  void Libere();

 private:
  AVBufferRef* tampon_ = nullptr;
};

}  // namespace tov
