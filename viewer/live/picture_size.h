// Sizes of the decoded pictures a coded stream will give, read from the stream itself, so
// that each channel's picture buffers hold its own pictures rather than the largest picture
// the decoders accept.
#pragma once

#include <cstdint>

// Bytes of a decoded picture (BMP file image, 24-bit rows without padding) of w x h.
inline constexpr std::int64_t TailleImageDecodeeDe(std::int64_t largeur, std::int64_t hauteur) {
  return 54 + largeur * hauteur * 3;
}

// The coded size (whole 16-pixel macroblocks, before any cropping, so never smaller than the
// pictures decoded from it) of the H.264 sequence parameter sets of the bytes: the largest
// width and the largest height among them.
enum class ParametresH264 {
  Absents,   // no sequence parameter set: the sizes are left alone
  Lus,       // the sizes hold them
  Illisibles // one could not be read: the caller cannot know the size
};
ParametresH264 TailleCodeeH264(const std::uint8_t* octets, std::int32_t longueur,
                               std::int32_t& largeur, std::int32_t& hauteur);
