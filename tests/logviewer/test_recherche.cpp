// Reading and filtering the history, the result grid and the filter lists.
#include <QDateEdit>
#include <QImage>
#include <QTableWidget>
#include <QTest>

#include "logviewer/historique.h"
#include "logviewer/outils.h"
#include "lv_fixture.h"
#include "settings/common/controls/qs_bouton.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;
using lvtest::Texte;

namespace {

std::vector<std::string> Colonne(const TFormRequeteur* f, int colonne) {
  std::vector<std::string> v;
  for (int r = 1; r <= f->NbResultats(); ++r) v.push_back(f->Cellule(colonne, r));
  return v;
}

}  // namespace

TEST(LogViewerOutils, ListEntriesAndFields) {
  const std::string e = logviewer::AjouteLigneListe("Cam\xE9ra", "C", "", "");
  ASSERT_EQ(e.size(), 160u);
  EXPECT_EQ(e.substr(0, 7), "Cam\xE9ra ");
  EXPECT_EQ(e.substr(100, 2), "C ");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 0), "Cam\xE9ra");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 1), "C");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 2), "");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 4), "");      // reported, empty
  EXPECT_EQ(logviewer::LitColonneTreeView("abc", 1), "");  // short entry: no overrun
  EXPECT_EQ(logviewer::LitColonneTreeView(logviewer::AjouteLigneListe("0", "", "", ""), 0), "****");

  EXPECT_EQ(logviewer::ExtraitChamp("a\tb\t", "\t", 2), "b");
  EXPECT_EQ(logviewer::ExtraitChamp("a\tb\t", "\t", 3), "");  // after the last TAB
  EXPECT_EQ(logviewer::ExtraitChamp("a\tb\t", "\t", 4), "");
  EXPECT_EQ(logviewer::EntierOuDefaut(" 42 ", 7), 42);
  EXPECT_EQ(logviewer::EntierOuDefaut("-16777201", 7), -16777201);
  EXPECT_EQ(logviewer::EntierOuDefaut("abc", 7), 7);
  EXPECT_EQ(logviewer::EntierOuDefaut("99999999999", 7), 7);
  EXPECT_EQ(logviewer::GaucheTexte("abcdef", 2), "ab");
  EXPECT_EQ(logviewer::DroiteTexte("abcdef", 2), "ef");
}

TEST(LogViewerOutils, FieldValidity) {
  struct Cas {
    int champ;
    const char* texte;
    bool invalide;
  } cas[] = {
      {1, "29/02/2024 10:00:00", false},
      {1, "31/02/2024 10:00:00", true},
      {1, "01/03/2024", false},
      {1, "", true},
      {1, "01/03/2024 25:00:00", true},
      {3, "E", false},
      {3, "T", false},
      {3, "X", true},
      {3, "e", true},
      {3, "", true},
      {5, "", false},
      {5, "C", false},
      {5, "P", false},
      {5, "Q", true},
      {5, "CP", true},
      {2, "", false},
      {7, "anything", false},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(logviewer::ChampInvalide(c.champ, c.texte), c.invalide) << c.champ << " " << c.texte;
  }
}

TEST_F(LogViewerTest, SearchWithoutFilterListsEveryValidLineWhole) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(f->Recherche(), 1);
  ASSERT_EQ(f->NbResultats(), 6);
  EXPECT_EQ(f->count, 3);  // bad date, bad event code, bad material code; empty line skipped
  EXPECT_EQ(Texte(f->LabelWarning), "3 ligne(s) invalide(s)");
  EXPECT_EQ(Texte(f->LabelNbOccurences), "R\xE9sultat de la recherche : 6 ligne(s)");

  // Row 0 is the title row; the cells hold the fields of their column.
  EXPECT_EQ(f->Cellule(1, 0), "Date");
  EXPECT_EQ(f->Cellule(7, 0), "D\xE9tail");
  EXPECT_EQ(f->Cellule(1, 2), "01/03/2024 09:15:10");
  EXPECT_EQ(f->Cellule(2, 2), "Etat Cam\xE9ra");
  EXPECT_EQ(f->Cellule(3, 2), "E");
  EXPECT_EQ(f->Cellule(4, 2), "");
  EXPECT_EQ(f->Cellule(5, 2), "C");
  EXPECT_EQ(f->Cellule(6, 2), "CAM 1");
  EXPECT_EQ(f->Cellule(7, 2), "Connexion perdue");
  // The grid widget shows the same.
  ASSERT_EQ(f->GridResults->rowCount(), 6);
  EXPECT_EQ(f->GridResults->item(1, 2)->text(), QString::fromUtf8("Etat Caméra"));
  EXPECT_EQ(f->GridResults->horizontalHeaderItem(2)->text(), QString::fromUtf8("Evénement"));
  EXPECT_EQ(f->GridResults->currentRow(), 5);  // last row selected
  // The long line is read and shown whole.
  EXPECT_EQ(f->Cellule(2, 6), std::string(100, 'L'));
  EXPECT_EQ(f->Cellule(7, 6), std::string(99, 'D') + "Z");
  EXPECT_TRUE(f->BtnApercu->Enabled());
  EXPECT_TRUE(f->ListBoxCriteres->count() == 0);
}

TEST_F(LogViewerTest, LongLinesOfAnyLengthAreReadWhole) {
  // Longer than any fixed line buffer: the reader takes each line whole.
  const std::string detail(5000, 'x');
  Historique("01/03/2024 08:00:00\tA\tV\tu\t\t\t" + detail + "\t\n" +
             "01/03/2024 08:00:01\tB\tV\tu\t\t\tcourt\t");  // last line without a line end
  TFormRequeteur* f = Fenetre();
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 2);
  EXPECT_EQ(f->Cellule(7, 1), detail);
  EXPECT_EQ(f->Cellule(7, 2), "court");
  EXPECT_EQ(f->count, 0);
}

TEST_F(LogViewerTest, DateModesCompareWholeDays) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  struct Cas {
    int mode;
    QDate d1, d2;
    std::vector<std::string> jours;  // the dates (first 10 characters) kept
    std::string critere;
  } cas[] = {
      {1, {2024, 3, 2}, {2024, 3, 2}, {"02/03/2024"}, "Date\t02/03/2024"},
      {2,
       {2024, 3, 1},
       {2024, 3, 1},
       {"01/03/2024", "01/03/2024"},
       "Date\tdu 01/03/2024 au 01/03/2024"},
      {2, {2024, 3, 2}, {2024, 3, 4}, {"02/03/2024", "03/03/2024", "04/03/2024"}, ""},
      {3, {2024, 3, 4}, {2024, 1, 1}, {"04/03/2024", "06/03/2024"}, "Date\tA partir du 04/03/2024"},
      {4,
       {2024, 3, 3},
       {2024, 1, 1},
       {"01/03/2024", "01/03/2024", "02/03/2024", "03/03/2024"},
       "Date\tJusqu'au 03/03/2024"},
      {0,
       {2030, 1, 1},
       {2020, 1, 1},
       {"01/03/2024", "01/03/2024", "02/03/2024", "03/03/2024", "04/03/2024", "06/03/2024"},
       ""},
  };
  for (const Cas& c : cas) {
    f->cbRechDate->setCurrentIndex(c.mode);
    EXPECT_EQ(f->DateTimePicker1->isHidden(), c.mode == 0);
    EXPECT_EQ(f->DateTimePicker2->isHidden(), c.mode != 2);
    f->DateTimePicker1->setDate(c.d1);
    f->DateTimePicker2->setDate(c.d2);
    EXPECT_EQ(f->Recherche(), 1);
    std::vector<std::string> jours;
    for (const std::string& d : Colonne(f, 1)) jours.push_back(d.substr(0, 10));
    EXPECT_EQ(jours, c.jours) << "mode " << c.mode;
    if (!c.critere.empty()) {
      ASSERT_EQ(f->ListBoxCriteres->count(), 1);
      EXPECT_EQ(plat::text::FromQString(f->ListBoxCriteres->item(0)->text()), c.critere);
    }
  }
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, FirstDateAfterSecondIsRefused) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 6);
  f->cbRechDate->setCurrentIndex(2);
  f->DateTimePicker1->setDate(QDate(2024, 3, 5));
  f->DateTimePicker2->setDate(QDate(2024, 3, 4));
  boites.Answer(plat::dialogs::IDOK);
  EXPECT_EQ(f->Recherche(), 0);
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text,
            "La date de d\xE9"
            "but est post\xE9rieure \xE0 la date de fin");
  EXPECT_EQ(boites.Shown()[0].caption, "Erreur");
  EXPECT_FALSE(f->BtnApercu->Enabled());
  EXPECT_EQ(f->NbResultats(), 6);  // the search did not run
}

TEST_F(LogViewerTest, FiltersAreExactAndCaseSensitive) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();

  Choisit(f->cbUtilisateur, "Martin");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 2), std::vector<std::string>{"Logon Automatique"});
  Choisit(f->cbUtilisateur, "martin");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 2), std::vector<std::string>{"Commande d'enregistrement"});
  f->cbUtilisateur->setCurrentIndex(0);

  ChoisitCode(f->cbEventType, "E");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 3), (std::vector<std::string>{"E", "E"}));
  ASSERT_GE(f->ListBoxCriteres->count(), 1);
  EXPECT_EQ(plat::text::FromQString(f->ListBoxCriteres->item(0)->text()),
            "Type \xE9v\xE9nement\tR\xE9glages");
  f->cbEventType->setCurrentIndex(0);

  ChoisitCode(f->cbMatType, "C");
  Choisit(f->cbMatLibelle, "CAM 1");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 1),
            (std::vector<std::string>{"01/03/2024 09:15:10", "03/03/2024 23:59:59"}));
  std::vector<std::string> criteres;
  for (int i = 0; i < f->ListBoxCriteres->count(); ++i)
    criteres.push_back(plat::text::FromQString(f->ListBoxCriteres->item(i)->text()));
  EXPECT_EQ(criteres,
            (std::vector<std::string>{"Type mat\xE9riel\tCam\xE9ra", "Mat\xE9riel\tCAM 1"}));

  f->BtnRazClick();
  EXPECT_EQ(f->NbResultats(), 0);
  EXPECT_FALSE(f->BtnApercu->Enabled());
  Choisit(f->cbEventLibelle,
          "Sortie activ\xE9"
          "e");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 6), std::vector<std::string>{"PERIPH 1"});
}

TEST_F(LogViewerTest, NothingFoundLeavesPreviewDisabled) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->cbRechDate->setCurrentIndex(1);
  f->DateTimePicker1->setDate(QDate(2023, 1, 1));
  f->Recherche();
  EXPECT_EQ(f->NbResultats(), 0);
  EXPECT_EQ(Texte(f->LabelNbOccurences), "R\xE9sultat de la recherche : 0 ligne(s)");
  EXPECT_FALSE(f->BtnApercu->Enabled());
}

TEST_F(LogViewerTest, EnterRunsTheSearchAndEscapeKeepsTheWindow) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Show();
  QTest::keyClick(f, Qt::Key_Return);
  EXPECT_EQ(f->NbResultats(), 6);
  QTest::keyClick(f, Qt::Key_Escape);
  EXPECT_TRUE(f->isVisible());
}

TEST_F(LogViewerTest, ListsHoldSortedDistinctTextsOfValidLines) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(Elements(f->cbUtilisateur),
            (std::vector<std::string>{"", "Dupont", "Martin", "martin", std::string(100, 'U')}));
  EXPECT_EQ(Elements(f->cbMatLibelle),
            (std::vector<std::string>{"", "CAM 1", "CAM 2", std::string(100, 'M'), "PERIPH 1"}));
  EXPECT_EQ(f->cbEventLibelle->count(), 7);
  EXPECT_EQ(f->count, 4);  // the empty line counts as invalid here
  EXPECT_EQ(Texte(f->LabelWarning), "4 ligne(s) invalide(s)");

  // The type lists: an empty entry, then the types sorted by their labels.
  EXPECT_EQ(Elements(f->cbEventType), (std::vector<std::string>{"", "R\xE9glages",
                                                                "T\xE9l\xE9"
                                                                "commande",
                                                                "Visualisation"}));

  // Choosing a type restricts the label list to the lines of that code (by the entry's code,
  // whatever place the sort gave it).
  ChoisitCode(f->cbEventType, "E");
  EXPECT_EQ(Elements(f->cbEventLibelle),
            (std::vector<std::string>{"", "Etat Cam\xE9ra", "Sens interdit porte 2"}));
  ChoisitCode(f->cbEventType, "T");
  EXPECT_EQ(Elements(f->cbEventLibelle), (std::vector<std::string>{"",
                                                                   "Sortie activ\xE9"
                                                                   "e"}));
  ChoisitCode(f->cbMatType, "P");
  EXPECT_EQ(Elements(f->cbMatLibelle),
            (std::vector<std::string>{"", std::string(100, 'M'), "PERIPH 1"}));
}

TEST_F(LogViewerTest, MissingHistoryGivesEmptyListsWithoutMessage) {
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(f->Recherche(), 0);
  EXPECT_EQ(f->NbResultats(), 0);
  EXPECT_EQ(Elements(f->cbUtilisateur), std::vector<std::string>{""});
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, AZeroFieldEndsTheRow) {
  Historique("01/03/2024 08:00:00\tA\tV\t0\tC\tCAM\tx\t\r\n");
  TFormRequeteur* f = Fenetre();
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 1);
  EXPECT_EQ(f->Cellule(3, 1), "V");
  EXPECT_EQ(f->Cellule(4, 1), "");
  EXPECT_EQ(f->Cellule(6, 1), "");
}

TEST_F(LogViewerTest, MainWindowScreenshot) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Show();
  f->Recherche();
  QApplication::processEvents();
  const QImage image = f->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 960);
  image.save("/tmp/kp9_logviewer_main.png");
  // The button panel carries the look's banner colour (4019795 = RGB 83, 86, 61).
  const QColor bandeau = image.pixelColor(f->PanelBoutons->mapTo(f, QPoint(400, 5)));
  EXPECT_EQ(bandeau, QColor(83, 86, 61));
}
