// Language file, language switching and the translation of the recorded event texts.
#include <QAction>
#include <QMenu>

#include "logviewer/langue.h"
#include "lv_fixture.h"
#include "platform/paths/paths.h"
#include "suite/controls/qs_bouton.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;
using lvtest::Texte;

TEST_F(LogViewerTest, SwitchingLanguageRewritesTextsAndTranslatesEvents) {
  // Written before the searches, which read it; the sample holds ten lines, some of them invalid
  // on purpose.
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->AppliqueLangue();
  EXPECT_EQ(f->Caption(), "Consultation des \xE9v\xE9nements");
  EXPECT_EQ(f->BtnRecherche->Caption(), "Rechercher");
  EXPECT_TRUE(f->MenuLang1->isChecked());
  f->Recherche();
  // Cellule takes the column, then the row; row 0 is the heading, so row 2 is the second history
  // line.
  EXPECT_EQ(f->Cellule(2, 2), "Etat Cam\xE9ra");  // French: as stored

  // Triggering the menu item is enough to reload the texts and rewrite the window;
  // AppliqueLangue() is not called again.
  f->MenuLang2->trigger();
  EXPECT_EQ(etat.Langue.LangueCourante, "English");
  EXPECT_TRUE(f->MenuLang2->isChecked());
  EXPECT_FALSE(f->MenuLang1->isChecked());
  EXPECT_EQ(f->Caption(), "Event history");
  EXPECT_EQ(Texte(f->LabelForm), "Event history");
  EXPECT_EQ(Texte(f->LabelTypeEvenement), "Event type");
  EXPECT_EQ(f->BtnRaz->Caption(), "Reset");
  EXPECT_EQ(f->BtnApercu->Caption(), "Preview");
  EXPECT_EQ(f->BtnFermer->Caption(), "Close");
  EXPECT_EQ(plat::text::FromQString(f->MenuFichier->title()), "File");
  EXPECT_EQ(plat::text::FromQString(f->MenuAideF1->text()), "Help");
  EXPECT_EQ(Elements(f->cbEventType),
            (std::vector<std::string>{"", "Remote control", "Settings", "Viewer"}));
  EXPECT_EQ(plat::text::FromQString(f->cbRechDate->itemText(2)), "Between two dates");

  // The headings and rows are checked after a new search, which fills the grid with the translated
  // events.
  f->Recherche();
  EXPECT_EQ(f->Cellule(1, 0), "Date");
  EXPECT_EQ(f->Cellule(7, 0), "Detail");
  EXPECT_EQ(f->Cellule(2, 1), "Automatic logon");  // whole text, case ignored
  EXPECT_EQ(f->Cellule(2, 2), "Camera state");
  // Field 7 translated by its beginning; the rest follows in lower case.
  EXPECT_EQ(f->Cellule(7, 2), "Connection perdue");
  // The event column asks for a whole recorded text. TranslationRules shows the same words
  // becoming "Wrong way door 2" under the rule that accepts a beginning.
  EXPECT_EQ(f->Cellule(2, 4), "Sens interdit porte 2");  // not a whole recorded text
  EXPECT_EQ(f->Cellule(7, 3), "Marche");                 // no recorded text begins it: unchanged
  // Of the ten lines, the one with the impossible date, the two with unknown codes and the empty
  // one are dropped, which leaves six.
  EXPECT_EQ(Texte(f->LabelNbOccurences), "Search result : 6 line(s)");

  // The event-label list offers the translated texts only.
  const std::vector<std::string> evenements = Elements(f->cbEventLibelle);
  EXPECT_NE(std::find(evenements.begin(), evenements.end(), "Camera state"), evenements.end());
  EXPECT_EQ(std::find(evenements.begin(), evenements.end(), "Etat Cam\xE9ra"), evenements.end());
  // The choice is made by the translated text while the file holds the French one, so the search
  // has to compare after translation to find its one line.
  Choisit(f->cbEventLibelle, "Camera state");
  f->Recherche();
  EXPECT_EQ(f->NbResultats(), 1);

  f->MenuLang3->trigger();
  EXPECT_EQ(f->BtnFermer->Caption(),
            "Schlie\xDF"
            "en");
  // Row 2 is the camera line again, whereas the last search gave a single row: the event label
  // chosen in English no longer narrows this one.
  f->Recherche();
  EXPECT_EQ(f->Cellule(2, 2), "Kamerazustand");
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, TranslationRules) {
  // Making the window loads the language file a first time; the language is then changed directly
  // in the state and the tables loaded again, without going through the menu.
  Fenetre();
  etat.Langue.LangueCourante = "English";
  logviewer::ChargeMultilingue(etat.Langue);
  const logviewer::TLangueLogViewer& l = etat.Langue;
  // With true the whole text must match, leaving aside outer spaces and case, accented letters
  // included: \xC9 is the capital of \xE9.
  EXPECT_EQ(l.TraduitCode("  ETAT cam\xC9ra ", true), "Camera state");
  // The added " 3" means that this is no longer a whole recorded text, so it comes back unchanged.
  EXPECT_EQ(l.TraduitCode("Etat Cam\xE9ra 3", true), "Etat Cam\xE9ra 3");
  EXPECT_EQ(l.TraduitCode("Sens interdit porte 2", false), "Wrong way door 2");
  // With false a recorded beginning is enough: "Connexion" is replaced and the remainder is put in
  // lower case, so "Perdue" becomes "perdue".
  EXPECT_EQ(l.TraduitCode("Connexion Perdue", false), "Connection perdue");
  // Entries the file leaves empty match nothing (they would begin every text).
  EXPECT_EQ(l.TraduitCode("Texte Libre", false), "Texte Libre");
  // A blank text is returned with its spaces, not trimmed to nothing.
  EXPECT_EQ(l.TraduitCode("   ", true), "   ");
  // The tables still hold the English texts here: the name of the current language alone turns
  // translation off.
  etat.Langue.LangueCourante = "Francais";
  EXPECT_EQ(l.TraduitCode("Etat Cam\xE9ra", true), "Etat Cam\xE9ra");
}

TEST_F(LogViewerTest, MissingLanguageFileKeepsDesignTexts) {
  std::remove(inst.Path("langue/kp9_logviewer.xml").c_str());
  // Queued before the window is made, because the language file is loaded, and the box shown,
  // during its creation.
  boites.Answer(plat::dialogs::IDOK);
  TFormRequeteur* f = Fenetre();
  ASSERT_EQ(boites.Shown().size(), 1u);
  // No space follows the slash in this text, unlike the one shown for a file that exists but
  // cannot be read; the comparison is exact.
  EXPECT_EQ(boites.Shown()[0].text, "Unable to load file /Impossible de charger le fichier: " +
                                        inst.Dir() + "langue/kp9_logviewer.xml");
  EXPECT_EQ(boites.Shown()[0].caption, "error/erreur");
  EXPECT_EQ(boites.Shown()[0].flags & plat::dialogs::MB_ICONMASK,
            plat::dialogs::MB_ICONEXCLAMATION);
  // With nothing loaded, applying the language must leave the design texts alone and not blank
  // them.
  f->AppliqueLangue();
  EXPECT_EQ(f->Caption(), "Consultation des \xE9v\xE9nements");
  EXPECT_EQ(Texte(f->LabelUtilisateur), "Utilisateur");
  EXPECT_EQ(f->BtnApercu->Caption(), "Aper\xE7u");
}

TEST_F(LogViewerTest, UnreadableLanguageFilesKeepThePreviousTexts) {
  TFormRequeteur* f = Fenetre();
  f->AppliqueLangue();
  // A declaration without any element, an empty file, and a file cut off inside an element. The
  // last one has a complete entry before the cut and is reported under another caption.
  struct Cas {
    const char* contenu;
    const char* texte;
    const char* titre;
  } cas[] = {
      {"<?xml version=\"1.0\"?>\r\n",
       "Unable to load file / Impossible de charger le fichier:", "error/erreur"},
      {"", "Unable to load file / Impossible de charger le fichier:", "error/erreur"},
      {"<langues><libelle><id>32</id><en>Search now</en></libelle><libelle>",
       "Unable to load file / Impossible de charger le fichier:", "ChargeMultilingue"},
  };
  for (const Cas& c : cas) {
    inst.WriteFile("langue/kp9_logviewer.xml", c.contenu);
    boites.Answer(plat::dialogs::IDOK);
    f->MenuLang2->trigger();
    ASSERT_FALSE(boites.Shown().empty());
    // The boxes of all the cases pile up in Shown(), so the last one is the box of this case.
    EXPECT_EQ(boites.Shown().back().text,
              std::string(c.texte) + " " + inst.Dir() + "langue/kp9_logviewer.xml");
    EXPECT_EQ(boites.Shown().back().caption, c.titre);
    // Nothing of the failed file is taken; the window keeps its texts.
    EXPECT_EQ(etat.Langue.Libelle(31), "Rechercher");
    EXPECT_EQ(f->BtnRecherche->Caption(), "Rechercher");
  }
}

TEST_F(LogViewerTest, LabelIdsOutsideTheTableAndBadIdsAreIgnored) {
  Fenetre();
  // Ids start at 1 and are stored one place lower: 400 goes to index 399, the last, and 1 to index
  // 0, while 401 and 0 fall outside. The entry with id "x" comes after id 1, to show whether its
  // text lands in a slot already filled.
  inst.WriteFile("langue/kp9_logviewer.xml",
                 "<langues>"
                 "<libelle><id>401</id><fr>hors table</fr></libelle>"
                 "<libelle><id>0</id><fr>index -1</fr></libelle>"
                 "<libelle><id>400</id><fr>dernier</fr></libelle>"
                 "<libelle><id>1</id><fr>premier</fr></libelle>"
                 "<libelle><id>x</id><fr>sans identifiant</fr></libelle>"
                 "<message><id>151</id><fr>hors table</fr></message>"
                 "<rec_msg><id>1</id><fr>Etat</fr><en>State</en></rec_msg>"
                 "</langues>");
  EXPECT_EQ(logviewer::ChargeMultilingue(etat.Langue), 1);
  EXPECT_EQ(etat.Langue.LibellesLangue[399], "dernier");
  EXPECT_EQ(etat.Langue.LibellesLangue[0], "premier");  // not overwritten by the bad id's text
  EXPECT_EQ(etat.Langue.MessagesEnregistresFr[0], "Etat");
  EXPECT_EQ(etat.Langue.MessagesEnregistres[0], "");  // French: the French table only
  EXPECT_EQ(etat.Langue.EtatLangue.maxLibelle, 400);  // the highest id met, stored or not
  // Only "x" counts as a content error; the numbers outside the tables are passed over without
  // being counted.
  EXPECT_EQ(etat.Langue.EtatLangue.erreursContenu, 1);
  EXPECT_TRUE(boites.Shown().empty());
  // The bad id went to the journal, not to a box.
  const std::string journal = inst.ReadFile("kp9_logviewer.log");
  EXPECT_NE(journal.find("Identifiant invalide : x"), std::string::npos);
}

// An end tag keeps the path's first depth - 1 components, however the element names hold
// dots: the second "fr" of an element named "libelle.x" is the entry's French text.
TEST_F(LogViewerTest, EndTagsCutThePathByItsComponents) {
  Fenetre();
  // The path joins names with dots, so the first "fr" is at langues.libelle.x.fr. Its end tag, at
  // depth 3, keeps two components, langues.libelle, and the second "fr" is then read as
  // langues.libelle.fr, under the id 3 left by the entry before.
  inst.WriteFile("langue/kp9_logviewer.xml",
                 "<langues><libelle><id>3</id></libelle>"
                 "<libelle.x><fr>premier</fr><fr>second</fr></libelle.x>"
                 "<libelle><id>4</id><fr>quatre</fr></libelle></langues>");
  EXPECT_EQ(logviewer::ChargeMultilingue(etat.Langue), 1);
  EXPECT_EQ(etat.Langue.LibellesLangue[2], "second");
  // The entry after the dotted one is still stored under its own id, so the odd name has not
  // shifted the path for what follows.
  EXPECT_EQ(etat.Langue.LibellesLangue[3], "quatre");
  // Once the root element is closed, depth and path must both be back to their starting values.
  EXPECT_EQ(etat.Langue.EtatLangue.profondeur, 0);
  EXPECT_EQ(etat.Langue.EtatLangue.chemin, "");
}
