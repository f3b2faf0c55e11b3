// What the operator does on the tiles with the mouse and the keyboard: a click selects a tile
// (and, for a camera the operator may drive, arms the pan-tilt-zoom timer), a double-click
// switches between the mosaic and the one camera of the tile, a press selects the tile for its
// pop-up menu, the release puts the pending choice of the camera tree (or of a map) on the tile
// or, after a drag out to the left, removes the tile's camera (RelacheTuile, depot_tuile.h), a
// rectangle drawn on the one-camera layout opens a multi-view window, the sound icons switch a
// tile's sound, Escape leaves the full-window mosaic and "Permuter toutes les" cycles the
// predefined screens.
//
// TTuilesFenetre, a child object of the main window, receives the tiles' events (pictures,
// panels, sound icons) and forwards them to the routines below; it also owns the timers of
// these routines. Everything runs on the main thread; channel fields are written under their
// channel locks, and a channel's identity changes only after its live flag was cleared and a
// pause (the wait table's DelaisInteraction) let its threads leave it. The routines act on the
// owners of the window they are given (TLecteurPrincipale::Proprietaires).
#pragma once

#include "viewer/app/commandes/commandes_camera.h"
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <functional>
#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"
#include "viewer/playback/analyse_lecture.h"

class QFrame;
class TLecteurPrincipale;

// ---- Globals of the tile routines ---------------------------------------------------------

// SelectionTuile.TuileSelectionnee, the tile last clicked or pressed, and SelectionTuile.ClicTuile,
// the point of that click, are the camera commands' (commandes_camera.h). The last pointer move
// over a tile picture (DerniereSourisTuile, SourisBougee) and the click, double-click and
// snapshot marks are the tile set's (viewer/live/tile_set.h).
//
// The rectangle drawn on the one-camera layout (ZoneSelection) and its flags SelectionEnCours
// and SelectionFaite are shared with the motion analysis of playback: analyse_lecture.h.

// The rights entry of the logged-in user of the site model for a camera, null when the user has
// none.
struct TDroitCamera;
struct TModeleSites;
const TDroitCamera* DroitCameraUtilisateur(const TModeleSites& sites, std::int32_t idCamera);

// ---- Routines (main thread) ----------------------------------------------------------------

void CliqueTuile(TLecteurPrincipale& f, int tuile);
// button: Qt::MouseButton value.
void AppuiTuile(TLecteurPrincipale& f, int bouton, int tuile);
// numero: tile number 1..16; x, y in the tile picture's pixels.
void DeplaceSourisTuile(TLecteurPrincipale& f, int numero, int x, int y);
void BasculeUneCamera(TLecteurPrincipale& f, int tuile);
void QuittePleinEcran(TLecteurPrincipale& f);
void AfficheRectangleZone(TLecteurPrincipale& f);
void MasqueRectangleZone(TLecteurPrincipale& f);
// The rectangle of the one-camera layout: press, move (while drawing) and release at a point
// of the tile picture, in control pixels.
void DebutRectangle(TLecteurPrincipale& f, int x, int y);
void FinRectangle(TLecteurPrincipale& f, int x, int y);
// "Permuter toutes les": the click on FlagCycle, the tick of TimerCycle, a new period text.
void FlagCycleClick(TLecteurPrincipale& f);
void TimerCycleTimer(TLecteurPrincipale& f);
void DureeCycleChange(TLecteurPrincipale& f);

// The size factor of a multi-view window for the selected item of RatioMultiVue (0..3: "X1",
// "X2", "X4", "X8" give 1, 2, 3, 4).
int FacteurMultiVue(int index);

// ---- The window's part -----------------------------------------------------------------------

class TTuilesFenetre : public QObject {
  Q_OBJECT

 public:
  explicit TTuilesFenetre(TLecteurPrincipale& fenetre);

  QTimer TimerCycle;  // the predefined screens in turn
  QFrame* RectangleZone;  // the rectangle over tile 1
  // The cycle is on (the timer runs only while its period is above 0).
  bool CycleActif = false;
  int IntervalleCycle = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool EvenementImage(int t, QEvent* event);
  TLecteurPrincipale& fenetre_;
  // The watched controls, kept here: the filter may still be called while the window is
  // being destroyed, when its own fields are no longer to be read.
  QObject* images_[16] = {};
  QObject* panels_[16] = {};
  // The release after a double-click is not a click.
  bool apresDouble_ = false;
  // The press that started a rectangle on tile 1 (its release ends it).
  bool rectangle_ = false;
};
TTuilesFenetre* TuilesFenetre(TLecteurPrincipale& fenetre);
// Made by the main window's creation.
void InstalleTuilesFenetre(TLecteurPrincipale& fenetre);
