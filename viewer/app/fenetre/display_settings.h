// Per-user display settings of the viewer: where the main window stands (the ".ecr" file) and
// how the operator left the display (the ".ini" file: one value per line, the meaning given
// by the line number), both in the data folder, named after the user's login (at most 20
// characters) or "all_visu" for an anonymous session.
//
// ".ecr": "1" alone when the window is maximized, else "0", top, left, width and height.
// ".ini", 192 lines:
//     1 auto-fill ticked (FlagAutoRemplissage)       2 auto-fill start (DebutAutoRemplissage)
//     3 "Ajuster" ticked                             4 "Taille r\xE9elle" ticked
//     5 cycling ticked (FlagCycle)                   6 cycle period (DureeCycle)
//     7 slow-link quality (QMjpeg, 1..4)             8 slow-link rate (FMjpeg, 1..5)
//     9 layout code (read back as the layout to apply, 0..14)
//    10..25 tile 0..15: "-1", 10001 + map index, or "site:camera id"
//    26 "Multi-vues" ticked                         27..186 the 16 multi-view windows, 10
//    fields each (shown, left, top, width, height, source slot, source rectangle left, top,
//    right, bottom; all "0" in DirectX mode, where reading skips them)
//   187 overlay opacity (OpaciteLEO)               188 "0"
//   189 "Masquer les bandeaux" ticked              190 full screen on
//   191 "Toujours visible" ticked                  192 the window was in its normal state
// Lines are written with CR LF; readers take LF or CR LF. Nothing is reported: a file that
// cannot be opened is skipped, a bad number reads as 0.
#pragma once

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/core/site_model.h"

class TJeuVoies;

class TLecteurPrincipale;

inline constexpr int kNbLignesParametresAffichage = 192;
inline constexpr int kNbFenetresMultiVueAffichage = 16;
inline constexpr std::int32_t kBasePlanTuile = 10001;  // tile line of map m: 10001 + m

// State of one multi-view window as the settings file holds it. The multi-view module keeps
// its windows in step with this table through the window's modules (ReglagesMultiVue: before
// writing, entry k refreshed from its window; after reading, entry k applied to it).
struct TReglageMultiVue {
  std::int32_t Visible = 0;
  std::int32_t Gauche = 0, Haut = 0, Largeur = 0, Hauteur = 0;
  std::int32_t Source = 0;  // display slot of the channel the window copies from
  std::int32_t SourceGauche = 0, SourceHaut = 0, SourceDroite = 0, SourceBas = 0;
};

// The display settings kept between a read and their use, as the program starts with them.
// The one object is `ReglagesAffichage`; a test starts from a fresh one
// (ReglagesAffichage = TReglagesAffichage{}).
struct TReglagesAffichage {
  // Saved tile entries: filled by the reader, used when the layout is applied.
  char SitesTuilesSauves[kNbTuilesMax][21] = {};
  std::int32_t CamerasTuilesSauvees[kNbTuilesMax] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                     -1, -1, -1, -1, -1, -1, -1, -1};
  TReglageMultiVue ReglagesMultiVue[kNbFenetresMultiVueAffichage] = {};
};
extern TReglagesAffichage ReglagesAffichage;

// Local paths of a user's files ("" gives the all_visu files).
std::string CheminPositionFenetre(const std::string& utilisateur);
std::string CheminParametresAffichage(const std::string& utilisateur);

void ChargePositionFenetre(TLecteurPrincipale& fenetre, const std::string& utilisateur);
void SauvePositionFenetre(TLecteurPrincipale& fenetre, const std::string& utilisateur);
void ChargeParametresAffichage(TLecteurPrincipale& fenetre, const std::string& utilisateur,
                               bool avecPosition);
void SauveParametresAffichage(TLecteurPrincipale& fenetre, const std::string& utilisateur,
                              bool avecPosition);

// Where a window placement read from the ".ecr" file goes, given the screens' free areas: as
// read when its top edge lies on a screen over at least 100 pixels (or its whole width) and
// 30 pixels above that screen's bottom; else (a damaged file: a place beyond every screen, a
// size of 0 or less) onto the screen it overlaps most, or the first, inside it and no larger
// than it, at least 640 x 480 when the screen allows.
inline constexpr int kLargeurFenetreRetablie = 640, kHauteurFenetreRetablie = 480;
QRect PlacementSurUnEcran(std::int32_t gauche, std::int32_t haut, std::int32_t largeur,
                          std::int32_t hauteur, const std::vector<QRect>& ecrans);

// The ".ini" line of tile t (0..15) as the writer builds it from the channel record of the set
// and the site model: "-1", the map line or "site:id".
std::string LigneTuile(TJeuVoies& voies, const TModeleSites& sites, int t);
