// The main window's message dispatcher, the camera events and alarms it receives, the alarm
// list and the tile alarm indicators.
//
// The outside dispatcher and the recording service post registered window messages to every
// window (viewer/core/window_messages.h). The main window listens with its FenetreMessages;
// every message goes through TLecteurPrincipale::ApplicationEvents1Message, which takes:
//   ARRET_URGENT    the process ends at once (no close, nothing saved)
//   ARRET_DEMANDE   outside local monitoring, the window closes as the operator's close does,
//                   without the stop question (Etat.FermetureEnCours set first)
//   RELOAD          outside local monitoring, a box tells the operator to restart
//   INFO_ENREG      the recording rate of the cameras of that id
//   DISPATCH_AL     a camera event or an alarm action, by the event table (not in ZONES mode)
//   FIN_DE_VISU     the window closes once, without the stop question
//   INFO_ALARME     the alarm flag of the camera points of the map shown (2 s apart)
//   LACHE_VIGNETTE  the thumbnail's camera or map is dropped on the tile under the point (2 s
//                   apart)
// and leaves every other message to the window's own table.
//
// The event handlers take the main window, the event data and the site address ("" for the
// single recorder; a site's address in MULTI mode, the sender's address for the zone
// datagrams). A channel "matches" when its camera id is the event's and, in MULTI and ZONES
// modes, its host is the site address. The handlers run on the main thread and write the
// channel records under their channel locks (a channel whose lock is not taken is skipped);
// the channels, the site model, the tiles and the waits are the window's owners
// (TLecteurPrincipale::Proprietaires).
//
// The alarm actions (beep, camera to the front, map, sound file, instructions) run only in
// live mode, for an anonymous connection or a user with "Montrer les alarmes".
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "viewer/core/delais_viewer.h"

class TLecteurPrincipale;
class TQSBouton;
struct TProprietaires;

// ---- Input states ---------------------------------------------------------------------------

struct TEtatEntree {
  std::int32_t IdPeripherique;
  std::int32_t Entree;
  std::int32_t Etat;
};
inline constexpr int kNbMaxEtatsEntrees = 100;

// ---- The events' and alarms' state -----------------------------------------------------------

// What the events and alarms keep between two messages, as the program starts with it. The
// one object is `EtatEvenements` (EtatEvenements.CompteurBips...); a test starts from a fresh
// one (EtatEvenements = TEtatEvenements{}). Main thread only.
struct TEtatEvenements {
  // Read by the map display: the last state received for each device input.
  TEtatEntree EtatsEntrees[kNbMaxEtatsEntrees] = {};
  std::int32_t NbEtatsEntrees = 0;
  std::uint8_t TraitementEtatsPlan = 0;  // the map-state update is running
  std::int32_t CompteurBips = 0;         // beeps of the alarm beep since the action
  char PlanPosteCentral[21] = "";        // name of the map an alarm asked to show
};
extern TEtatEvenements EtatEvenements;

// Seconds since 1970: the program's clock of the drop rules and of the alarm times, which the
// start-up gives the window (TModulesEvenements::Horloge).
std::int64_t HorlogeEvenementsSysteme();

// ---- Event handlers (main thread) ------------------------------------------------------------

void EvenementDefaut(TLecteurPrincipale& fenetre, std::int32_t donnee, const std::string& site);
void EvenementMouvement(TLecteurPrincipale& fenetre, std::int32_t donnee, const std::string& site);
void EvenementObjetSuspect(TLecteurPrincipale& fenetre, std::int32_t donnee,
                           const std::string& site);
void EvenementSensInterdit(TLecteurPrincipale& fenetre, std::int32_t donnee,
                           const std::string& site, bool prendHeure);
void EvenementEnregistrement(TLecteurPrincipale& fenetre, std::int32_t donnee,
                             const std::string& site);
void EvenementAlarmeExterieure(TLecteurPrincipale& fenetre, std::int32_t donnee,
                               const std::string& site);
void EvenementEtatEntree(TLecteurPrincipale& fenetre, std::uint32_t wParam, std::int32_t lParam);
// Actions 9 (beep), 10 (camera to the front), 11 and 12 (map), 14 (sound), 15 (instructions).
void ActionAlarme(TLecteurPrincipale& fenetre, int action, std::int32_t parametre);

// The dispatcher body of ApplicationEvents1Message, given to the window as its module
// TraiteMessage.
bool TraiteMessageFenetrePrincipale(TLecteurPrincipale& fenetre, std::uint32_t msg,
                                    std::uint32_t wParam, std::int32_t lParam);

// ---- Alarm list and tile indicators ----------------------------------------------------------

// Rebuilds ListeAlarmes from the tiles of the layout and sets each tile's indicator.
void MajListeAlarmes(TLecteurPrincipale& fenetre);
// Level 2 shows "Alarme%d", level 1 "NoAlarme%d", either with the title bar in the alarm
// colour; level 0 hides both. Nothing for a tile outside the layout or on no display slot.
void IndicateurAlarmeTuile(TLecteurPrincipale& fenetre, int tuile, int niveau);
// The same indicator under the name the zone datagrams use (mode = level).
inline void MarqueAlarmeTuile(TLecteurPrincipale& fenetre, int tuile, int mode) {
  IndicateurAlarmeTuile(fenetre, tuile, mode);
}
void AfficheVueAlarmes(TLecteurPrincipale& fenetre);
void BoutonAlarmeClick(TLecteurPrincipale& fenetre);

// ---- The window's part -----------------------------------------------------------------------

// Timers and the acknowledge button of the alarms, kept with the main window (a child
// object); made by InstalleEvenementsFenetre.
class TAlarmesFenetre : public QObject {
  Q_OBJECT

 public:
  explicit TAlarmesFenetre(TLecteurPrincipale& fenetre);
  ~TAlarmesFenetre() override;

  QTimer TimerBipSonore;                 // one beep a tick until the alarm is acknowledged
  QTimer TimerDisplay;                   // one-shot: the box that asks for a restart
  QTimer TimerPCPlan;                    // one-shot: the map an alarm asked for
  QTimer TimerSon;                       // closes the sound output once the sound was played
  TQSBouton* BoutonAcquitter = nullptr;  // "Acquitter": shown by the beep action

  void TimerBipSonoreTimer();
  void BoutonAcquitterClick();
  void TimerDisplayTimer();
  void TimerPCPlanTimer();

  // Time stamps of the drop rules, one per row of the event table.
  std::int64_t Horodatages[20] = {};

 private:
  TLecteurPrincipale& fenetre_;
};
TAlarmesFenetre* AlarmesFenetre(TLecteurPrincipale& fenetre);

// Called first by the main window's FormCreate: its alarm timers and button, the camera
// tree's handlers and timers, and the window becomes the one the hooks below act on.
void InstalleEvenementsFenetre(TLecteurPrincipale& fenetre);
// The main window the hooks act on (the last one installed), or null.
TLecteurPrincipale* FenetreEvenements();
// The alarm list of that window (one of the main window's modules).
void AfficheVueAlarmesFenetre();

// Start-up: registers the thumbnail (on the channel set and wait tables of `proprietaires`,
// which outlive it) and instruction windows made after the main window.
void InstalleEvenementsViewer(const TProprietaires& proprietaires);
