// H.264 video decoding library of the installation, for Annex B byte streams (start codes
// 00 00 01 or 00 00 00 01). Decoder slots are chosen by the caller (0 to TOVH264_NB_SLOTS -
// 1); a slot keeps its state from TOVH264_InitDecodeur to TOVH264_FermeDecodeur; calls on
// different slots may run at the same time from different threads, calls on one slot are
// serialised. The two search functions keep no state. The programs of the installation use
// the slots as the MPEG-4 library's (tovmp4.h): the viewer's live channels 0 to 16, its
// playback channels 17 to 33 and its film export TOVH264_SLOT_EXPORT; the settings
// program's analysis slot 0; the player's playback slot 0 and export slot 1.
//
// Decoded pictures are complete BMP file images written into the caller's buffer: a 54-byte
// header (file header and 40-byte information header, 24 bits per pixel, positive height),
// then the pixels in blue, green, red order, rows from the bottom of the picture upwards,
// each row width x 3 bytes with no padding. The caller's buffer must hold
// TOVH264_TAILLE_IMAGE_MAX bytes; a larger picture is refused, never written.
//
// A picture (access unit) starts at the first of its units that is an access unit
// delimiter (type 9), a sequence or picture parameter set (7, 8), supplementary information
// (6) or the first slice of a picture (types 1 and 5 with first_mb_in_slice 0); it ends where
// the next picture starts, or just after an end of sequence or end of stream unit (10, 11),
// which belong to the picture they follow. A key picture is one whose slices are IDR slices
// (type 5), or intra slices (I or SI) of a picture that carries its own sequence parameter
// set. Offsets given by the search functions point at the start code, including the leading
// 00 of a four-byte start code.
// The searches see only the data they are given: a search that begins inside the leading
// units of a picture (its parameter sets or information units) finds the next of that
// picture's own units. TOVH264_DecodePaquet does not rely on such a search: it decodes a
// picture only when the start of the next one (or an end unit) is in its input. A caller
// that holds a whole stream and wants its last picture appends an end of stream unit
// (00 00 01 0B) or an access unit delimiter (00 00 01 09 F0).
//
// Every integer is 32-bit signed.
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

#define TOVH264_NB_SLOTS 64
// The slot of the viewer's film export, which no live or playback channel uses.
#define TOVH264_SLOT_EXPORT 34
// Largest decoded picture: 2560 x 2048 pixels behind its 54-byte header.
#define TOVH264_TAILLE_IMAGE_MAX 15728694

// Results of TOVH264_DecodePaquet.
#define TOVH264_OK 0
// No picture: bad arguments, incomplete or damaged picture.
#define TOVH264_ECHEC (-1)
// No picture, and none will come from this context: the slot is not open, the codec failed
// (out of memory, unusable state), or the stream's pictures are larger than
// TOVH264_TAILLE_IMAGE_MAX (the caller closes the slot and opens it again when it wants to
// go on).
#define TOVH264_REINITIALISER (-2)

// Opens (or reopens, forgetting its past) the slot. 0, or -1 for a bad slot or a codec that
// cannot be set up.
TOV_API int32_t TOVH264_InitDecodeur(int32_t slot);

// Offset of the first key picture of the data (the start of its access unit, so that its
// parameter sets come with it), or -1 when there is none (also for null data or a length
// below 5). nbImagesSautees (may be null) receives the number of pictures that start before
// it.
TOV_API int32_t TOVH264_ChercheImageRef(const uint8_t* data, int32_t length,
                                        int32_t* nbImagesSautees);

// Offset of the first picture start in the data, or -1 when there is none.
TOV_API int32_t TOVH264_ChercheImage(const uint8_t* data, int32_t length);

// Decodes the picture that starts at the first start code of the data. The picture must be
// complete: it ends where the next picture starts (or after an end unit), so that start must
// be in the data.
// - consomme: input bytes the caller removes (bytes before the picture and the picture, also
//   when it could not be decoded); 0 when the picture is not complete yet (result
//   TOVH264_ECHEC) and when the slot is not open; all but the last 3 bytes when the data
//   holds no start code.
// - sansImage: 1 when the picture is decoded only to keep the decoder in step.
//   picture may then be null; nothing is written and longueurImage is 0.
// - longueurImage: 54 + width x height x 3 on success, else 0.
// Note the order: height, then width.
// Result TOVH264_OK (one picture), TOVH264_ECHEC or TOVH264_REINITIALISER.
TOV_API int32_t TOVH264_DecodePaquet(int32_t slot, const uint8_t* data, int32_t length,
                                     uint8_t* picture, int32_t* longueurImage, int32_t* consomme,
                                     int32_t sansImage, int32_t* hauteur, int32_t* largeur);

// After the stream's last picture: the next picture the slot still holds. A stream with B
// pictures comes out in display order, so the decoder keeps a few pictures back until the
// ones shown before them have come in; the last ones only come out here, one a call, until
// the result is TOVH264_ECHEC (none left). From the first call on the slot takes no further
// picture (TOVH264_DecodePaquet gives TOVH264_REINITIALISER) until it is opened again.
// longueurImage, hauteur and largeur as for TOVH264_DecodePaquet; picture must not be null.
TOV_API int32_t TOVH264_VideDecodeur(int32_t slot, uint8_t* picture, int32_t* longueurImage,
                                     int32_t* hauteur, int32_t* largeur);

// Closes the slot (nothing when it is not open).
TOV_API int32_t TOVH264_FermeDecodeur(int32_t slot);

#ifdef __cplusplus
}
#endif
