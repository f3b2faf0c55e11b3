// The live display timer of the main window (TimerAffichage, every 200 ms, in live and in
// playback mode): the statistics refresh, the roll-up of the layout panel, the alarm marks of
// the map shown in a tile and the title colours in zone mode, the thumbnail's picture, and the
// reconnection of every live channel after a decoder asked for it. With DEBUG it also writes, once
// a second, the count of live pictures each tile has painted and decoded to the general log.
//
// Ticks never overlap: the timer is stopped while a tick runs. The reconnection after a
// decoder restart drops every live channel, shows the connection pictures, restores the
// channels after 500 ms and once more after another second; it runs on the window's event
// loop, so the window stays responsive meanwhile.
//
// The comparison dialog, the zoom window's digital zoom and the map icons belong to their own
// modules, reached through the window's modules (ComparaisonOuverte, SourisBougee,
// DessinePointPlan). A tick reads the window's owners (TLecteurPrincipale::Proprietaires). The
// playback pictures are followed minute by minute by the playback panel's own timer
// (viewer/app/magneto_fenetre/panneau_magneto.h).
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "viewer/core/delais_viewer.h"

class TJeuVoies;
class TLecteurPrincipale;
struct TModeleSites;

// One tick's work (the timer is stopped around it by its owner).
void TimerAffichageTick(TLecteurPrincipale& fenetre);
// Step 9: when a live channel of `voies` asked for a decoder restart, starts the reconnection
// of every live channel (at the waits of `delais`; `sites` for the connection picture); true when it started one. Nothing while
// one is running.
bool RelanceVoiesApresErreur(TJeuVoies& voies, const TModeleSites& sites,
                             const TDelaisViewer& delais);
// A reconnection after a decoder restart is running.
bool RelanceEnCours();

// The two timers of the live display, kept with the main window (a child object), and the
// statistics buttons' handlers; made by InstalleAffichageFenetre.
class TAffichageFenetre : public QObject {
  Q_OBJECT

 public:
  explicit TAffichageFenetre(TLecteurPrincipale& fenetre);

  QTimer TimerAffichage;
  QTimer TimerHorloge;

 private:
  TLecteurPrincipale& fenetre_;
};

TAffichageFenetre* AffichageFenetre(TLecteurPrincipale& fenetre);
// Makes the timers of the window (once) and starts them; wires the statistics buttons and the
// statistics refresh of the event dispatcher.
void InstalleAffichageFenetre(TLecteurPrincipale& fenetre);
