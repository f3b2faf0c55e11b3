// Header of the pictures the analysis publishes, hands to the detector or writes to files:
// a 54-byte BMP file header and information header for a 24-bit picture whose rows are
// stored bottom-up and packed (width x 3 bytes, no padding to 4 bytes), pixels from byte 54.
// Every producer and reader of these pictures in the engine uses packed rows.
#pragma once

#include <cstdint>

// Size of the header, and byte offset of the first pixel.
inline constexpr int kTailleEnteteBMP = 54;

// Byte count of a picture of that size behind its header: 54 + width x height x 3 (a
// negative size counts as 0).
std::int64_t TailleImageBMP(std::int32_t hauteur, std::int32_t largeur);

// Overwrites the first 54 bytes of the buffer with the header of a picture of that height
// and width; the pixels are not touched. Every byte not set is 0: "BM", the file size
// (54 + image size), the pixel offset 54, the information header size 40, the width, the
// height (positive: rows bottom-up), 1 plane, 24 bits per pixel, no compression, the image
// size width x height x 3 and 2835 pixels per metre both ways. A negative height or width
// is written as 0, so that a damaged size never gives a top-down or a negative header.
// Sizes wrap to 32 bits as the format stores them. Nothing for a null buffer.
void ConstruitEnteteBMP(std::uint8_t* image, std::int32_t hauteur, std::int32_t largeur);
