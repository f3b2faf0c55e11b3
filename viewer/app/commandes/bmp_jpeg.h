// A BMP file image turned into JPEG bytes (quality 50, the picture's own size), for the
// snapshots of the tiles.
#pragma once

#include <cstdint>

// Decodes the BMP file image and encodes it as JPEG: 0 with the JPEG's length in
// longueurSortie, its bytes copied into sortie only when they fit capacite (otherwise only the
// length is given, so that the caller can ask again with room enough); -1 when the BMP cannot
// be read or the encoding fails.
std::int32_t ConvertitBmpEnJpeg(const std::uint8_t* bmp, std::int32_t longueur, std::uint8_t* sortie,
                                std::int32_t& longueurSortie, std::int32_t capacite);
