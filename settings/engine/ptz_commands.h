// Pan-tilt-zoom sender of an engine slot. Requesters (the auto-tracking of the analysis) post
// a request into the acquisition object's request fields under the camera lock; the
// acquisition loop (or the Axis reader thread while a library session runs) polls the sender,
// which takes one request per call, builds the request of the camera's family and writes it on
// a fresh TCP connection to the camera's HTTP port. The reply is never read.
//
// Taking the requests, under the camera lock:
//   - an armed return to preset 1 whose delay has passed becomes a go-to-preset request for
//     index 0;
//   - manual group: a continuous move (1), else a stop (2);
//   - automatic group, first match: centring (0), zoom in (3), zoom out (4), go to a preset (5;
//     arms the return when DelaiRetourPreset is not 0, which it clears), store a preset (6),
//     the stop of a move (7, when MouvementEnCours) or of a zoom (8, when ZoomEnCours);
//   - every operation taken but 7 and 8 disarms the return before a go-to-preset may arm it.
// Sent: the manual operation when one was taken, else the automatic one (an automatic request
// taken together with a manual one is lost). Storing a preset on the PZ7121 family is a delete
// then a store, on two connections. Request bytes are cleared when taken, sent or not; a camera
// that refuses or does not answer in time loses the request and nothing is reported. Nothing
// here writes the credentials anywhere but to the camera.
#pragma once

#include <atomic>

#include "settings/engine/engine_delays.h"

class TH_RecupVideo;

// One call of the sender (see above); blocks for the connection and the writes.
void EnvoieCommandePtz(TH_RecupVideo& objet);

// Fills EnvoieCommandePtz of ProtocolesAcquisition.
void InstallePtz();
