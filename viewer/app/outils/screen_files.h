// What the operator shows on the mosaic without a predefined screen, besides the camera tree's
// drop: the current screen saved under a name in a ".moz" file of the data folder and loaded
// back ("Sauve Ecran", "Choix Ecran"; multi-site mode), a camera icon of the map shown on one
// tile dragged onto another tile, and a camera of any site chosen for a tile from its pop-up
// menu ("Choix d'une cam\xE9ra", multi-site mode).
//
// A screen file is 17 text lines ended by CR LF: the layout code, then the entry of each of
// the 16 tiles whatever the layout's count ("-1" empty, 10001 + k for map k of the site model,
// or "site:camera id"). Loading one fills the saved screen (Etat.CodeMosaiqueDemande,
// CamerasTuilesSauvees, SitesTuilesSauves) and applies it. The routines given the window act on
// its owners (TLecteurPrincipale::Proprietaires).
#pragma once

#include <cstdint>
#include <string>

#include "viewer/core/delais_viewer.h"

class QWidget;
class TJeuVoies;
class TLecteurPrincipale;
struct TModeleSites;
struct TTuiles;

// Local path of the screen file of a name ("%.200s\%.20s.moz" of the data folder).
std::string CheminFichierEcran(const std::string& nom);
// The file's text for the current mosaic: the tile set's CodeMosaique and the 16 tile lines.
std::string TexteFichierEcran(TJeuVoies& voies, const TTuiles& tuiles, const TModeleSites& sites);
// Reads a screen file into the saved screen: true when the file opened. Lines of at most 299
// characters; line 1 the layout code (kept when outside 0..14; else also the tile set's), lines
// 2..17 the tiles; entries the file does not reach keep their values; a line without ':' keeps
// its tile's site.
bool LitFichierEcran(TTuiles& tuiles, const std::string& cheminLocal);

// "Sauve Ecran" and "Choix Ecran".
void BoutonSauveEcranClick(TLecteurPrincipale& f);
void BoutonChoixEcranClick(TLecteurPrincipale& f);
// What "Choix Ecran" does with the screen file of a name once chosen.
void ChargeFichierEcran(TLecteurPrincipale& f, const std::string& nom);

// A drop on a tile picture: the placement runs from the drop timer, outside the drag.
void DeposeSurTuile(TLecteurPrincipale& f, int tuile);
void TimerDeposeCameraTimer(TLecteurPrincipale& f);

// A press on a tile's panel selects the tile; the pop-up menu's camera choice.
void SelectionneTuile(TLecteurPrincipale& f, int tuile);
void MenuChoixCameraClick(TLecteurPrincipale& f);
// The camera of a site (names as the choice gives them) put on tile t once chosen.
void PlaceCameraChoisie(TLecteurPrincipale& f, int t, const std::string& site,
                        const std::string& nom);

// The window's part: the drop timer and the two buttons' handlers.
void InstalleFichiersEcran(TLecteurPrincipale& f);
