// Helpers shared by the two halves of the camera page (protocol; lists, capabilities,
// pickers and thumbnail).
#pragma once

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace camera_page {

// Code page 1252 text of a control.
std::string Texte(const QLineEdit* edit);
std::string Texte(const QLabel* label);
// Local path of a picture of the data folder: "<DONNEES>\<label><extension>".
std::string CheminImageDonnees(const std::string& libelle, const char* extension);
// Copies a file over another (replaced when it exists); false when it failed.
bool CopieFichier(const std::string& source, const std::string& cible);

// A count of a table or a record taken within 0..capacity (by value: record fields are
// packed and may lie at odd offsets).
int Borne(int nombre, int capacite);

// Coded list entries: the shown text and, as item data, the line with its TAB-separated
// codes, which the page reads back (the position in a sorted list tells nothing).
void AjouteEntree(QComboBox* liste, const std::string& ligne, const std::string& affiche,
                  bool triee);
std::string LigneEntree(const QComboBox* liste, int index);
// Field n of the line split at TAB, trimmed; as an integer, -1 when it is not one.
std::string ChampEntree(const std::string& ligne, int n);
int NombreEntree(const std::string& ligne, int n);

}  // namespace camera_page
