// The main window's statistics list and its clock timer.
//
// Statistics: the bottom group of the window shows, in place of the alarm list, either the
// picture rate each tile displayed since the last press of "Affichage" (or since start), or
// the recording rate the recorder last reported for each camera ("Etat cam\xE9ras", in local
// monitoring). The display rates are refreshed once a second by the display timer while they
// are shown.
//
// Clock timer (TimerHorloge, 250 ms): the state indicators and push buttons of the map shown
// in a tile and the playback sliders (through their modules' hooks), and the fault pictures
// of live tiles whose camera is in fault or sends nothing.
//
// Main thread only; the picture counters are advanced by the decoding threads and read here
// without a lock.
#pragma once

#include <cstdint>

class TJeuVoies;
class TLecteurPrincipale;
struct TModeleSites;

// What the statistics panel shows, as the program starts with it. The one object is
// `EtatStatistiques`; a test starts from a fresh one (EtatStatistiques = TEtatStatistiques{}).
struct TEtatStatistiques {
  std::uint8_t StatistiquesVisibles = 0;   // ListeEtats stands in place of ListeAlarmes
  std::uint8_t StatistiquesAffichage = 0;  // 1 display rates, 0 recording rates
  std::int32_t CompteurStatistiques = 0;   // display timer ticks since the last refresh
};
extern TEtatStatistiques EtatStatistiques;

// Milliseconds since the process started (the clock of the display rates).
std::int32_t HorlogeProcessusMs();

void MontreStatistiquesEnregistrement(TLecteurPrincipale& fenetre);
void MontreStatistiquesAffichage(TLecteurPrincipale& fenetre);
// Refills ListeEtats (nothing while the full-window mosaic is on or the list is hidden).
void AfficheStatistiques(TLecteurPrincipale& fenetre);
void BoutonEtatCamClick(TLecteurPrincipale& fenetre);
void BoutonAffichageClick(TLecteurPrincipale& fenetre);
void BoutonEtatCamDblClick(TLecteurPrincipale& fenetre);

// One tick of TimerHorloge (the timer itself is stopped and started by its owner); nothing
// while the comparison dialog is open (the window's module ComparaisonOuverte). The map shown
// in a tile keeps its state indicators and push buttons with its own timer, and the playback
// panel moves its sliders with the cursor itself.
void TimerHorlogeTimer(TLecteurPrincipale& fenetre);
// The fault pictures of step 5: each live tile of the layout whose camera is in fault or has
// no signal shows "defaut.jpg", "dejaconnect.jpg" or "noconnect.jpg" of the skins folder,
// or "DEFAUT CAMERA" in red on white when the file is missing (the channels of `voies`, the
// layout of `sites`).
void PeintImagesDefaut(TJeuVoies& voies, const TModeleSites& sites);
