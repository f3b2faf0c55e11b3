// Cutting of whole coded pictures out of received stream bytes, one routine per codec, so
// that a display control that takes whole pictures gets exactly one picture at a time. Used
// on the working buffers of the live decoding thread (DirectX mode), of the playback thread
// and of the reduced slow-link playback; the recorded minute files carry the same streams
// behind their 8-byte header, so callers pass the bytes after it.
//
// Results are offsets into the buffer: a picture runs from its start (included) to its end
// (excluded). No routine changes the buffer or keeps state between calls, and none reads
// outside [buffer, buffer + length): the bytes come from the network. Each call is linear in
// the length.
//
// The callers drop the bytes in front of the end of each picture they take, so a routine
// never cuts a later picture while the first one (after the skipped ones) is incomplete: it
// answers kPasDImage and the caller waits for more bytes.
#pragma once

#include <cstdint>

// Result codes.
inline constexpr std::int32_t kPasDImage = -1;         // no complete picture yet
inline constexpr std::int32_t kImageH264Refusee = -2;  // the H.264 candidate failed its check

// Search step after a key picture start: start codes inside a key picture's first bytes do
// not end it.
inline constexpr std::int32_t kPasImageCle = 400;

// First complete H.264 picture: from a start code 00 00 01 (not followed by the recorder's
// "H264" marker) to the next start code, which must have begun to arrive (its NAL header byte
// is in the buffer). A sequence parameter set (low four bits of the NAL header 7) or an IDR
// slice with header 0x65 opens a key picture that spans at least kPasImageCle bytes; with
// cleSeule, other pictures are skipped. The candidate, with the four first bytes of the next
// start code, is checked with AnalyseNalH264 (channel voie for the log): a failure gives
// kImageH264Refusee. Result: the start, with fin the end; kPasDImage when there is none or
// when the first picture not skipped has no end yet.
// fin is 0 unless a picture is found.
std::int32_t TrouveImageH264(const std::uint8_t* tampon, std::int32_t longueur, bool cleSeule,
                             std::int32_t& fin, int voie);

// First complete MPEG-4 Part 2 picture: from a start code 00 00 01 followed by B0 (visual
// object sequence, a key picture with its headers) or B6 (video object plane; intra when the
// top two bits of the next byte are 0) to the next 00 00 01 B6. Key pictures span at least
// kPasImageCle bytes; with cleSeule, predicted planes are skipped. Result: the start with fin
// the end, or kPasDImage.
std::int32_t TrouveImageMPEG4(const std::uint8_t* tampon, std::int32_t longueur, bool cleSeule,
                              std::int32_t& fin);

// First complete JPEG picture: from FF D8 to the first FF D9 at least 4 bytes after it,
// marker included (fin is just past FF D9, which may be the last two bytes of the buffer).
// Result: the start with fin the end, or kPasDImage.
std::int32_t TrouveImageJPEG(const std::uint8_t* tampon, std::int32_t longueur, std::int32_t& fin);

// Check of an H.264 candidate by parsing its first NAL unit from a fresh parser state. 0
// when it checks out (idr 1 for an IDR slice, nal_unit_type 5, else 0); -1 otherwise, after
// writing "Analyse H264 : ERREUR 3 (%d) !!! (%d)" (no NAL unit) or "Analyse H264 : ERREUR 2
// (%d) !!! (%d)" (parse failure), with the result and the length, to the viewer's general log
// of number voie.
int AnalyseNalH264(const std::uint8_t* candidat, std::int32_t longueur, int voie,
                   std::uint8_t& idr);
