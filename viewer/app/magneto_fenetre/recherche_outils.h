// Small helpers of the search dialog's pages (recherche_magneto.cpp and the motion-analysis
// page, analyse_mouvements.cpp): controls made the dialog's way, result-list lines, record
// files of the sites, channel and cursor locks. Main thread only.
#pragma once

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/datetime/datetime.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"

class TJeuVoies;
class TQSBouton;

namespace recherche_outils {

QString Q(const std::string& cp1252);
// A button of the dialogs made in code: its name, caption and place.
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& caption, int x, int y,
                         int largeur, int hauteur);

// A whole file of this machine, or empty.
std::string LitFichier(const std::string& cheminLocal);
// The data folders of the sites of the model (the site's sub-folder in multi-site mode) with
// their names.
std::vector<std::pair<std::string, std::string>> DossiersSites(const TModeleSites& sites);
// The index in the model's CamerasSites of a camera name, -1.
std::int32_t CameraSite(const TModeleSites& sites, const std::string& nom);
// The first channel 0..15 of the set that shows the camera, -1.
int VoieCamera(TJeuVoies& voies, const std::string& nom);

// Result lists: line i (empty when there is none), a new unchecked line, a check mark, the
// selected line (the current one when none is selected).
std::string Ligne(QListWidget* l, int i);
void AjouteLigne(QListWidget* l, const std::string& t);
void Coche(QListWidget* l, int i);
int LigneSelectionnee(QListWidget* l);

// Controls of the dialog's pages.
TQSBouton* Bouton(QWidget* p, const char* nom, const std::string& t, int x, int y, int w = 130,
                  int h = 28);
QDateEdit* NouvelleDate(QWidget* p, const char* nom, int x, int y);
QLabel* NouvelleEtiquette(QWidget* p, const char* nom, const std::string& t, int x, int y,
                          int w = 0, int h = 0);
QListWidget* NouvelleListe(QWidget* p, const char* nom, int x, int y, int w, int h, bool multi);
plat::dt::TDateTime DateDe(const QDateEdit* d);

// The set's preview channel 16's newest decoded picture (a BMP file image), taken under its
// lock before its flag is cleared; empty when no new one came.
QByteArray PrendApercu(TJeuVoies& voies);

}  // namespace recherche_outils
