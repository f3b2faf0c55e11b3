// Motion-JPEG decoding for the analysis: the first complete JPEG picture of the waiting input
// is decoded in the decoder's fastest mode and, once the stream's native size is known,
// scaled down while decoding (one half above 360 pixels wide, one quarter above 720, one
// eighth above 1,440), so that the analysis need not reduce it further.
//
// The pixels are written as the engine's pictures are: 3 bytes blue, green, red, rows of
// width x 3 bytes with no padding, the bottom row first. The 54 header bytes in front of them
// are left alone (the analysis writes its own header when it publishes).
#pragma once

#include <cstdint>

// Scale denominator (1, 2, 4 or 8) for a stream of that native size; 1 while it is unknown
// (a size not above 0).
int EchelleJpeg(std::int32_t hauteurNative, std::int32_t largeurNative);

// Results of DecodeJpegMemoire.
inline constexpr int kJpegDecode = 0;     // decoded into pixels
inline constexpr int kJpegTropGrand = 1;  // valid, but larger than capacite: nothing written
inline constexpr int kJpegEchec = -1;     // not a JPEG the decoder can read

// Decodes one whole JPEG image (start to end marker) at scale 1/denominateur into pixels,
// which hold capacite bytes. largeur and hauteur receive the decoded size for the first two
// results.
int DecodeJpegMemoire(const std::uint8_t* jpeg, std::int32_t longueur, int denominateur,
                      std::uint8_t* pixels, std::int64_t capacite, std::int32_t* largeur,
                      std::int32_t* hauteur);
