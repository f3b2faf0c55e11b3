// Shared by the codec libraries: the BMP file image of a decoded picture and the start-code
// scan of coded streams.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace tov {

inline constexpr int kTailleEntete = 54;
inline constexpr std::int64_t kTailleImageMax = 15728694;  // 2560 x 2048 x 3 + 54

// Writes the 54-byte header of a packed 24-bit bottom-up picture of that size.
void EcritEnteteBmp(std::uint8_t* sortie, int largeur, int hauteur);

// Offset of the first 00 00 01 at or after debut (the 00 00 01 itself), or -1.
std::int64_t ChercheCodeDebut(const std::uint8_t* data, std::int64_t longueur, std::int64_t debut);

// Converts decoded frames to BMP file images; keeps its scaler between pictures.
class ConvertisseurBmp {
 public:
  ConvertisseurBmp() = default;
  ~ConvertisseurBmp();
  ConvertisseurBmp(const ConvertisseurBmp&) = delete;
  ConvertisseurBmp& operator=(const ConvertisseurBmp&) = delete;

  // Writes the whole image into sortie (kTailleImageMax bytes available); false when the
  // frame is empty, too large or cannot be converted.
  bool Ecrit(const AVFrame* frame, std::uint8_t* sortie);

 private:
  SwsContext* sws_ = nullptr;
  std::vector<std::uint8_t> lignes_;
};

}  // namespace tov
