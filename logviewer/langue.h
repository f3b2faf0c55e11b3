// Language tables of the history viewer, filled from its multilingual XML file
// (langue/<program name>.xml beside the program file), and the translation of the event
// texts that the history lines carry in French.
//
// Label N and message N are the table entries at index N, which the file gives under the id
// N + 1:
//   <langues>
//     <libelle><id>1</id><fr>...</fr><en>...</en><de>...</de></libelle>
//     <message><id>1</id>...</message>
//     <langue><id>1</id><nom>Francais</nom><code>fr</code></langue>
//     <rec_msg><id>1</id><fr>texte enregistre</fr><en>...</en><de>...</de></rec_msg>
//   </langues>
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace logviewer {

inline constexpr int kNbLibelles = 400;
inline constexpr int kNbMessages = 150;
inline constexpr int kNbLangues = 3;
inline constexpr int kNbMessagesEnregistres = 100;

// State of the language file scan.
struct TEtatLangue {
  std::string chemin;  // names of the open elements joined by "."
  int profondeur = 0;
  int indexLibelle = -1;
  int indexMessage = -1;
  int indexLangue = -1;
  int indexMessageEnregistre = -1;
  int maxLibelle = -1;
  int maxMessage = -1;
  int erreursContenu = 0;
  bool elementsLus = false;  // the last load met at least one element
  // The dot-separated components of the path: where each one ends, and which ones are empty
  // (in increasing order); an end tag cuts the path in constant time however deep it nests.
  std::vector<std::size_t> finsComposants;
  std::vector<std::size_t> composantsVides;

  void OuvreElement(const std::string& nom);
  void FermeElement();
  void VideChemin();
};

// The language in force and its tables, in one object made by the program's start-up
// (TEtatLogViewer) and handed to its windows; a fresh one holds no text.
struct TLangueLogViewer {
  // "Francais", "English" or "Deutsch"; its first two letters in lower case select the texts.
  std::string LangueCourante = "Francais";
  std::string LibellesLangue[kNbLibelles];
  std::string MessagesLangue[kNbMessages];
  std::string NomsLangues[kNbLangues];
  std::string CodesLangues[kNbLangues];
  std::string MessagesEnregistresFr[kNbMessagesEnregistres];
  std::string MessagesEnregistres[kNbMessagesEnregistres];
  TEtatLangue EtatLangue;

  // Label or message n; the fallback when the table holds no text there (nothing loaded yet,
  // or the file leaves it out), so the window keeps its design-time texts.
  std::string Libelle(int n, const std::string& defaut = {}) const;
  std::string Message(int n, const std::string& defaut = {}) const;
  // Translation of a history text into LangueCourante: "entier" compares the whole text,
  // otherwise the French recorded text that begins it is replaced.
  std::string TraduitCode(const std::string& texte, bool entier) const;
};

std::string FichierLangue();

// Loads the tables from the language file in the language's LangueCourante: 1 when loaded, 0
// after a box (missing file, no element, unreadable XML). A failed load leaves every table as
// it was.
int ChargeMultilingue(TLangueLogViewer& langue);
// Stores the text content of the current element (langue.EtatLangue.chemin); false after a
// reported conversion error.
bool ImporteLibelles(TLangueLogViewer& langue, const std::string& contenu);

}  // namespace logviewer
