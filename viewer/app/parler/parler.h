// The talk menu: the talk entry of the tiles' menu (reached through the window's tile view,
// viewer/app/vues/vue_tuiles.h) switches talk-back to the camera of the selected tile on and off.
// Switching on finds the camera's address, HTTP port and credentials in the camera file and
// the talk-back path of its model in the model's driver file, and hands them to the
// talk-back thread (viewer/live/th_parler.h). It needs no other feature and not the window:
// it is its own library (viewer_parler), below viewer_app.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QObject;
class TJeuVoies;
class TVueTuiles;
struct TModeleSites;

// The talk-back path of a camera model: the line of that index in the catalogue
// "modeles.lst" names the driver file (after its first ";"), whose line holding
// "#CGI_PARLER:" gives the path (to the line's end, at most 100 characters). Empty when the
// catalogue, the line, the driver file or the keyword is missing.
std::string CheminParlerModele(const std::string& dossierDevices, int modele);

// The entry chosen for that tile (a tile outside the layout switches talk-back off).
void MenuParlerClick(TJeuVoies& voies, const TModeleSites& sites, TVueTuiles& tuiles,
                     std::int32_t tuile);
// Connects the entry to its handler, which acts on the tile tuileChoisie gives (the selected
// tile), with the channel set and the site model handed here, for as long as fenetre lives.
void InstalleParler(TJeuVoies& voies, const TModeleSites& sites, QObject& fenetre,
                    TVueTuiles& tuiles, std::function<std::int32_t()> tuileChoisie);
