// The language file delivered with the history viewer: every text the program uses in the
// three languages, and the window in each of them.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <map>
#include <set>

#include "logviewer/aproposde.h"
#include "logviewer/langue.h"
#include "logviewer/xml_scanner.h"
#include "lv_fixture.h"
#include "suite/controls/qs_bouton.h"
#include "tests/support/source_tree.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;

namespace {

// Label and message numbers (table indexes) that the program uses.
constexpr int kLibelles[] = {0,  1,  2,  3,  4,  5,  6,  7,   8,   9,   12,  13,  14,  15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24,  25,  26,  27,  28,  29,  30, 31,
                             32, 33, 35, 36, 37, 38, 39, 40,  248, 249, 250, 251, 252, 273,
                             347};
// Zero-based like the label numbers above, while the ids in the file count from 1: message 4 here
// is the entry "message/5" there.
constexpr int kMessages[] = {3, 4, 6, 7, 17, 92};

// The file as its entries: "libelle/<id>/<lang>" -> text (code page 1252).
std::map<std::string, std::string> Entrees(const std::string& octets) {
  std::map<std::string, std::string> entrees;
  // Names of the tags open at this point, outermost first; the start and end callbacks keep it in
  // step with the scanner.
  std::vector<std::string> pile;
  std::string id;
  logviewer::TXmlScanner s;
  s.OnStartTag = [&](const std::string& n) { pile.push_back(n); };
  s.OnEndTag = [&](const std::string&) { pile.pop_back(); };
  s.OnContent = [&](const std::string& c) {
    // Depth 3 is root, entry, field, as in langues > libelle > fr. Text at another depth, such as
    // the blanks between entries, is dropped, and the test also keeps pile[1] and pile[2] within
    // range.
    if (pile.size() != 3) return;
    if (pile[2] == "id") {
      // Held until the next id, so an entry's id has to come before its texts; otherwise they
      // would be filed under the id of the entry before.
      id = c;
    } else {
      // For <libelle><id>13</id><fr>Fermer</fr></libelle> this stores "libelle/13/fr" -> "Fermer".
      // A key met twice keeps its last text.
      entrees[pile[1] + "/" + id + "/" + pile[2]] = c;
    }
  };
  s.LoadFromBuffer(octets);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
  // returns a value. After a failed read the caller gets the entries gathered so far.
  EXPECT_TRUE(s.Execute()) << s.Erreur();
  return entrees;
}

// Every text of the window (and of its about box) by the place it is shown in.
// etat: the one the window was given.
std::map<std::string, std::string> Textes(TFormRequeteur* f,
                                          const logviewer::TEtatLogViewer& etat) {
  using plat::text::FromQString;
  std::map<std::string, std::string> t;
  t["caption"] = f->Caption();
  // Unnamed labels are skipped: they would all share the empty key and overwrite one another.
  for (QLabel* l : f->findChildren<QLabel*>())
    if (!l->objectName().isEmpty()) t[FromQString(l->objectName())] = lvtest::Texte(l);
  for (TQSBouton* b : {f->BtnRaz, f->BtnApercu, f->BtnRecherche, f->BtnFermer})
    t[FromQString(b->objectName())] = b->Caption();
  for (QMenu* m : {f->MenuFichier, f->MenuLangues, f->MenuAide})
    t[FromQString(m->objectName())] = FromQString(m->title());
  for (QAction* a : {f->MenuFicQuitter, f->MenuAideVersion, f->MenuAideF1})
    t[FromQString(a->objectName())] = FromQString(a->text());
  // The key is the list's name and the position, e.g. "cbRechDate2", not the code behind the
  // entry. As the type lists are sorted by label, one position may hold different codes in two
  // languages.
  for (QComboBox* c : {f->cbRechDate, f->cbEventType, f->cbMatType})
    for (int i = 0; i < c->count(); ++i)
      t[FromQString(c->objectName()) + std::to_string(i)] = FromQString(c->itemText(i));
  for (int c = 1; c < 8; ++c)
    t["titre" + std::to_string(c)] = FromQString(f->GridResults->horizontalHeaderItem(c)->text());
  // The date labels of each date mode.
  const int mode = f->cbRechDate->currentIndex();
  // The date labels depend on the mode, so each mode is selected in turn on the live window and
  // the mode becomes part of the key. The second label is read in mode 2 alone.
  for (int m = 1; m <= 4; ++m) {
    f->cbRechDate->setCurrentIndex(m);
    t["LabelDate1@" + std::to_string(m)] = lvtest::Texte(f->LabelDate1);
    if (m == 2) t["LabelDate2@2"] = lvtest::Texte(f->LabelDate2);
  }
  // Puts back the mode found on entry, so that taking the texts does not alter the window under
  // test.
  f->cbRechDate->setCurrentIndex(mode);
  // Built anew on each call, so its texts are those of the language held in etat at that moment;
  // it is read without being shown and destroyed below.
  auto* apropos = plat::NewForm<logviewer::TFormAProposDe>(f, etat);
  t["apropos.caption"] = apropos->Caption();
  for (QLabel* l : {apropos->LabelForm, apropos->LabelLogiciel, apropos->LabelNoVersion,
                    apropos->LabelFileVersion, apropos->LabelOrganisation})
    t["apropos." + FromQString(l->objectName())] = lvtest::Texte(l);
  t["apropos.ButtonOk"] = apropos->ButtonOk->Caption();
  plat::DestroyForm(apropos);
  // Not from the language file: the empty list entries, the "?" menu, the version values;
  // the date labels are taken above in the modes that show them.
  for (const char* fixe : {"cbEventType0", "cbMatType0", "LabelInfoLogiciel", "LabelInfoNoVersion",
                           "LabelInfoFileVersion", "LabelInfoOrganisation", "LabelInfoNomInterne",
                           "LabelNomInterne", "MenuAide", "LabelDate1", "LabelDate2"})
    t.erase(fixe);
  return t;
}

}  // namespace

TEST(LogViewerLangueLivree, EveryTextInFrenchEnglishAndGerman) {
  const std::string octets =
      testing_support::ReadAll(testing_support::SourcePath(LV_LANGUE_LIVREE));
  ASSERT_FALSE(octets.empty());
  // Code page 1252, as declared: accented letters are single bytes.
  EXPECT_EQ(octets.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", 0), 0u);
  EXPECT_NE(octets.find("\xE9"), std::string::npos);
  // C3 A9 is the UTF-8 form of the same letter: finding it would mean that the file was saved in
  // UTF-8 despite its declaration.
  EXPECT_EQ(octets.find("\xC3\xA9"), std::string::npos);

  const std::map<std::string, std::string> e = Entrees(octets);
  for (const char* langue : {"fr", "en", "de"}) {
    // The + 1 goes from table index to file id: label 347 is looked up as "libelle/348/fr". A
    // missing entry and an empty one both fail; count is tested first because at() throws on a
    // missing key.
    for (int n : kLibelles)
      EXPECT_FALSE(e.count("libelle/" + std::to_string(n + 1) + "/" + langue) == 0 ||
                   e.at("libelle/" + std::to_string(n + 1) + "/" + langue).empty())
          << "label " << n << " " << langue;
    // Presence is enough here; that the messages are not empty is checked on the loaded tables in
    // the next test.
    for (int n : kMessages)
      EXPECT_FALSE(e.count("message/" + std::to_string(n + 1) + "/" + langue) == 0)
          << "message " << n << " " << langue;
  }
  EXPECT_EQ(e.at("langue/1/nom"), "Francais");
  EXPECT_EQ(e.at("langue/2/code"), "en");
  EXPECT_EQ(e.at("langue/3/nom"), "Deutsch");

  // The French texts of the window's design, byte for byte.
  const std::pair<int, const char*> francais[] = {
      {0, "Consultation des \xE9v\xE9nements"},
      {1, "Type \xE9v\xE9nement"},
      {2, "Libell\xE9 \xE9v\xE9nement"},
      {3, "Type mat\xE9riel"},
      {4, "Libell\xE9 mat\xE9riel"},
      {5, "Utilisateur"},
      {6, "Par date(s)"},
      {7, "du"},
      {8, "au"},
      {12, "Fermer"},
      {13, "Fichier"},
      {14, "Quitter"},
      {29, "RAZ"},
      {30, "Aper\xE7u"},
      {31, "Rechercher"},
      {248, "Version logicielle :"},
      {249, "A propos de..."},
      {250, "Description :"},
      {251, "Version logicielle :"},
      {252, "Organisation :"},
      {273, "Langue"},
      {347, "Aide"},
  };
  // A number absent from the file makes at() throw, which ends the test as a failure.
  for (const auto& [n, texte] : francais)
    EXPECT_EQ(e.at("libelle/" + std::to_string(n + 1) + "/fr"), texte) << n;
  // The window's design shows this message followed by " : " (and the count).
  EXPECT_EQ(e.at("message/5/fr"), "R\xE9sultat de la recherche");

  // Every recorded text has its two translations.
  int enregistres = 0;
  for (const auto& [cle, texte] : e) {
    // Keeps keys such as "rec_msg/1/fr". The prefix is tested first, so the key is long enough for
    // size() - 3 not to wrap around.
    if (cle.rfind("rec_msg/", 0) != 0 || cle.substr(cle.size() - 3) != "/fr") continue;
    ++enregistres;
    // Drops only the two language letters and keeps the slash: "rec_msg/1/fr" gives "rec_msg/1/",
    // ready for "en" or "de".
    const std::string base = cle.substr(0, cle.size() - 2);
    EXPECT_FALSE(e.at(base + "en").empty()) << texte;
    EXPECT_FALSE(e.at(base + "de").empty()) << texte;
  }
  // Without a minimum, the loop above would also pass on a file with no recorded text at all.
  EXPECT_GE(enregistres, 20);
  EXPECT_EQ(e.at("rec_msg/1/fr"), "Etat Cam\xE9ra");
}

TEST_F(LogViewerTest, DeliveredFileLoadsInEachLanguage) {
  LangueLivree();
  Fenetre();
  for (const char* langue : {"Francais", "English", "Deutsch"}) {
    // The language is chosen by its name, as in the file's "nom" field, not by its two-letter
    // code.
    etat.Langue.LangueCourante = langue;
    ASSERT_EQ(logviewer::ChargeMultilingue(etat.Langue), 1) << langue;
    EXPECT_EQ(etat.Langue.EtatLangue.erreursContenu, 0);
    for (int n : kLibelles) EXPECT_FALSE(etat.Langue.Libelle(n).empty()) << langue << " " << n;
    for (int n : kMessages) EXPECT_FALSE(etat.Langue.Message(n).empty()) << langue << " " << n;
  }
  // German is still loaded, being last in the loop. The literal is split because "e" is a
  // hexadecimal digit and would otherwise be taken into the \xDF escape.
  EXPECT_EQ(etat.Langue.Libelle(12),
            "Schlie\xDF"
            "en");
  // Translations of the recorded texts: event texts whole, details by their beginning.
  etat.Langue.LangueCourante = "English";
  // Setting the name alone is not enough: this call reloads the tables in English for the checks
  // below.
  logviewer::ChargeMultilingue(etat.Langue);
  // Only the wording is translated; the number at the end is carried over, here 3 and in the
  // preset text 4.
  EXPECT_EQ(etat.Langue.TraduitCode("Sens interdit porte 3", true), "Wrong way door 3");
  EXPECT_EQ(etat.Langue.TraduitCode("Demande mode r\xE9glage", true), "Settings requested");
  EXPECT_EQ(etat.Langue.TraduitCode("D\xE9placement au Preset 4", false), "Move to preset 4");
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, SwitchingLanguageChangesEveryTextOfTheWindow) {
  LangueLivree();
  Historique(lvtest::HistoriqueType());  // with invalid lines: the warning has its text
  TFormRequeteur* f = Fenetre();
  f->Show();
  const std::map<std::string, std::string> fr = Textes(f, etat);
  EXPECT_EQ(fr.at("caption"), "Consultation des \xE9v\xE9nements");
  EXPECT_EQ(fr.at("LabelWarning"), "4 ligne(s) invalide(s)");
  // No search has been run yet, hence the count of 0.
  EXPECT_EQ(fr.at("LabelNbOccurences"), "R\xE9sultat de la recherche : 0 ligne(s)");

  // German is taken before English, so English is reached from another translation and not
  // straight from French.
  f->MenuLang3->trigger();
  const std::map<std::string, std::string> de = Textes(f, etat);
  f->MenuLang2->trigger();
  const std::map<std::string, std::string> en = Textes(f, etat);
  // Equal sizes, together with at() finding each French place below, show that the three maps
  // cover the same places. These are ASSERTs because the loop relies on it.
  ASSERT_EQ(de.size(), fr.size());
  ASSERT_EQ(en.size(), fr.size());
  // Exempts the place from the English comparison only; the German title still has to differ.
  const std::set<std::string> memesEnAnglais = {"titre1"};  // "Date"
  for (const auto& [place, texte] : fr) {
    EXPECT_FALSE(texte.empty()) << place;
    EXPECT_NE(de.at(place), texte) << place;
    if (memesEnAnglais.count(place) == 0) {
      EXPECT_NE(en.at(place), texte) << place;
    }
  }
  EXPECT_EQ(en.at("caption"), "Event history");
  EXPECT_EQ(en.at("LabelWarning"), "4 invalid line(s)");
  EXPECT_EQ(de.at("BtnFermer"),
            "Schlie\xDF"
            "en");
  EXPECT_EQ(de.at("apropos.caption"),
            "\xDC"
            "ber...");

  // Back to French: the texts of the start.
  f->MenuLang1->trigger();
  // Compares places and texts alike, so a text left in English or German anywhere in the window
  // fails here.
  EXPECT_EQ(Textes(f, etat), fr);
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, TypeListsRestrictByTheChosenCodeWhateverTheirOrder) {
  LangueLivree();
  // The window starts in German from its settings; no language menu is used in this test.
  inst.WriteFile("kp9_logviewer.INI", "[Interface]\r\nLanguage=Deutsch\r\n");
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  // Sorted by their German labels the entries stand in another order than E, V, T and C, P.
  EXPECT_EQ(Elements(f->cbEventType),
            (std::vector<std::string>{"", "Anzeige", "Fernsteuerung", "Rekorder"}));
  EXPECT_EQ(Elements(f->cbMatType), (std::vector<std::string>{"",
                                                              "E/A-Ger\xE4"
                                                              "t",
                                                              "Kamera"}));
  ChoisitCode(f->cbEventType, "E");
  // Position 3 is "Rekorder", though E would come first in the order E, V, T: a filter working
  // from the position instead of the code would list the wrong labels.
  EXPECT_EQ(f->cbEventType->currentIndex(), 3);
  EXPECT_EQ(Elements(f->cbEventLibelle),
            (std::vector<std::string>{"", "Falsche Richtung T\xFCr 2", "Kamerazustand"}));
  ChoisitCode(f->cbEventType, "V");
  EXPECT_EQ(Elements(f->cbEventLibelle),
            (std::vector<std::string>{"", "Aufnahmebefehl", "Automatische Anmeldung",
                                      std::string(100, 'L')}));
  ChoisitCode(f->cbMatType, "C");
  EXPECT_EQ(Elements(f->cbMatLibelle), (std::vector<std::string>{"", "CAM 1", "CAM 2"}));
  ChoisitCode(f->cbMatType, "P");
  EXPECT_EQ(Elements(f->cbMatLibelle),
            (std::vector<std::string>{"", std::string(100, 'M'), "PERIPH 1"}));

  f->cbEventType->setCurrentIndex(0);
  ChoisitCode(f->cbEventType, "E");
  // Clears the material type left at P above, so that the event type is the only criterion of the
  // search.
  f->cbMatType->setCurrentIndex(0);
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 2);
  // Column first, then row, with results starting at row 1. The cell holds the code itself,
  // whereas the criteria list below shows the German label.
  EXPECT_EQ(f->Cellule(3, 1), "E");
  EXPECT_EQ(f->Cellule(3, 2), "E");
  ASSERT_EQ(f->ListBoxCriteres->count(), 1);
  EXPECT_EQ(plat::text::FromQString(f->ListBoxCriteres->item(0)->text()), "Ereignistyp\tRekorder");
}
