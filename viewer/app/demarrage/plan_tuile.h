// A map in a tile: the map's picture fills the tile and four families of small controls are
// laid over it, at positions stored in percent of the picture: camera points, state
// indicators (a device input), input/output buttons (a device output) and link buttons (to
// another map, or sending a camera to a preset).
//
// A map reaches a tile in four ways: a saved screen or layout cell (the mosaic's binding
// calls the icon creation through its hook), the camera tree's thumbnail dropped on a tile,
// an alarm action that names a map (TimerPCPlan of the event dispatcher), and a link button.
// The model is the site model's map (Plans, the tile set's PlanCourant); the icons live in the
// slots of ObjetsPlan (viewer/app/alarmes/selection_arbre.h), slot k for icon k of its family,
// until DetruitObjetsPlan.
//
// The buttons queue output commands for the transport threads (DemandeCommandeSortie); a
// preset link queues a preset command on the tile that shows the camera. The follow-up of the
// map shown (camera points in alarm from the events, input states, the release of push
// buttons) runs in MajAlarmesPlan, MajEtatsPlan and RelachePoussoirsPlan, which the main
// window's periodic timers call (TimerPlan of TPlanFenetre until those timers exist).
//
// Main thread only; channel fields are written under their channel locks (a lock not taken
// skips what it guards). The routines that take the main window use the window's owners
// (TLecteurPrincipale::Proprietaires), the others those they are handed; the mosaic's hooks
// that find the window (CreeObjetsPlanMosaique, DessinePointPlanAffiche) use that window's.
#pragma once

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"

class TLecteurPrincipale;
struct TModeleSites;
struct TProprietaires;

// ---- State ----------------------------------------------------------------------------------

// The alarm map's hold on tile 0 (PlanEnPremiereTuile) and the link button clicked
// (BoutonPlanClique) are the tile set's (TTuiles, viewer/live/tile_set.h).

// ---- Pictures and icon controls --------------------------------------------------------------

// The window's picture of a model (its skin file), or a drawn default when the skin has none.
QImage ImageModeleIcone(const TLecteurPrincipale& fenetre, TModeleIcone modele);

// An icon of a map: a picture of its own size, transparent around it, with its hint. A press
// and release on it is a click; a camera point may also be dragged onto a tile.
class TIconePlan : public QLabel {
 public:
  TIconePlan(QWidget* parent, std::int32_t tag);
  std::int32_t Tag() const { return tag_; }
  void FixeImage(const QImage& image);
  std::function<void()> OnClick;
  // Camera points: the press starts a drag, the release at a screen point drops it there.
  std::function<void()> OnDebutGlisser;
  std::function<void(QPoint ecran)> OnLacher;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::int32_t tag_;
  QPoint appui_;
  bool enfonce_ = false;
};

// The icon's place over a tile's picture control: left + X% of its width, top + Y% of its
// height, integer arithmetic (division truncating toward zero).
QPoint PositionIconePlan(const QWidget* image, std::int32_t x, std::int32_t y);

// ---- Showing a map ---------------------------------------------------------------------------

// The four families of map m over tile t (the tile set's PlanCourant := m). Camera points at most
// 16, state indicators at most 16, input/output buttons at most 16 and only for a session that may
// drive outputs (anonymous, or a user without "Masquer les commandes"), link buttons at most 50
// (none for a picture missing from BOUTONS). A filled slot is kept.
void CreeIconesPlan(TLecteurPrincipale& fenetre, int m, int t);
// Moves the icons of the map shown over the picture of every map tile of the layout.
void PositionneObjetsPlan(const TProprietaires& proprietaires);
// The tiles-changed notice's listener for the maps: a tile given a map places the icons.
void SuitTuilesPlans(const TProprietaires& proprietaires, const TChangementTuiles& changement);
// A map cell of the mosaic (the map record given, or null for the map shown): the icons of
// the site model's map of that name over tile t, so that every icon's index is the one its
// handler reads in the map shown.
void CreeObjetsPlanMosaique(int tuile, const void* enregistrementPlan);
// The alarm action's map (TimerPCPlan's tick), in live mode: every channel stopped, the
// six-tile layout filled from tile 1, then the map of that exact name in tile 0.
void AffichePlanPosteCentral(TLecteurPrincipale& fenetre, const std::string& nomPlan);

// ---- Buttons ---------------------------------------------------------------------------------

// Input/output button k of the map shown: a switch turns its output over, a push button sends
// its pulse (released by RelachePoussoirsPlan once its seconds have passed).
void CliqueBoutonPlanES(TLecteurPrincipale& fenetre, int k);
// Link button (its tag): remembered, then carried out by TimerBoutonPlanTimer.
void CliqueLienPlan(TLecteurPrincipale& fenetre, std::uint32_t tag);
void TimerBoutonPlanTimer(TLecteurPrincipale& fenetre);

// ---- Follow-up of the map shown (the periodic timers) ----------------------------------------

// Camera points: an alarm older than DureeAlarme seconds (the motion time of the channel of
// the point's index) is cleared; every point whose drawn state differs is drawn again.
// maintenant: the window's clock (seconds).
void MajAlarmesPlan(const TProprietaires& proprietaires, std::int64_t maintenant);
// State indicators: each takes (and removes) the first received state of its device input.
void MajEtatsPlan(const TTuiles& tuiles, TModeleSites& sites);
// Push buttons pressed longer than their pulse: released, and the output set back to 0.
void RelachePoussoirsPlan(const TProprietaires& proprietaires, std::int64_t maintenant);

// ---- The window's part -----------------------------------------------------------------------

class TPlanFenetre : public QObject {
 public:
  explicit TPlanFenetre(TLecteurPrincipale& fenetre);
  QTimer TimerBoutonPlan;  // one-shot: the link button clicked
  QTimer TimerPlan;        // the follow-up of the map shown

 private:
  TLecteurPrincipale& fenetre_;
};
TPlanFenetre* PlanFenetre(TLecteurPrincipale& fenetre);
// Made by the main window's creation.
void InstallePlanFenetre(TLecteurPrincipale& fenetre);
// The display timer's redraw of point k of the map shown, alarmed or normal, after it
// expired the point's alarm mark (a window module given by the start-up).
void DessinePointPlanAffiche(int k, bool alarme);
