/*
 * Small helpers for the recorded-text windows, and the state that decides when a ticket minute's
 * file has to be read.
 */
#include "viewer/playback/fenetres_texte.h"

#include <QElapsedTimer>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/paths/paths.h"

bool LitFichierComplet(const std::string& chemin, std::string& octets) {
  std::ifstream f(plat::paths::Local(chemin), std::ios::binary);
  if (!f) return false;
  octets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

std::int64_t HorlogeDepuisDemarrage() {
  static QElapsedTimer depart = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return depart.elapsed();
}

int NumeroPartenaire(int numero, bool fenetreTexte, int nbFenetres) {
  // With 18 windows, text window 2 pairs with 18, while 3 would give 19 and so returns 0.
  const int n = fenetreTexte ? numero + 16 : numero - 16;
  return n >= 1 && n <= nbFenetres ? n : 0;
}

bool MemeMinuteCurseur(const TCurseurMagneto& a, const TCurseurMagneto& b) {
  return std::strncmp(a.Date, b.Date, sizeof a.Date) == 0 && a.Heure == b.Heure &&
         a.Minute == b.Minute;
}

void TMinuteRejouee::Oublie() {
  minute_ = TCurseurMagneto{};
  // No real cursor has hour or minute -1, so the next one counts as new.
  minute_.Heure = minute_.Minute = -1;
  depart_ = 0;
  aRelire_ = false;
}

bool TMinuteRejouee::ALire(const TCurseurMagneto& curseur) {
  const bool nouvelle = !MemeMinuteCurseur(curseur, minute_);
  if (!nouvelle && !aRelire_) return false;
  // A repeat read keeps the first entry second: entered at 20 and retried at 35, Depart() stays
  // 20.
  if (nouvelle) depart_ = curseur.Seconde;
  minute_ = curseur;
  aRelire_ = false;
  return true;
}
