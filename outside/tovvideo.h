// Motion and object detector library of the installation. A context (0 to
// TOVVIDEO_NB_CONTEXTES - 1, chosen by the caller) is prepared for pictures of one size and
// keeps the previous picture it was given; each new picture is compared with it.
// Calls on different contexts may run at the same time from different threads; calls on one
// context are serialised.
//
// Detector picture: 54 bytes of header area (not read), then width x height pixels of 3
// bytes (blue, green, red), rows from the bottom of the picture upwards, no row padding; its
// byte count is 54 + width x height x 3.
//
// Detection: a pixel has changed when the difference of its luminance (0..255) with the same
// pixel of the previous picture is strictly greater than the sensitivity (1..255; smaller is
// more sensitive). Changed pixels are gathered into blobs by cells of 8 x 8 pixels: cells
// that hold changed pixels belong to one blob when they are at most one empty cell apart. A
// blob is reported when it holds at least max(1, parameter) changed pixels; its centre is
// the mean position of its changed pixels. At most TOVVIDEO_NB_BLOBS_MAX blobs are reported,
// the largest first (equal sizes from the top of the picture down). x is the column counted
// from the left, y the row counted from the top of the picture (as it is seen, not as it is
// stored). Both settings act one way only: a smaller sensitivity marks every pixel a larger
// one marks, and more; a larger parameter reports only blobs that a smaller one reports.
//
// The picture handed in is changed in one way, when the flag byte is not 0 (the settings
// program always passes 1): it becomes the motion mask, every pixel judged unchanged blanked
// to black (0, 0, 0) and every changed pixel white (255, 255, 255), the header area left
// alone. The first picture after TOVVIDEO_InitVideo thus comes back all black. The object
// analysis relies on it: where the mask is black the live picture is taken as it was. The
// context keeps the picture as it was handed in, not the mask.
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

#define TOVVIDEO_NB_CONTEXTES 128
#define TOVVIDEO_NB_BLOBS_MAX 10
// Largest picture side accepted by TOVVIDEO_InitVideo.
#define TOVVIDEO_COTE_MAX 8192

#define TOVVIDEO_ERR_ARGUMENT (-1)  // bad context, size, null pointer, byte count
#define TOVVIDEO_ERR_FERME (-2)     // the context is not prepared

// Prepares the context for pictures of that size (1..TOVVIDEO_COTE_MAX each), forgetting any
// previous picture; a prepared context is prepared again.
TOV_API int32_t TOVVIDEO_InitVideo(int32_t contexte, int32_t hauteur, int32_t largeur);

// Compares the picture with the previous one of the context and keeps it for the next call.
// The first picture after TOVVIDEO_InitVideo gives no blob.
// - image, octets: the detector picture and its byte count, which must be exactly
//   54 + width x height x 3 for the prepared size (anything else is refused).
// - nbBlobs, x, y: the blob count (0..10) and centres; x and y hold 10 entries. On failure
//   the count is 0.
// - marquer: not 0 = the picture becomes the motion mask (above); 0 = it is not changed.
// - parametre: the smallest blob, in changed pixels.
// - reperes: accepted and not used (may be null).
TOV_API int32_t TOVVIDEO_NouvelleImage(int32_t contexte, int32_t sensibilite, uint8_t* image,
                                       int32_t octets, int32_t* nbBlobs, int32_t* x, int32_t* y,
                                       uint8_t marquer, int32_t parametre, void* reperes);

// Releases the context (nothing when it is not prepared).
TOV_API int32_t TOVVIDEO_ResetVideo(int32_t contexte);

#ifdef __cplusplus
}
#endif
