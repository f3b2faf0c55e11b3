// The talk menu: the tile menu's item "MenuParler" switches talk-back to the camera of the
// selected tile on and off. Switching on finds the camera's address, HTTP port and credentials
// in the camera file and the talk-back path of its model in the model's driver file, and hands
// them to the talk-back thread (viewer/live/th_parler.h).
#pragma once

#include <string>

class QObject;
class TVueTuiles;

// The talk-back path of a camera model: the line of that index in the catalogue
// "modeles.lst" names the driver file (after its first ";"), whose line holding
// "#CGI_PARLER:" gives the path (to the line's end, at most 100 characters). Empty when the
// catalogue, the line, the driver file or the keyword is missing.
std::string CheminParlerModele(const std::string& dossierDevices, int modele);

void MenuParlerClick(TVueTuiles& tuiles);
// Connects the menu item to its handler.
void InstalleParler(QObject& fenetre, TVueTuiles& tuiles);
