// What the viewer's features register with the start-up, and the main window they work on.
//
// This header knows no feature and no window: every feature may include it without tying
// itself to the start-up (viewer_start.*), which is the one place that knows them all and
// calls their installation functions.
//
// The worker threads come from several modules (live pipeline, playback, sound, joystick,
// comparison). Each thread kind is made through a factory that its module registers here; a
// kind without a factory is skipped, so that a module that is not installed leaves the
// start-up as it is. The same holds for the four windows made after the main window.
#pragma once

#include <functional>

#include "platform/thread/thread.h"

class TLecteurPrincipale;

// Thread kinds, with the count and index of each pool.
enum class TThreadViewer {
  TransportClient,    // 17, channels 0..16: live stream and queued commands
  DecodeClient,       // 17, channels 0..16: live decoding
  MagnetoCaisse,      // 16, tiles: LEO ticket playback (LEO family only)
  MagnetoCaisseOMC,   // 16: OMC ticket playback (OMC family only)
  MagnetoAXC,         // 16: keypad playback (keypad family only)
  MagnetoMesures,     // 16: measure playback (measure family only)
  Son,                // 16: live sound output
  TranspClientSon,    // 16: live sound transport
  MagnetoVoie,        // 16: video playback of one tile
  MagnetoADSLReduit,  // 16: reduced slow-link playback
  RecupMagnetoADSL,   // 16: block fetcher of remote playback
  VisuAff,            // 16: display of one tile
  MagnetoSon,         // 16: recorded sound
  Parler,             // 1: talk-back
  Joystick,           // 1: joystick pan-tilt-zoom
  CpuVisu,            // 1: CPU meter
  Comparer,           // 2, indexes 0 and 1: the films of the comparison dialog
};
inline constexpr int kNbTypesThreadViewer = 17;
// Largest pool (the 17 channels).
inline constexpr int kNbMaxThreadsType = 17;

// The module's side of a thread kind.
struct TFabriqueThreadViewer {
  // Builds the thread of that index (through plat::NewThread), suspended or running as
  // asked, with what its installer was given for it (its readers of the viewer's values, the
  // modules it reaches), and records it in the module's own table when it has one. The
  // start-up sets the priority and resumes a thread it asked suspended.
  std::function<plat::Thread*(bool suspendu, int index)> Cree;
  // Called just before the start-up deletes the thread: clears the module's own reference.
  std::function<void(int index)> Oublie;
};
void EnregistreFabriqueThreadViewer(TThreadViewer type, const TFabriqueThreadViewer& fabrique);
const TFabriqueThreadViewer& FabriqueThreadViewer(TThreadViewer type);

// Windows made after the main window, in this order (each kept by its module).
enum class TFenetreDemarrage { Vignette, RechercheMagneto, ZoomLive, Consigne };
inline constexpr int kNbFenetresDemarrage = 4;
// A creator is a callable, so it keeps what its installer was given.
using TCreateurFenetre = std::function<void()>;
void EnregistreCreateurFenetre(TFenetreDemarrage fenetre, TCreateurFenetre createur);
// The creator registered for that window, empty when none.
TCreateurFenetre CreateurFenetre(TFenetreDemarrage fenetre);

// Empties both registries, as before any feature installed (a test that registered its own
// kinds starts the next one from nothing).
void VideRegistresViewer();

// The main window the start-up made (null before it and after the tail).
extern TLecteurPrincipale* LecteurPrincipale;
