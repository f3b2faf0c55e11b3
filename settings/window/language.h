// The settings program's texts in the current language, read from the multilingual file
// "langue/multilingue.xml" of the program folder.
//
// The file holds, under the root element "langues", label entries ("libelle"), message
// entries ("message") and language entries ("langue"); each entry starts with its "id" and
// gives its text in "fr", "en" and "de" (a language entry: its "nom"). Label n and message n
// are entries n - 1 of Libelles and Messages; a number the file does not give reads as an
// empty text (or, after a language switch, as the text of the language loaded before: the
// tables are never emptied).
//
// Everything here runs on the main thread; no lock guards the tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline constexpr int kNbLibelles = 400;
inline constexpr int kNbMessages = 150;
inline constexpr int kNbLangues = 3;

extern std::string Libelles[kNbLibelles];
extern std::string Messages[kNbMessages];
extern std::string NomsLangues[kNbLangues];
// Cleared by each load that finds the file, set by that load's first element.
extern bool FichierLangueLu;

// Reader of the language file. The current ids (held as id - 1, -1 for none) live for the
// whole program, so that a text coming before the id of its entry lands under the id read
// before it.
class TLecteurLangue {
 public:
  // Loads the texts of the current language (LangueInterface: "Francais", "English" or
  // "Deutsch") from "<repProgramme>\langue\multilingue.xml". False, after the box "Unable to
  // load file /Impossible de charger le fichier: <path>", when the file is missing, holds no
  // element or cannot be read to its end (entries read before a fault stay).
  bool ChargeMultilingue(const std::string& repProgramme);
  // Stores one text of the file according to the current element path.
  void ImporteLibelles(const std::string& texte);
  // True when the prefix is not empty and the element path begins with it.
  bool CheminCommencePar(const std::string& prefixe) const;

  // Element path (names joined by ".") and depth of the scan.
  std::string CheminXml;
  int ProfondeurXml = 0;
  std::int32_t IdLibelle = -1;
  std::int32_t IdMessage = -1;
  std::int32_t IdLangue = -1;

 private:
  void DebutElement(const std::string& nom);
  void FinElement();
  void FixeId(std::int32_t& id, const std::string& texte);
  void VideChemin();

  // The dot-separated fields of CheminXml: where each one ends, and which ones are empty (in
  // increasing order), so that an end tag cuts the path in constant time however deep the
  // file nests.
  std::vector<std::size_t> FinsChamps;
  std::vector<std::size_t> ChampsVides;
};

// "fr", "en" or "de": the first two characters of LangueInterface in lower case.
std::string CodeLangue();
// Qt's translations for the current language (its dialogs and standard buttons), in place of
// the ones installed before; each load of the language file installs them.
void InstalleTraductionsQt();
// Path of the language file (local form).
std::string CheminFichierLangue(const std::string& repProgramme);

// Message n / label n of the current language, or the program's own French text when the
// language file gives none: texts the program once wrote itself keep their wording with a
// file that lacks them.
std::string MessageOuFrancais(int n, const char* francais);
std::string LibelleOuFrancais(int n, const char* francais);

// A text of the language file that holds the places of values ("%s", "%d"): each place takes
// the next value, "%%" gives "%", anything else is kept as written. The file is data, never a
// format given to printf.
std::string RemplitTexte(const std::string& modele, std::initializer_list<std::string> valeurs);
