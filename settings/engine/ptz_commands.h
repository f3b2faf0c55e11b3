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

class TH_RecupVideo;

// Waits of the sender in milliseconds; tests shorten them.
struct TDelaisPtz {
  std::atomic<int> Connexion{3000};   // longest wait for the camera to accept
  std::atomic<int> Ecriture{2000};    // longest wait for room while writing
  std::atomic<int> ApresEcriture{1};  // after every request
  std::atomic<int> Zzzz{100};         // more after a request of the command-number family
  std::atomic<int> AvantMemo{1500};   // between the delete and the store of a PZ7121 preset
  std::atomic<int> ApresMemo{500};    // after that store
};
extern TDelaisPtz DelaisPtz;

// One call of the sender (see above); blocks for the connection and the writes.
void EnvoieCommandePtz(TH_RecupVideo& objet);

// Fills EnvoieCommandePtz of ProtocolesAcquisition.
void InstallePtz();
