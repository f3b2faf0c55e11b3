// Start and end of the viewer program: the window messages, the locks, the folders, the
// display mode, the command-line modes, the recorder record copies, every worker thread and
// the five windows made at start; then the message loop; then the tail, which deletes the
// threads in a fixed order and closes the locks.
//
// The worker threads come from several modules (live pipeline, playback, sound, joystick,
// comparison). Each thread kind is made through a factory that its module registers here
// (InstalleFabriquesViewer registers those this program holds); a kind without a factory is
// skipped, so that the modules still to come plug in without touching the start-up. The same
// holds for the four windows made after the main window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread/thread.h"

class QWidget;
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
  // asked, and records it in the module's own table when it has one. The start-up sets the
  // priority and resumes a thread it asked suspended.
  plat::Thread* (*Cree)(bool suspendu, int index) = nullptr;
  // Called just before the start-up deletes the thread: clears the module's own reference.
  void (*Oublie)(int index) = nullptr;
};
void EnregistreFabriqueThreadViewer(TThreadViewer type, const TFabriqueThreadViewer& fabrique);
const TFabriqueThreadViewer& FabriqueThreadViewer(TThreadViewer type);
// The threads made by the start-up, null where none was made. The tail deletes them.
plat::Thread* ThreadViewer(TThreadViewer type, int index);

// Windows made after the main window, in this order (each kept by its module).
enum class TFenetreDemarrage { Vignette, RechercheMagneto, ZoomLive, Consigne };
inline constexpr int kNbFenetresDemarrage = 4;
using TCreateurFenetre = void (*)();
void EnregistreCreateurFenetre(TFenetreDemarrage fenetre, TCreateurFenetre createur);

// The main window, made first; by default a TLecteurPrincipale through plat::NewForm.
using TCreateurFenetrePrincipale = TLecteurPrincipale* (*)();
extern TCreateurFenetrePrincipale CreationFenetrePrincipale;
extern TLecteurPrincipale* LecteurPrincipale;

// Registers the factories of the thread kinds this program holds (live transport and
// decoding, block fetcher, CPU meter) and plugs the viewer's globals into the readers of
// the live and playback modules.
void InstalleFabriquesViewer();

// Set once every thread and window of the start-up exists (the decoding threads wait for it).
bool DemarrageViewerTermine();

// Steps 1 to 15 of the start-up (everything before the message loop).
void DemarrageViewer(const std::string& ligneCommande);
// The tail: deletes the threads in order, closes the locks, frees the zone table. Safe to
// call after a start-up that stopped half-way.
void FinViewer();
// The whole program: start-up, message loop until the application ends, tail. An exception
// that escapes the start-up or the loop is caught and the tail still runs. Returns 0. Needs
// the application object (QApplication) already built.
int WinMainViewer(const std::string& ligneCommande);
