// AVI files written as the platform's AVIFile interface writes them, for the AVI exports of
// the viewer and of the stand-alone player: a file is opened for writing, streams are created
// from their stream information record and given their format, samples are written one chunk
// each, and releasing the file writes the index and the final headers.
//
// File layout (RIFF, little-endian, every chunk padded to an even length with one 0 byte):
//   "RIFF" size "AVI "
//     "LIST" size "hdrl"
//       "avih" 56  main header: microseconds per frame (of the first video stream),
//                  max bytes per second 0, padding 0, flags 0x10 (has index), total frames (the
//                  first video stream's length), initial frames 0, stream count, suggested
//                  buffer size (largest chunk), width, height (its frame rectangle), 4 x 0
//       per stream: "LIST" size "strl"
//                     "strh" 56  type, handler, flags, priority (16 bits), language (16),
//                                initial frames, scale, rate, start, length (samples written),
//                                suggested buffer size (largest chunk of the stream), quality,
//                                sample size, frame rectangle as four 16-bit values
//                     "strf" n   the format block as given
//                     "strn" n   the name with its 0, only when the name is not empty
//     "LIST" size "movi"
//       "00dc" (video) / "01wb" (sound)... size data: one chunk per sample write
//     "idx1" 16 x n  chunk id, flags (0x10 for a key frame), offset of the chunk from the
//                    "movi" type field, data size
// Nothing of the file is kept in memory but the index; the headers are written again in place
// when the file is released.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using HRESULT_AVI = std::int32_t;
inline constexpr HRESULT_AVI AVIERR_OK = 0;
inline constexpr HRESULT_AVI AVIERR_BADPARAM = static_cast<HRESULT_AVI>(0x80044066);
inline constexpr HRESULT_AVI AVIERR_FILEOPEN = static_cast<HRESULT_AVI>(0x80044069);
inline constexpr HRESULT_AVI AVIERR_FILEWRITE = static_cast<HRESULT_AVI>(0x8004406B);
inline constexpr HRESULT_AVI AVIERR_READONLY = static_cast<HRESULT_AVI>(0x80044072);

inline constexpr std::uint32_t OF_WRITE = 0x0001;
inline constexpr std::uint32_t OF_CREATE = 0x1000;
inline constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;

constexpr std::uint32_t mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
         (static_cast<std::uint8_t>(c) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}
inline constexpr std::uint32_t streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr std::uint32_t streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

struct RECT_AVI {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The stream information record.
struct AVISTREAMINFOA {
  std::uint32_t fccType = 0;
  std::uint32_t fccHandler = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwCaps = 0;
  std::uint16_t wPriority = 0;
  std::uint16_t wLanguage = 0;
  std::uint32_t dwScale = 0;
  std::uint32_t dwRate = 0;
  std::uint32_t dwStart = 0;
  std::uint32_t dwLength = 0;
  std::uint32_t dwInitialFrames = 0;
  std::uint32_t dwSuggestedBufferSize = 0;
  std::uint32_t dwQuality = 0;
  std::uint32_t dwSampleSize = 0;
  RECT_AVI rcFrame;
  std::uint32_t dwEditCount = 0;
  std::uint32_t dwFormatChangeCount = 0;
  char szName[64] = {};
};

#pragma pack(push, 1)
// The 40-byte bitmap information header of a video stream's format.
struct BITMAPINFOHEADER_AVI {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 24;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER_AVI) == 40);

class AviFichier;
class AviFlux;
using PAVIFILE = AviFichier*;
using PAVISTREAM = AviFlux*;

void AVIFileInit();
void AVIFileExit();
// Opens a file for writing (OF_WRITE | OF_CREATE; created or truncated).
HRESULT_AVI AVIFileOpenA(PAVIFILE* fichier, const char* chemin, std::uint32_t mode,
                         void* gestionnaire);
HRESULT_AVI AVIFileCreateStreamA(PAVIFILE fichier, PAVISTREAM* flux, const AVISTREAMINFOA* info);
// The format must be set before the file's first sample is written.
HRESULT_AVI AVIStreamSetFormat(PAVISTREAM flux, std::int32_t position, const void* format,
                               std::int32_t taille);
// One chunk holding the data; samples counts toward the stream's length.
HRESULT_AVI AVIStreamWrite(PAVISTREAM flux, std::int32_t debut, std::int32_t echantillons,
                           const void* donnees, std::int32_t taille, std::uint32_t drapeaux,
                           std::int32_t* echantillonsEcrits = nullptr,
                           std::int32_t* octetsEcrits = nullptr);
// The stream stays part of its file until the file is released.
std::uint32_t AVIStreamRelease(PAVISTREAM flux);
// Writes the index and the headers, closes and deletes the file object.
std::uint32_t AVIFileRelease(PAVIFILE fichier);
// The same, flushing the file to disk, and telling whether every write of the file (samples,
// index, headers, the flush and the close) succeeded: AVIERR_OK, else AVIERR_FILEWRITE.
HRESULT_AVI AVIFileReleaseChecked(PAVIFILE fichier);

// An MPEG-4 Part 2 picture (its headers and its picture unit) is an intra picture: its first
// picture unit (00 00 01 B6) has the coding type 0. The AVI writers flag such pictures as key
// frames in the index, so that players seek to them.
bool ImageCleMpeg4(const std::uint8_t* donnees, std::size_t longueur);

// The first place at or after `depuis` (from 0 when negative) where the bytes of `motif`
// follow each other wholly before `fin`; -1 when there is none. The exports walk their
// recorded streams with it (start codes, JPEG markers).
std::int64_t ChercheOctets(const std::uint8_t* d, std::int64_t depuis, std::int64_t fin,
                           std::initializer_list<int> motif);
