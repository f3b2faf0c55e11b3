// MPEG-4 Part 2 video library of the installation: a decoder and an encoder, each with
// independent slots chosen by the caller (0 to TOVMP4_NB_SLOTS - 1). A slot keeps its state
// from its opening call to its closing call; calls on different slots may run at the same
// time from different threads, calls on one slot are serialised. Decoder slots of the
// installation's programs: the viewer's live channels 0 to 16, its playback channels 17 to
// 33 (channel + 17) and its film export TOVMP4_SLOT_EXPORT; the settings program's analysis
// slot 0; the player's playback slot 0 and export slot 1. Encoder slot 0 serves the exports.
//
// Decoded pictures are complete BMP file images written into the caller's buffer: a 54-byte
// header (file header and 40-byte information header, 24 bits per pixel, positive height),
// then the pixels in blue, green, red order, rows from the bottom of the picture upwards,
// each row width x 3 bytes with no padding. The caller's buffer must hold
// TOVMP4_TAILLE_IMAGE_MAX bytes; a larger picture is refused, never written.
//
// Every integer is 32-bit signed. Results: 0 success, negative failure.
#pragma once

#include <stdint.h>

// Entry points are the only symbols the libraries export.
#ifndef TOV_API
#if defined(__GNUC__)
#define TOV_API __attribute__((visibility("default")))
#else
#define TOV_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Number of slots of the decoder and, separately, of the encoder.
#define TOVMP4_NB_SLOTS 64
// The decoder slot of the viewer's film export, which no live or playback channel uses.
#define TOVMP4_SLOT_EXPORT 34
// Largest decoded picture: 2560 x 2048 pixels behind its 54-byte header.
#define TOVMP4_TAILLE_IMAGE_MAX 15728694

// Failure results.
#define TOVMP4_ERR_ARGUMENT (-1)   // bad slot, null pointer, negative length, bad size
#define TOVMP4_ERR_FERME (-2)      // the slot is not open
#define TOVMP4_ERR_INCOMPLET (-3)  // no whole picture in the input yet
#define TOVMP4_ERR_DECODAGE (-4)   // the picture could not be decoded (damaged data)
#define TOVMP4_ERR_TAILLE (-5)     // the picture is larger than TOVMP4_TAILLE_IMAGE_MAX
#define TOVMP4_ERR_INTERNE (-6)    // the codec could not be set up

// Opens (or reopens, forgetting its past) the decoder slot.
TOV_API int32_t TOVMP4_DEC_Init(int32_t slot);

// Decodes the first picture of the input. The input is a stream of units opened by start
// codes 00 00 01 xx; bytes before the first start code are skipped. A picture is the
// headers that precede it (sequence, object, layer, group: B0, B5, 00-2F, B3...) and one
// picture unit (B6), up to the next start code or the end of the input: the callers hand
// pictures that the end of their data does not cut short (a picture from one picture start
// code to the next is whole).
// - data, length: the waiting input (length 0 gives TOVMP4_ERR_INCOMPLET).
// - picture: the BMP file image (TOVMP4_TAILLE_IMAGE_MAX bytes); may be null when
//   sansImage is not 0.
// - longueurImage: byte count of the image (54 + width x height x 3), 0 without a picture.
// - sansImage: not 0 = decode only to keep the decoder in step; nothing is written into
//   picture and longueurImage is 0 (the viewer does so for a picture it will not show).
// - consomme: input bytes the caller removes, set on success and on failure alike (skipped
//   bytes and the unit handed to the decoder; 0 when the picture is not complete yet).
// - imageCle: optional (may be null): 1 when the picture is an intra picture, else 0.
// - largeur, hauteur: picture size, set on success.
// Result 0: one picture was decoded.
TOV_API int32_t TOVMP4_DEC_GetFrame(int32_t slot, const uint8_t* data, int32_t length,
                                    uint8_t* picture, int32_t* longueurImage, int32_t sansImage,
                                    int32_t* consomme, uint8_t* imageCle, int32_t* largeur,
                                    int32_t* hauteur);

// Closes the decoder slot (nothing when it is not open).
TOV_API int32_t TOVMP4_DEC_Termine(int32_t slot);

// Opens (or reopens) the encoder slot for pictures of width x height pixels, at the bit rate
// (bits per second, at least 1) with an intra picture every intervalleCle pictures (at least
// 1; the first picture is always intra). The last argument is accepted and not used (the
// callers pass 1).
TOV_API int32_t TOVMP4_ENC_InitEncoderMPEG4(int32_t slot, int32_t largeur, int32_t hauteur,
                                            int32_t debit, int32_t intervalleCle, int32_t reserve);

// Encodes one picture: pixels are width x height x 3 bytes in the BMP layout above (blue,
// green, red, bottom row first, no padding), i.e. a decoded picture from byte 54 on;
// tailleOctets must be exactly width x height x 3. The coded picture (an intra picture
// carries the sequence headers in front of it) is written into sortie, which holds
// capaciteSortie bytes. forcerCle not 0 makes this picture intra.
// Result: the coded length (above 0), or a negative failure (a coded picture that does not
// fit in sortie is a failure; nothing is written beyond capaciteSortie).
TOV_API int32_t TOVMP4_ENC_EncodeImageMP4(int32_t slot, const uint8_t* pixels, int32_t tailleOctets,
                                          uint8_t* sortie, int32_t capaciteSortie,
                                          int32_t forcerCle);

// Closes the encoder slot (nothing when it is not open).
TOV_API int32_t TOVMP4_ENC_Mp4Close(int32_t slot);

#ifdef __cplusplus
}
#endif
