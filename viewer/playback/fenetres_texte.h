// What the viewer's windows of recorded texts share (the register ticket windows, the
// measures and the keypad windows): reading a whole file, their clock, and the pairing of a
// ticket's text window with its backdrop window (numbers n and n + 16), the backdrop
// following the text window's place and size.
#pragma once

#include <cstdint>
#include <string>

// The whole file at that path (the system's pattern, made local); false when it cannot be
// opened or read.
bool LitFichierComplet(const std::string& chemin, std::string& octets);

// Milliseconds since the first call in the process.
std::int64_t HorlogeDepuisDemarrage();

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
