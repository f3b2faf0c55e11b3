// The first connection of the main window, run once by its first timer tick: the operator is
// logged in (automatic logon, or the logon routine), forbidden connections are refused, the
// window goes to live mode with the user's saved screen, announces itself to the other
// programs and, on the recorder's own machine, checks the configured addresses.
//
// PremiereConnexionMosaique is the main window's module of this sequence (on the mosaic's
// window).
#pragma once

class TLecteurPrincipale;

void PremiereConnexion(TLecteurPrincipale& fenetre);
void PremiereConnexionMosaique();
