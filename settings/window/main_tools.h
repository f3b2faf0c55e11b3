// The main window's own tools: the three log panes and their buttons, the help document, the
// about box, the archive of the data folder, the multi-site camera list, the virtual
// keyboard and the camera search that opens by itself when the configuration has no camera.
#pragma once

#include <string>

class QWidget;
class TFormReglage;
class TQSBouton;

// Creates the tools' controls on the window (the archive button, the "Fichier" items) and
// connects every tool to its control. Called once by the window's constructor.
void ConnecteOutilsFenetre(TFormReglage* fenetre);
// The message boxes' buttons in the current language ("Oui"/"Non"/"Annuler" in French).
void AppliqueLangueBoites();
// Applies the current language to the tools' own controls and to the boxes' buttons.
void AppliqueLangueOutils(TFormReglage* fenetre);
// The window is shown: about 50 ms later an empty camera table opens the camera search,
// 50 ms after that.
void DemarreOutilsFenetre(TFormReglage* fenetre);

// Marks one button of a panel as selected, every other button of that panel as unselected.
void SelectionneBouton(TQSBouton* bouton);

// "F1": the help document of the current language, or a box giving its missing path.
void OuvreAide(QWidget* fenetre);
// Copies the files of the data folder into the installation's ARCHIVES folder and says how
// many were copied.
void ArchiveDonnees();
// Rewrites this recorder's lines of the multi-site camera list from the camera file on disk,
// keeping the other recorders' lines; false when the list could not be rewritten.
bool ExporteMultisites();
// Starts "clavier.bat" of the current folder; whether it starts is not checked.
void LanceClavierVirtuel();
