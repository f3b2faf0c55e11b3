// Helpers shared by the two halves of the camera page (protocol; lists, capabilities,
// pickers and thumbnail).
#pragma once

#include <string>

#include "settings/pages/page_frame.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace camera_page {

// The texts and coded entries of every page: the shown text and, as item data, the line with
// its TAB-separated codes, which the page reads back (the position in a sorted list tells
// nothing).
using page_ui::AjouteEntree;
using page_ui::LigneEntree;
using page_ui::Texte;

// Local path of a picture of the data folder: "<DONNEES>\<label><extension>".
std::string CheminImageDonnees(const std::string& libelle, const char* extension);
// Copies a file over another (replaced when it exists); false when it failed.
bool CopieFichier(const std::string& source, const std::string& cible);

using page_ui::Borne;

// Field n of the line split at TAB, trimmed; as an integer, -1 when it is not one.
std::string ChampEntree(const std::string& ligne, int n);
int NombreEntree(const std::string& ligne, int n);

}  // namespace camera_page
