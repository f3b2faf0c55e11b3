/*
 * Builds the 54-byte header of a 24-bit BMP in place and computes the matching total size, with a
 * negative dimension taken as 0.
 */
#include "settings/engine/picture_header.h"

#include <cstring>

namespace {

// Low byte first, as BMP requires, whatever the byte order of the machine.
void Ecrit16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Ecrit32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::int64_t TailleImageBMP(std::int32_t hauteur, std::int32_t largeur) {
  const std::int64_t h = hauteur < 0 ? 0 : hauteur;
  const std::int64_t w = largeur < 0 ? 0 : largeur;
  return kTailleEnteteBMP + w * h * 3;
}

void ConstruitEnteteBMP(std::uint8_t* image, std::int32_t hauteur, std::int32_t largeur) {
  if (image == nullptr) return;
  const std::uint32_t h = hauteur < 0 ? 0u : static_cast<std::uint32_t>(hauteur);
  const std::uint32_t w = largeur < 0 ? 0u : static_cast<std::uint32_t>(largeur);
  // Multiplied in 64 bits, then cut to 32: 352 x 288 x 3 gives 304128, and a file size field of
  // 304182.
  const std::uint32_t pixels =
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(w) * h * 3u) & 0xFFFFFFFFu);
  // Cleared first, so that the fields not written below, such as compression, are 0.
  std::memset(image, 0, kTailleEnteteBMP);
  image[0] = 'B';
  image[1] = 'M';
  Ecrit32(image + 2, kTailleEnteteBMP + pixels);
  Ecrit32(image + 10, kTailleEnteteBMP);
  Ecrit32(image + 14, 40);
  Ecrit32(image + 18, w);
  Ecrit32(image + 22, h);
  Ecrit16(image + 26, 1);
  Ecrit16(image + 28, 24);
  Ecrit32(image + 34, pixels);
  Ecrit32(image + 38, 2835);
  Ecrit32(image + 42, 2835);
}
