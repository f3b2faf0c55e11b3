// What the viewer's windows of recorded texts share (the register ticket windows, the
// measures and the keypad windows): reading a whole file, their clock, their timers, the
// pairing of a ticket's text window with its backdrop window (numbers n and n + 16), the
// backdrop following the text window's place and size; and the minute a ticket playback
// thread replays.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <utility>

#include "suite/requis.h"
#include "viewer/core/site_model.h"  // TCurseurMagneto

// The whole file at that path (the system's pattern, made local); false when it cannot be
// opened or read.
bool LitFichierComplet(const std::string& chemin, std::string& octets);

// Milliseconds since the first call in the process: the windows' clock in the programs, given
// to each window when it is made (tests give their own).
std::int64_t HorlogeDepuisDemarrage();
using THorlogeFenetre = TRequis<std::int64_t()>;

// A window's timer: its name, period and kind, and what it runs, in the window's thread.
template <class Action>
void PrepareMinuteur(QObject* fenetre, QTimer& t, const char* nom, int ms, bool unCoup,
                     Action&& action) {
  t.setObjectName(nom);
  t.setInterval(ms);
  t.setSingleShot(unCoup);
  QObject::connect(&t, &QTimer::timeout, fenetre, std::forward<Action>(action));
}

// The same date, hour and minute.
bool MemeMinuteCurseur(const TCurseurMagneto& a, const TCurseurMagneto& b);

// The cursor minute a ticket playback thread replays. A minute is read when the cursor enters
// it, from the second it entered at; a minute whose file could not be had (a late or failed
// transfer, a file not yet there) is read again while the cursor stays in it, from that same
// second, so its tickets are not lost for one failed read.
class TMinuteRejouee {
 public:
  TMinuteRejouee() { Oublie(); }
  // Following starts again: the next cursor minute is a new one.
  void Oublie();
  // True when the file of the cursor's minute is to be read now (a new minute, or one whose
  // read failed); the minute is then the one replayed.
  bool ALire(const TCurseurMagneto& curseur);
  // The second the cursor entered the minute at.
  std::int32_t Depart() const { return depart_; }
  // The minute's file could not be had: read it again at the next pass in that minute.
  void Manquee() { aRelire_ = true; }

 private:
  TCurseurMagneto minute_{};
  std::int32_t depart_ = 0;
  bool aRelire_ = false;
};

// The number of the other window of a ticket's pair (text n, backdrop n + 16); 0 when it
// lies outside 1..nbFenetres.
int NumeroPartenaire(int numero, bool fenetreTexte, int nbFenetres);

// The backdrop moved under its text window; its own move handling knows the move is not the
// installer's (DeplacementEnCours).
template <class Fenetre>
void RameneFond(const Fenetre& texte, Fenetre* fond) {
  if (fond == nullptr || (fond->x() == texte.x() && fond->y() == texte.y())) return;
  fond->DeplacementEnCours = true;
  fond->move(texte.x(), texte.y());
  fond->DeplacementEnCours = false;
}

// The backdrop takes its text window's size and place.
template <class Fenetre>
void AjusteFond(const Fenetre& texte, Fenetre* fond) {
  if (fond == nullptr) return;
  fond->resize(texte.width(), texte.height());
  fond->move(texte.x(), texte.y());
}
