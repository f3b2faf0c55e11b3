// The operator's commands hosted by the main window: the camera commands of the tiles, the
// talk menu and the joystick's check box. Called by the window's creation.
#pragma once

class TLecteurPrincipale;

void InstalleCommandesOperateur(TLecteurPrincipale& fenetre);
