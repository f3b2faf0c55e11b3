// Pictures of the outside libraries' layout built in tests: a 54-byte header area, then
// packed 24-bit pixels (blue, green, red), bottom row first.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace outside_test {

struct Couleur {
  std::uint8_t b, g, r;
};

inline constexpr Couleur kRouge{0, 0, 255};
inline constexpr Couleur kVert{0, 255, 0};
inline constexpr Couleur kBleu{255, 0, 0};
inline constexpr Couleur kBlanc{255, 255, 255};
inline constexpr Couleur kNoir{0, 0, 0};

class Image {
 public:
  Image(int largeur, int hauteur, Couleur fond = kNoir)
      : w_(largeur), h_(hauteur), octets_(54 + static_cast<size_t>(largeur) * hauteur * 3, 0) {
    Rectangle(0, 0, largeur, hauteur, fond);
  }
  int largeur() const { return w_; }
  int hauteur() const { return h_; }
  std::vector<std::uint8_t>& octets() { return octets_; }
  const std::vector<std::uint8_t>& octets() const { return octets_; }
  std::uint8_t* data() { return octets_.data(); }
  const std::uint8_t* pixels() const { return octets_.data() + 54; }
  int32_t taille() const { return static_cast<int32_t>(octets_.size()); }

  // Column x from the left, row y from the top of the picture as seen.
  std::uint8_t* Pixel(int x, int y) {
    return octets_.data() + 54 + (static_cast<size_t>(h_ - 1 - y) * w_ + x) * 3;
  }
  void Rectangle(int x0, int y0, int largeur, int hauteur, Couleur c) {
    for (int y = y0; y < y0 + hauteur; ++y)
      for (int x = x0; x < x0 + largeur; ++x) {
        std::uint8_t* p = Pixel(x, y);
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
  }

  // Red top-left, green top-right, blue bottom-left, white bottom-right.
  static Image Quadrants(int largeur, int hauteur) {
    Image im(largeur, hauteur);
    const int mx = largeur / 2, my = hauteur / 2;
    im.Rectangle(0, 0, mx, my, kRouge);
    im.Rectangle(mx, 0, largeur - mx, my, kVert);
    im.Rectangle(0, my, mx, hauteur - my, kBleu);
    im.Rectangle(mx, my, largeur - mx, hauteur - my, kBlanc);
    return im;
  }

 private:
  int w_, h_;
  std::vector<std::uint8_t> octets_;
};

// Pixel of a decoded BMP image (packed rows, bottom-up) at column x, row y from the top.
inline Couleur PixelBmp(const std::uint8_t* bmp, int largeur, int hauteur, int x, int y) {
  const std::uint8_t* p = bmp + 54 + (static_cast<size_t>(hauteur - 1 - y) * largeur + x) * 3;
  return {p[0], p[1], p[2]};
}

inline bool Proche(Couleur a, Couleur b, int tolerance = 40) {
  return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.r - b.r) <= tolerance;
}

inline std::uint32_t Lit32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The header a decoder must write for a 70 x 42 picture: rows of 210 bytes, not padded to
// 212; 70 x 42 x 3 = 8820 = 0x2274 pixel bytes, 8874 = 0x22AA in all.
inline constexpr int kLargeur = 70;
inline constexpr int kHauteur = 42;
inline constexpr std::array<std::uint8_t, 54> kEntete70x42 = {
    0x42, 0x4D, 0xAA, 0x22, 0x00, 0x00,  // "BM", file size 8874
    0x00, 0x00, 0x00, 0x00,              // reserved
    0x36, 0x00, 0x00, 0x00,              // pixels at 54
    0x28, 0x00, 0x00, 0x00,              // information header of 40 bytes
    0x46, 0x00, 0x00, 0x00,              // width 70
    0x2A, 0x00, 0x00, 0x00,              // height 42, positive: bottom-up
    0x01, 0x00, 0x18, 0x00,              // 1 plane, 24 bits
    0x00, 0x00, 0x00, 0x00,              // no compression
    0x74, 0x22, 0x00, 0x00,              // image size 8820
    0x13, 0x0B, 0x00, 0x00,              // 2835 pixels per metre
    0x13, 0x0B, 0x00, 0x00,              // 2835 pixels per metre
    0x00, 0x00, 0x00, 0x00,              // colours used
    0x00, 0x00, 0x00, 0x00};             // important colours

inline std::array<std::uint8_t, 54> Entete(const std::uint8_t* bmp) {
  std::array<std::uint8_t, 54> e{};
  for (int i = 0; i < 54; ++i) e[i] = bmp[i];
  return e;
}

// The four quadrant colours read back from a decoded 70 x 42 picture, at their centres.
inline void VerifieQuadrants(const std::uint8_t* bmp) {
  const int w = kLargeur, h = kHauteur;
  EXPECT_TRUE(Proche(PixelBmp(bmp, w, h, w / 4, h / 4), kRouge));
  EXPECT_TRUE(Proche(PixelBmp(bmp, w, h, 3 * w / 4, h / 4), kVert));
  EXPECT_TRUE(Proche(PixelBmp(bmp, w, h, w / 4, 3 * h / 4), kBleu));
  EXPECT_TRUE(Proche(PixelBmp(bmp, w, h, 3 * w / 4, 3 * h / 4), kBlanc));
}

}  // namespace outside_test
