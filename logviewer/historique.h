// Reading the event history file (DONNEES/historique.txt of the program folder): seven
// fields, each followed by a TAB, then the line end; code page 1252.
#pragma once

#include <string>
#include <vector>

#include "platform/datetime/datetime.h"

namespace logviewer {

std::string FichierHistorique();

// Every line of the file, each whole whatever its length, its line end (LF, CR LF or CR)
// removed. False (and no line) when the file cannot be opened.
bool LitLignesHistorique(const std::string& chemin, std::vector<std::string>& lignes);

// Field 1 as a date-time: "dd/mm/yyyy hh:nn:ss" (or a date alone), a real calendar date.
bool DateHistorique(const std::string& texte, plat::dt::TDateTime& valeur);

// True when field n (from 1) makes the line invalid: field 1 not a date-time, field 3 not
// exactly "E", "V" or "T", field 5 not exactly "C", "P" or empty. Other fields are not checked.
bool ChampInvalide(int n, const std::string& texte);

}  // namespace logviewer
