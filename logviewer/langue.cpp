/*
 * Fills the language tables from an XML file and looks texts up in them. ChargeMultilingue runs
 * the scanner, whose start and end tags keep a dotted path of the open elements in EtatLangue,
 * while each text content goes to ImporteLibelles, which chooses the table by that path. An id
 * element sets the index that the texts after it use, so in the file the id must precede its
 * texts. The lookups read the tables only and fall back to the caller's text.
 */
#include "logviewer/langue.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "logviewer/journal.h"
#include "logviewer/outils.h"
#include "logviewer/xml_scanner.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"

namespace logviewer {

namespace {

constexpr const char* kIntrouvable = "Unable to load file /Impossible de charger le fichier:";
constexpr const char* kIllisible = "Unable to load file / Impossible de charger le fichier:";
constexpr const char* kTitreErreur = "error/erreur";

// "Deutsch" gives "de", which is then the last component of the paths whose texts are loaded.
std::string CodeLangue(const TLangueLogViewer& l) {
  return plat::text::LowerCase(l.LangueCourante.substr(0, 2));
}

bool CommencePar(const std::string& texte, const std::string& debut) {
  return texte.compare(0, debut.size(), debut) == 0;
}

void Echec(const char* texte, const char* titre) {
  SignaleErreurLogViewer(plat::text::Format("%s %s", texte, FichierLangue().c_str()), titre,
                         plat::dialogs::MB_ICONEXCLAMATION, true);
}

}  // namespace

void TEtatLangue::VideChemin() {
  chemin.clear();
  profondeur = 0;
  finsComposants.clear();
  composantsVides.clear();
}

// Adds one level and records where each new component ends. From "langues" (end 7), opening
// "libelle" gives "langues.libelle" and the end 15.
void TEtatLangue::OuvreElement(const std::string& nom) {
  ++profondeur;
  if (!chemin.empty()) chemin += ".";
  std::size_t debut = chemin.size();
  chemin += nom;
  for (;;) {
    const std::size_t point = chemin.find('.', debut);
    const std::size_t fin = point == std::string::npos ? chemin.size() : point;
    // An empty component is noted by its position in finsComposants, before its end is pushed.
    if (fin == debut) composantsVides.push_back(finsComposants.size());
    finsComposants.push_back(fin);
    if (point == std::string::npos) break;
    debut = point + 1;
  }
}

// With "langues.libelle.id" at depth 3 the ends are 7, 15 and 18; two components are kept, so the
// path is cut at 15 to "langues.libelle".
void TEtatLangue::FermeElement() {
  // The path keeps its first depth - 1 components, stopping at an empty one.
  std::size_t garde = profondeur > 1 ? static_cast<std::size_t>(profondeur - 1) : 0;
  garde = std::min(garde, finsComposants.size());
  // The first empty component limits what is kept, even when the depth would allow more.
  if (!composantsVides.empty()) garde = std::min(garde, composantsVides.front());
  chemin.resize(garde == 0 ? 0 : finsComposants[garde - 1]);
  finsComposants.resize(garde);
  while (!composantsVides.empty() && composantsVides.back() >= garde) composantsVides.pop_back();
  --profondeur;
}

std::string FichierLangue() {
  namespace paths = plat::paths;
  const std::string programme = paths::ProgramFile();
  return paths::ExtractFilePath(programme) + "langue/" +
         paths::ChangeFileExt(paths::ExtractFileName(programme), ".xml");
}

// Expects the path of the element that holds the text. Paths that match no branch are ignored and
// still give true, so other elements in the file do no harm.
bool ImporteLibelles(TLangueLogViewer& l, const std::string& contenu) {
  TEtatLangue& e = l.EtatLangue;
  if (!CommencePar(e.chemin, "langues")) {
    e.indexLibelle = e.indexMessage = e.indexLangue = -1;
    return true;
  }
  const std::string code = CodeLangue(l);
  const std::string& c = e.chemin;
  auto identifiant = [&](int& index) {
    // INT32_MIN serves as the "not a number" mark, which also means that the subtraction below
    // cannot overflow.
    const int valeur = EntierOuDefaut(contenu, INT32_MIN);
    if (valeur == INT32_MIN) {
      // A following text must not land on the entry of the previous id.
      index = -1;
      SignaleErreurLogViewer("Identifiant invalide : " + contenu, "ImporteLibelles", 0, false);
      ++e.erreursContenu;
      return false;
    }
    // The file counts from 1 and the tables from 0: id 12 fills entry 11. An id of 0 gives -1,
    // which the range tests below reject.
    index = valeur - 1;
    return true;
  };
  if (c == "langues.libelle.id") {
    if (!identifiant(e.indexLibelle)) return false;
    // The highest index is recorded even when it lies beyond the table, where no text is stored.
    e.maxLibelle = std::max(e.maxLibelle, e.indexLibelle);
  } else if (c == "langues.message.id") {
    if (!identifiant(e.indexMessage)) return false;
    e.maxMessage = std::max(e.maxMessage, e.indexMessage);
  } else if (c == "langues.langue.id") {
    return identifiant(e.indexLangue);
  } else if (c == "langues.rec_msg.id") {
    return identifiant(e.indexMessageEnregistre);
  } else if (c == "langues.langue.nom" || c == "langues.langue.code") {
    if (e.indexLangue >= 0 && e.indexLangue < kNbLangues) {
      (c == "langues.langue.nom" ? l.NomsLangues : l.CodesLangues)[e.indexLangue] = contenu;
    }
  } else if (c == "langues.libelle." + code) {
    if (e.indexLibelle >= 0 && e.indexLibelle < kNbLibelles)
      l.LibellesLangue[e.indexLibelle] = contenu;
  } else if (c == "langues.message." + code) {
    if (e.indexMessage >= 0 && e.indexMessage < kNbMessages)
      l.MessagesLangue[e.indexMessage] = contenu;
  } else if (c == "langues.rec_msg.fr") {
    // Tested before the branch of the current language: with code "fr" this one takes the text and
    // MessagesEnregistres stays unfilled, which TraduitCode never needs because it returns early
    // for "Francais".
    if (e.indexMessageEnregistre >= 0 && e.indexMessageEnregistre < kNbMessagesEnregistres)
      l.MessagesEnregistresFr[e.indexMessageEnregistre] = contenu;
  } else if (c == "langues.rec_msg." + code) {
    if (e.indexMessageEnregistre >= 0 && e.indexMessageEnregistre < kNbMessagesEnregistres)
      l.MessagesEnregistres[e.indexMessageEnregistre] = contenu;
  }
  return true;
}

int ChargeMultilingue(TLangueLogViewer& l) {
  TEtatLangue& e = l.EtatLangue;
  e.maxLibelle = e.maxMessage = -1;
  e.erreursContenu = 0;
  const std::string chemin = FichierLangue();
  if (!plat::paths::FileExists(chemin)) {
    Echec(kIntrouvable, kTitreErreur);
    return 0;
  }
  TXmlScanner scanner;
  if (!scanner.LoadFromFile(chemin)) {
    Echec(kIllisible, "ChargeMultilingue");
    return 0;
  }
  // Every table as it was, to put back after a failed load.
  const TLangueLogViewer avant = l;
  e.VideChemin();
  e.indexLibelle = e.indexMessage = e.indexLangue = e.indexMessageEnregistre = -1;
  e.elementsLus = false;

  scanner.Normalise = true;
  scanner.OnStartTag = [&e](const std::string& nom) {
    e.OuvreElement(nom);
    e.elementsLus = true;
  };
  scanner.OnEndTag = [&e](const std::string&) { e.FermeElement(); };
  scanner.OnContent = [&l, &e](const std::string& contenu) {
    // An exception on one text is journalled and counted, and the load goes on; content errors
    // alone do not make it return 0.
    try {
      ImporteLibelles(l, contenu);
    } catch (const std::exception& ex) {
      SignaleErreurLogViewer(ex.what(), "XmlScannerLangueContent", 0, false);
      ++e.erreursContenu;
    }
  };
  const bool complet = scanner.Execute();
  if (!e.elementsLus || !complet) {
    // Nothing of a file that could not be read to its end is taken; the scan's own state
    // stays that of this load.
    TEtatLangue lecture = std::move(e);
    l = avant;
    e = std::move(lecture);
    // Read before the flag is cleared, since it chooses the title of the box below.
    const bool aucunElement = !e.elementsLus;
    e.elementsLus = false;
    if (!complet) SignaleErreurLogViewer(scanner.Erreur(), "ChargeMultilingue", 0, false);
    Echec(kIllisible, aucunElement ? kTitreErreur : "ChargeMultilingue");
    return 0;
  }
  return 1;
}

// Case and outer blanks are ignored in the comparison. Without a match the text comes back
// unchanged.
std::string TLangueLogViewer::TraduitCode(const std::string& texte, bool entier) const {
  if (LangueCourante == "Francais") return texte;
  const std::string cherche = plat::text::LowerCase(plat::text::Trim(texte));
  if (cherche.empty()) return texte;
  std::string resultat = texte;
  for (int i = 0; i < kNbMessagesEnregistres; ++i) {
    // An entry the file does not fill (or leaves untranslated) would match, or replace,
    // anything: only entries with both texts take part.
    if (MessagesEnregistres[i].empty()) continue;
    const std::string fr = plat::text::LowerCase(plat::text::Trim(MessagesEnregistresFr[i]));
    if (fr.empty()) continue;
    if (entier) {
      // The search goes on after a match, so with duplicate French texts the last entry wins; in
      // the prefix case below the first one does.
      if (fr == cherche) resultat = MessagesEnregistres[i];
    } else if (CommencePar(cherche, fr)) {
      // The remainder is taken from the trimmed, lower-cased text: with "porte" translated as
      // "Door", "Porte A" gives "Door a".
      return MessagesEnregistres[i] + cherche.substr(fr.size());
    }
  }
  return resultat;
}

std::string TLangueLogViewer::Libelle(int n, const std::string& defaut) const {
  if (n < 0 || n >= kNbLibelles || LibellesLangue[n].empty()) return defaut;
  return LibellesLangue[n];
}

std::string TLangueLogViewer::Message(int n, const std::string& defaut) const {
  if (n < 0 || n >= kNbMessages || MessagesLangue[n].empty()) return defaut;
  return MessagesLangue[n];
}

}  // namespace logviewer
