// The main window's small commands and its two menus.
//
// The tiles' pop-up menu (MenuTuile, a right click on a tile picture): "Parler \xE0 ..." (the
// talk item MenuParler, whose handler belongs to the talk-back module), "Choix d'une cam\xE9ra"
// (multi-site mode), "Photo", "Plein \xE9cran", "Zoom", "Clavier virtuel" and "Aide".
//
// The hidden administration menu, reached by its shortcuts only: "TaskManager"
// (Ctrl+Shift+F11) and "Explorer" (Ctrl+Shift+F12) for a named user with the system-tools
// right outside ZONES mode, "Modification de l'aspect du redirorurazur" (Ctrl+Shift+F1),
// "Clavier virtuel" and "Aide" (F1). A right click on the camera-count label opens the release
// notes.
//
// Outside programs: the help document and the release notes open with the desktop's document
// opener; the shell explorer is the desktop's file manager on the program folder; the task
// manager ("taskmgr.exe") and the virtual keyboard ("clavier.bat" of the current folder) start
// when the installation provides them, and a program that cannot start is named in a box
// while the viewer goes on.
#pragma once

class QAction;
class TLecteurPrincipale;
struct TProprietaires;

void askManager1Click(TLecteurPrincipale& f);
void Explorer1Click(TLecteurPrincipale& f);
void Aide1Click(TLecteurPrincipale& f);
void Claviervirtuel1Click(TLecteurPrincipale& f);
void LabelInfoNbCamMouseUp(TLecteurPrincipale& f, int bouton);
void CbToujoursVisibleClick(TLecteurPrincipale& f);
// TimerPhoto's tick (started by the playback panel): the picture at the cursor on every tile.
void TimerPhotoTimer(TLecteurPrincipale& f);

// Everything the window carries of the tiles' interaction, the view options, the screen
// files, the menus and the tools (called once by the window's creation).
void InstalleOutilsFenetre(TLecteurPrincipale& f);
// The viewer-wide hooks of these modules and the windows they make at start (multi-view,
// zoom, the latter on those owners), called by the program's start-up.
void InstalleOutilsViewer(const TProprietaires& proprietaires);
