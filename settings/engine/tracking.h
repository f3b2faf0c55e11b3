// Auto-tracking of a pan-tilt-zoom camera: one step of the analysis loop that steers the
// camera towards the moving blob nearest the centre of the picture, zooms in step by step while
// something moves and, after a quiet period, zooms back out and sends the camera to its second
// preset. It never talks to the camera: it posts requests into the acquisition object's request
// fields under the camera lock, and the pan-tilt-zoom sender turns them into camera requests.
//
// With blobs: the blob nearest the centre is chosen (the first of equal distances; blob 0 when
// none is nearer than the corner), the analysis is paused (PauseTracking, DebutPause),
// TrackingEnCours is set and DebutTracking renewed, then under the camera lock a centring
// request on that blob is posted with the picture size, and a zoom-in request (NiveauZoom + 2)
// while NiveauZoom is below ZoomTracking.
// Without a blob, while TrackingEnCours is set and more than DureeTracking seconds have passed
// since DebutTracking: one zoom-out request per pass (NiveauZoom - 1) while NiveauZoom is above
// 0, then TrackingEnCours is cleared and a go-to-preset request for index 1 (preset number 2)
// with no timed return is posted.
//
// Nothing happens while Tracking is clear or the camera's model has no pan-tilt-zoom family
// (nothing would be sent, and the analysis would be paused after every blob for nothing). A
// calendar clock set back during the quiet period restarts that period from the new time, so
// the camera still returns. Times are whole seconds of the analysis clock (SecondesAnalyse),
// which tests replace. A camera lock that cannot be taken skips the requests of that pass.
#pragma once

#include <cstdint>

#include "settings/engine/th_analyse.h"

class TH_RecupVideo;

// Index of the blob nearest the centre (width / 2, height / 2) of a picture of that size.
std::int32_t BlobLePlusCentral(const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur);

// The step on the blob list of one successful detector call of the analysis of this
// acquisition object; heights and widths are those of the reduced picture.
void EtapeTracking(TH_RecupVideo& acq, const TBlobs& blobs, std::int32_t hauteur,
                   std::int32_t largeur);

// Fills EtapeTracking of EtapesAnalyse (before the analysis object is created).
void InstalleTracking();
