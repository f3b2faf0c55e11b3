// Small text helpers of the history viewer. Texts are code page 1252 bytes.
#pragma once

#include <string>

namespace logviewer {

// Integer value of the trimmed text (decimal with an optional sign, or hexadecimal with
// "$" or "0x"); the default when it is not a number or out of the 32-bit range.
int EntierOuDefaut(const std::string& texte, int defaut);
// The first / last n characters; the whole text when shorter, empty when n < 1.
std::string GaucheTexte(const std::string& texte, int n);
std::string DroiteTexte(const std::string& texte, int n);
// Field n (from 1) of the text cut at each separator; a field after the last separator is
// empty; empty when n < 1 or the text has fewer fields.
std::string ExtraitChamp(const std::string& texte, const std::string& separateur, int n);

// Entry of a type list: "%-100s%-20s%-20s%-20s" of the four texts, the label "0" shown as
// "****".
std::string AjouteLigneListe(const std::string& libelle, const std::string& code1,
                             const std::string& code2, const std::string& code3);
// Column 0..3 of such an entry (characters 1-100, 101-120, 121-140, 141-160), blanks trimmed;
// a column outside 0..3 is reported (context "LitColonneTreeView") and gives an empty text.
std::string LitColonneTreeView(const std::string& texte, int colonne);

}  // namespace logviewer
