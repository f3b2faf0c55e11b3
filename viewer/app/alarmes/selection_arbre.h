// The camera tree's selection: what choosing a predefined screen, a camera or a map in the
// main window's tree does, the right check of every change of the mosaic, and the removal of
// a map tile's icons.
//
// Choosing a predefined screen applies it to the mosaic at once. Choosing a camera (or a map)
// makes it the pending choice (the tile set's SelectionCamera, SelectionPlan) and opens the
// thumbnail beside the pointer with the camera's reference picture, followed by its live picture
// through the preview channel 16 (not over a slow link nor in DirectX mode); the operator then
// drags the thumbnail onto a tile. A group or site node closes the thumbnail.
//
// Tree shape (built by the site model construction): single recorder, live mode: groups 0
// predefined screens, 1 cameras, 2 maps, items at level 1; playback mode: 0 cameras, 1 maps;
// MULTI mode: site nodes, then 0 cameras and 1 maps, items at level 2; ZONES mode: zone
// groups of cameras.
//
// The routines that take the main window use the window's owners
// (TLecteurPrincipale::Proprietaires); the others are handed the ones they use.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>

#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"

class QTreeWidgetItem;
class QWidget;
class TJeuVoies;
class TLecteurPrincipale;
struct TModeleSites;

// The pending choice of the tree (SelectionCamera, SelectionPlan), the switch mark that makes
// the tree do nothing (BasculeEnCours), the silent next right check (MessageDroitMuet) and the
// pointer's last position over the tree are the tile set's (TTuiles, viewer/live/tile_set.h).
// The playing flag is the playback cursor's (TLectureMagneto::LectureEnCours,
// viewer/core/site_model.h).

// May the mosaic be changed now: in playback mode and for an anonymous connection always;
// otherwise only with an identified user of the site model who is not limited to the
// predefined screens (each refusal tells the operator, unless the tile set's MessageDroitMuet
// was set; it is cleared).
bool DroitModifAffichage(TTuiles& tuiles, const TModeleSites& sites);

void TreeChange(TLecteurPrincipale& fenetre, QTreeWidgetItem* noeud);
void TreeClick(TLecteurPrincipale& fenetre);
void TreeMouseMove(TLecteurPrincipale& fenetre, int x, int y);
void AppliqueSelectionArbre(TLecteurPrincipale& fenetre, QTreeWidgetItem* noeud);

// The icons a map tile carries (made by the map display, viewer/app/demarrage/plan_tuile.h), slot k
// for icon k of its family: deleted and forgotten by DetruitObjetsPlan for a map tile. The
// slots forget an icon by themselves when its tile goes with its window.
struct TObjetsPlan {
  QPointer<QWidget> Cameras[16];
  QPointer<QWidget> Commandes[16];
  QPointer<QWidget> Etats[16];
  QPointer<QWidget> Boutons[50];
};
extern TObjetsPlan ObjetsPlan;
void DetruitObjetsPlan(TJeuVoies& voies, int tuile);

// The last cameras and maps group nodes of the tree (null when none), as the site model
// construction leaves them: the last such group node in tree order.
QTreeWidgetItem* NoeudCamerasArbre(TLecteurPrincipale& fenetre);
QTreeWidgetItem* NoeudPlansArbre(TLecteurPrincipale& fenetre);

// The tree's timers and pointer tracking, kept with the main window (a child object).
class TArbreFenetre : public QObject {
  Q_OBJECT

 public:
  explicit TArbreFenetre(TLecteurPrincipale& fenetre);

  QTimer TimerTree;               // one-shot: applies the tree's selection
  QTimer TimerVignette;           // one-shot: shows the thumbnail asked for
  QTimer TimerInitTaille;         // one-shot: places the pictures of the 16 tiles

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLecteurPrincipale& fenetre_;
};
TArbreFenetre* ArbreFenetre(TLecteurPrincipale& fenetre);
void InstalleArbreFenetre(TLecteurPrincipale& fenetre);
// Starts TimerInitTaille (at its own interval, or ms when given).
void DemarreTimerInitTaille(int ms = -1);
