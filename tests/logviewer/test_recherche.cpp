// Reading and filtering the history, the result grid and the filter lists.
#include <QDateEdit>
#include <QImage>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>

#include "logviewer/historique.h"
#include "logviewer/outils.h"
#include "lv_fixture.h"
#include "suite/controls/qs_bouton.h"
#include "tests/support/source_tree.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;
using lvtest::Texte;

namespace {

// Rows are read from 1 up to and including NbResultats(), because row 0 holds the titles. The
// values come back in display order, so a test can compare a whole column at once.
std::vector<std::string> Colonne(const TFormRequeteur* f, int colonne) {
  std::vector<std::string> v;
  for (int r = 1; r <= f->NbResultats(); ++r) v.push_back(f->Cellule(colonne, r));
  return v;
}

}  // namespace

TEST(LogViewerOutils, ListEntriesAndFields) {
  // Each text is padded with spaces to a fixed offset: the first field starts at 0 and the second
  // at 100, whatever the length of the label.
  const std::string e = logviewer::AjouteLigneListe("Cam\xE9ra", "C", "", "");
  // The size is asserted first because substr() throws when its start lies beyond the end of the
  // string.
  ASSERT_EQ(e.size(), 160u);
  EXPECT_EQ(e.substr(0, 7), "Cam\xE9ra ");
  EXPECT_EQ(e.substr(100, 2), "C ");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 0), "Cam\xE9ra");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 1), "C");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 2), "");
  EXPECT_EQ(logviewer::LitColonneTreeView(e, 4), "");      // reported, empty
  EXPECT_EQ(logviewer::LitColonneTreeView("abc", 1), "");  // short entry: no overrun
  // A label that is exactly "0" reads back as "****" instead of its own text.
  EXPECT_EQ(logviewer::LitColonneTreeView(logviewer::AjouteLigneListe("0", "", "", ""), 0), "****");

  // Fields are counted from 1 here, whereas LitColonneTreeView counts its columns from 0. In
  // "a\tb\t" field 1 is "a" and field 2 is "b"; asking for more gives an empty text, not an error.
  EXPECT_EQ(logviewer::ExtraitChamp("a\tb\t", "\t", 2), "b");
  EXPECT_EQ(logviewer::ExtraitChamp("a\tb\t", "\t", 3), "");  // after the last TAB
  EXPECT_EQ(logviewer::ExtraitChamp("a\tb\t", "\t", 4), "");
  // Blanks around the number are accepted. The default comes back when the text is not a number
  // or, like 99999999999 below, does not fit a 32-bit int.
  EXPECT_EQ(logviewer::EntierOuDefaut(" 42 ", 7), 42);
  EXPECT_EQ(logviewer::EntierOuDefaut("-16777201", 7), -16777201);
  EXPECT_EQ(logviewer::EntierOuDefaut("abc", 7), 7);
  EXPECT_EQ(logviewer::EntierOuDefaut("99999999999", 7), 7);
  EXPECT_EQ(logviewer::GaucheTexte("abcdef", 2), "ab");
  EXPECT_EQ(logviewer::DroiteTexte("abcdef", 2), "ef");
}

TEST(LogViewerOutils, FieldValidity) {
  // The field numbers are the 1-based positions in a history line. Field 1 must be a real calendar
  // date, with the time optional: 29/02/2024 passes, 31/02/2024 does not. Field 3 takes a single
  // upper-case code and may not be empty, while field 5 may be empty, C or P. The samples for
  // fields 2 and 7 show free text being accepted.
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
    // The field number and the text are added to the message, since the rows of the table share
    // this one check.
    EXPECT_EQ(logviewer::ChampInvalide(c.champ, c.texte), c.invalide) << c.champ << " " << c.texte;
  }
}

TEST_F(LogViewerTest, SearchWithoutFilterListsEveryValidLineWhole) {
  // The history has to be on disk before Fenetre(), because the filter lists are already filled
  // from it when the window comes back.
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(f->Recherche(), 1);
  ASSERT_EQ(f->NbResultats(), 6);
  // Opening the window has already counted 4 invalid lines in this same member, the empty one
  // included. The search starts the count again, so it ends at 3 and not at 7.
  EXPECT_EQ(f->count, 3);  // bad date, bad event code, bad material code; empty line skipped
  EXPECT_EQ(Texte(f->LabelWarning), "3 ligne(s) invalide(s)");
  EXPECT_EQ(Texte(f->LabelNbOccurences), "R\xE9sultat de la recherche : 6 ligne(s)");

  // Row 0 is the title row; the cells hold the fields of their column.
  EXPECT_EQ(f->Cellule(1, 0), "Date");
  // The titles are compared as Windows-1252 bytes, where \xE9 is the accented e; the widget checks
  // further down compare Unicode text instead.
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
  // Cellule takes (column, row) and counts the title row; item() takes (row, column) and does not,
  // as the widget keeps its titles in a header. Cellule(2, 2) is therefore item(1, 2).
  EXPECT_EQ(f->GridResults->item(1, 2)->text(), QString::fromUtf8("Etat Caméra"));
  EXPECT_EQ(f->GridResults->horizontalHeaderItem(2)->text(), QString::fromUtf8("Evénement"));
  // Index 5 in the widget is row 6 for Cellule, that is, the last of the six results.
  EXPECT_EQ(f->GridResults->currentRow(), 5);  // last row selected
  // The long line is read and shown whole.
  EXPECT_EQ(f->Cellule(2, 6), std::string(100, 'L'));
  // The closing Z differs from the letters before it, so a text cut by even one character would
  // fail here.
  EXPECT_EQ(f->Cellule(7, 6), std::string(99, 'D') + "Z");
  EXPECT_TRUE(f->BtnApercu->Enabled());
  // No filter was chosen, so the list of criteria stays empty.
  EXPECT_TRUE(f->ListBoxCriteres->count() == 0);
}

TEST_F(LogViewerTest, LongLinesOfAnyLengthAreReadWhole) {
  // Longer than any fixed line buffer: the reader takes each line whole.
  const std::string detail(5000, 'x');
  // The three tabs after "u" close the user field and leave fields 5 and 6 empty, which puts the
  // long text in field 7.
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
  // An empty critere means that the criterion text is not compared for that row. Modes 3, 4 and 0
  // are given a second date earlier than the first, to show that the second picker has no effect
  // there.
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
    // isHidden() reads the widget's own flag, so it gives a useful answer although this test never
    // calls Show(). The first picker is hidden in mode 0 and the second is shown in mode 2 alone.
    EXPECT_EQ(f->DateTimePicker1->isHidden(), c.mode == 0);
    EXPECT_EQ(f->DateTimePicker2->isHidden(), c.mode != 2);
    f->DateTimePicker1->setDate(c.d1);
    f->DateTimePicker2->setDate(c.d2);
    EXPECT_EQ(f->Recherche(), 1);
    std::vector<std::string> jours;
    // The first 10 characters are the dd/mm/yyyy part. Dropping the time lets the table list days,
    // and a day with two events appears twice.
    for (const std::string& d : Colonne(f, 1)) jours.push_back(d.substr(0, 10));
    EXPECT_EQ(jours, c.jours) << "mode " << c.mode;
    if (!c.critere.empty()) {
      // This must be an assertion: with an empty list, item(0) would be null and the next line
      // would dereference it.
      ASSERT_EQ(f->ListBoxCriteres->count(), 1);
      EXPECT_EQ(plat::text::FromQString(f->ListBoxCriteres->item(0)->text()), c.critere);
    }
  }
  // Modes 3, 4 and 0 ran with the first date after the second, and no message box appeared. The
  // order of the dates matters in the range mode.
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, FirstDateAfterSecondIsRefused) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  // A first search fills the grid, so that the end of the test can tell a refused search from one
  // that found nothing.
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 6);
  f->cbRechDate->setCurrentIndex(2);
  f->DateTimePicker1->setDate(QDate(2024, 3, 5));
  f->DateTimePicker2->setDate(QDate(2024, 3, 4));
  // The answer is prepared before the search, because the message box opens during the call to
  // Recherche().
  boites.Answer(plat::dialogs::IDOK);
  EXPECT_EQ(f->Recherche(), 0);
  ASSERT_EQ(boites.Shown().size(), 1u);
  // The literal is split after \xE9 because a hexadecimal escape takes in as many hex digits as
  // follow, and the "b" of "but" is one of them.
  EXPECT_EQ(boites.Shown()[0].text,
            "La date de d\xE9"
            "but est post\xE9rieure \xE0 la date de fin");
  EXPECT_EQ(boites.Shown()[0].caption, "Erreur");
  // The preview is disabled although the six earlier rows are still in the grid.
  EXPECT_FALSE(f->BtnApercu->Enabled());
  EXPECT_EQ(f->NbResultats(), 6);  // the search did not run
}

TEST_F(LogViewerTest, FiltersAreExactAndCaseSensitive) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();

  // "Martin" and "martin" are two users here, and each filter must return its own line and not the
  // other's.
  Choisit(f->cbUtilisateur, "Martin");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 2), std::vector<std::string>{"Logon Automatique"});
  Choisit(f->cbUtilisateur, "martin");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 2), std::vector<std::string>{"Commande d'enregistrement"});
  // Entry 0 is the empty one and takes the filter off. Without this the user filter would still
  // apply to the next search, since filters add up.
  f->cbUtilisateur->setCurrentIndex(0);

  // The type is chosen by its code, not by its label or position, because the list is sorted by
  // label.
  ChoisitCode(f->cbEventType, "E");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 3), (std::vector<std::string>{"E", "E"}));
  ASSERT_GE(f->ListBoxCriteres->count(), 1);
  // The criterion shows the label of the type, not the code E used for the search.
  EXPECT_EQ(plat::text::FromQString(f->ListBoxCriteres->item(0)->text()),
            "Type \xE9v\xE9nement\tR\xE9glages");
  f->cbEventType->setCurrentIndex(0);

  // The type and the label of the equipment are both set, and a line has to match both to be kept.
  ChoisitCode(f->cbMatType, "C");
  Choisit(f->cbMatLibelle, "CAM 1");
  f->Recherche();
  EXPECT_EQ(Colonne(f, 1),
            (std::vector<std::string>{"01/03/2024 09:15:10", "03/03/2024 23:59:59"}));
  // The two criteria are compared as a whole list, so a leftover from the user or event searches
  // above would fail the test.
  std::vector<std::string> criteres;
  for (int i = 0; i < f->ListBoxCriteres->count(); ++i)
    criteres.push_back(plat::text::FromQString(f->ListBoxCriteres->item(i)->text()));
  EXPECT_EQ(criteres,
            (std::vector<std::string>{"Type mat\xE9riel\tCam\xE9ra", "Mat\xE9riel\tCAM 1"}));

  // The reset empties the grid and also clears the filters: the next search finds a PERIPH 1 line,
  // which the earlier "CAM 1" filter would have excluded.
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
  // Mode 1 keeps a single day, and the day chosen here lies more than a year before the events.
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
  // The key is sent to the window itself and no button is clicked, so the six rows come from the
  // window's handling of Enter.
  QTest::keyClick(f, Qt::Key_Return);
  EXPECT_EQ(f->NbResultats(), 6);
  QTest::keyClick(f, Qt::Key_Escape);
  EXPECT_TRUE(f->isVisible());
}

TEST_F(LogViewerTest, ListsHoldSortedDistinctTextsOfValidLines) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  // No search has run yet: these entries come from opening the window. Distinct means different in
  // case too, so both spellings of Martin are kept.
  EXPECT_EQ(Elements(f->cbUtilisateur),
            (std::vector<std::string>{"", "Dupont", "Martin", "martin", std::string(100, 'U')}));
  EXPECT_EQ(Elements(f->cbMatLibelle),
            (std::vector<std::string>{"", "CAM 1", "CAM 2", std::string(100, 'M'), "PERIPH 1"}));
  // The empty entry plus six different labels, one for each of the six valid lines.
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
  // Moving from E to T rebuilds the list; the two labels of type E must be gone.
  ChoisitCode(f->cbEventType, "T");
  EXPECT_EQ(Elements(f->cbEventLibelle), (std::vector<std::string>{"",
                                                                   "Sortie activ\xE9"
                                                                   "e"}));
  ChoisitCode(f->cbMatType, "P");
  // The event type is still T, which leaves a single valid line, yet two materials are listed. The
  // material list is narrowed by the material type and not by the event type.
  EXPECT_EQ(Elements(f->cbMatLibelle),
            (std::vector<std::string>{"", std::string(100, 'M'), "PERIPH 1"}));
}

// A line may end with CR LF, LF or a CR alone: each ends one event, none joins the next.
TEST_F(LogViewerTest, EveryLineEndEndsOneLine) {
  // The writer's lines without their CR LF.
  auto sans = [](const std::string& ligne) { return ligne.substr(0, ligne.size() - 2); };
  // The four events use the three kinds of line end, and the file finishes on a CR alone, which
  // must not add a fifth event.
  Historique(sans(lvtest::Ligne("01/03/2024 08:00:00", "Un", "V", "Alain")) + "\r" +
             sans(lvtest::Ligne("01/03/2024 09:00:00", "Deux", "V", "Bruno")) + "\n" +
             sans(lvtest::Ligne("01/03/2024 10:00:00", "Trois", "V", "Chris")) + "\r\n" +
             sans(lvtest::Ligne("01/03/2024 11:00:00", "Quatre", "V", "Denis")) + "\r");
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(Elements(f->cbUtilisateur),
            (std::vector<std::string>{"", "Alain", "Bruno", "Chris", "Denis"}));
  f->Recherche();
  EXPECT_EQ(Colonne(f, 2), (std::vector<std::string>{"Un", "Deux", "Trois", "Quatre"}));
  EXPECT_EQ(Colonne(f, 7), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(f->count, 0);

  std::vector<std::string> lignes;
  inst.WriteFile("lignes.txt", "a\rb\r\nc\nd\r\r\ne");
  ASSERT_TRUE(logviewer::LitLignesHistorique(inst.Path("lignes.txt"), lignes));
  // After "d" the first CR ends that line, and the CR LF behind it ends an empty one, hence the ""
  // before "e". The last line counts although nothing ends it.
  EXPECT_EQ(lignes, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
}

// The lists a user reads put an accented initial with its letter: "\xC9tat" with "Etat",
// before "Porte".
TEST_F(LogViewerTest, ListsSortAccentedTextsWithTheirBaseLetter) {
  // The lines are written out of alphabetical order, so the lists can be right only if they are
  // sorted. "\xC9" is kept apart from "CRAN" because C is a hex digit and would be taken into the
  // escape.
  Historique(lvtest::Ligne("01/03/2024 08:00:00", "Porte ouverte", "V", "Paul", "C", "PORTAIL") +
             lvtest::Ligne("01/03/2024 08:00:01", "\xC9tat cam\xE9ra", "E", "\xC9mile", "C",
                           "\xC9"
                           "CRAN 2") +
             lvtest::Ligne("01/03/2024 08:00:02", "Etat cam\xE9ra", "E", "eric", "C", "ECRAN 1") +
             lvtest::Ligne("01/03/2024 08:00:03", "Alarme", "V", "Zo\xE9", "C", "CAM 1"));
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(Elements(f->cbEventLibelle),
            (std::vector<std::string>{"", "Alarme", "Etat cam\xE9ra", "\xC9tat cam\xE9ra",
                                      "Porte ouverte"}));
  // Case and accents do not decide the main order: \xC9mile comes before eric because m comes
  // before r. Sorting by byte value would give Paul, Zo\xE9, eric, \xC9mile.
  EXPECT_EQ(Elements(f->cbUtilisateur),
            (std::vector<std::string>{"", "\xC9mile", "eric", "Paul", "Zo\xE9"}));
  EXPECT_EQ(Elements(f->cbMatLibelle), (std::vector<std::string>{"", "CAM 1", "ECRAN 1",
                                                                 "\xC9"
                                                                 "CRAN 2",
                                                                 "PORTAIL"}));
}

TEST_F(LogViewerTest, MissingHistoryGivesEmptyListsWithoutMessage) {
  TFormRequeteur* f = Fenetre();
  // The result is 0, as for a refused date range, but here no message box goes with it.
  EXPECT_EQ(f->Recherche(), 0);
  EXPECT_EQ(f->NbResultats(), 0);
  // The empty entry is present even without a history, so "no filter" can still be chosen.
  EXPECT_EQ(Elements(f->cbUtilisateur), std::vector<std::string>{""});
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, AZeroFieldEndsTheRow) {
  // The user field is a lone "0". The date, label and type before it are shown, while the user and
  // the material CAM after it stay blank; the line still counts as a result.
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
  // Pending layout and paint events are handled first, so that the grabbed image shows the
  // finished window.
  QApplication::processEvents();
  const QImage image = f->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 960);
  image.save("/tmp/kp9_logviewer_main.png");
  // The button panel carries the look's banner colour (4019795 = RGB 83, 86, 61).
  const QColor bandeau = image.pixelColor(f->PanelBoutons->mapTo(f, QPoint(400, 5)));
  // The colour number holds red in its lowest byte: 61 * 65536 + 86 * 256 + 83 = 4019795. The
  // sampled point is given relative to the panel and mapped to the window, because the image
  // covers the whole window.
  EXPECT_EQ(bandeau, QColor(83, 86, 61));
}

// ------------------------------------------------------------------------------------------
// Generated histories

TEST_F(LogViewerTest, GeneratedDateModesAtDayBoundaries) {
  // The first and last second of each day around a leap day and a year end.
  const char* jours[] = {"31/12/2023", "01/01/2024", "28/02/2024", "29/02/2024", "01/03/2024"};
  std::string h;
  // Two lines are written for each day, so line i belongs to day i / 2, and an even i is midnight
  // while an odd i is the last second. The expected indexes below rely on this order.
  for (const char* j : jours) {
    h += lvtest::Ligne(std::string(j) + " 00:00:00", "Debut", "V");
    h += lvtest::Ligne(std::string(j) + " 23:59:59", "Fin", "V");
  }
  Historique(h);
  TFormRequeteur* f = Fenetre();
  struct Cas {
    int mode;
    QDate d1, d2;
    int premier, dernier;  // indexes (0..9) of the first and last line kept; -1 = none
  } cas[] = {
      {0, {2000, 1, 1}, {2000, 1, 1}, 0, 9},    {1, {2024, 2, 29}, {2000, 1, 1}, 6, 7},
      {1, {2024, 1, 1}, {2000, 1, 1}, 2, 3},    {1, {2024, 2, 27}, {2000, 1, 1}, -1, -1},
      {2, {2024, 1, 1}, {2024, 1, 1}, 2, 3},  // d1 = d2: that day, whole
      {2, {2023, 12, 31}, {2024, 2, 28}, 0, 5}, {2, {2024, 2, 29}, {2024, 3, 1}, 6, 9},
      {3, {2024, 2, 29}, {2000, 1, 1}, 6, 9},  // from: the day of the picker included
      {3, {2024, 1, 1}, {2000, 1, 1}, 2, 9},    {3, {2024, 3, 2}, {2000, 1, 1}, -1, -1},
      {4, {2024, 1, 1}, {2000, 1, 1}, 0, 3},  // up to: the day of the picker included
      {4, {2023, 12, 31}, {2000, 1, 1}, 0, 1},  {4, {2023, 12, 30}, {2000, 1, 1}, -1, -1},
  };
  for (const Cas& c : cas) {
    f->cbRechDate->setCurrentIndex(c.mode);
    f->DateTimePicker1->setDate(c.d1);
    f->DateTimePicker2->setDate(c.d2);
    // The search returns 1 even when no line matches; the return value tells that it ran, not that
    // it found something.
    ASSERT_EQ(f->Recherche(), 1);
    std::vector<std::string> attendues;
    // With premier at -1 the condition fails at once and nothing is expected, which covers the
    // rows with no match.
    for (int i = c.premier; i >= 0 && i <= c.dernier; ++i)
      attendues.push_back(std::string(jours[i / 2]) + (i % 2 == 0 ? " 00:00:00" : " 23:59:59"));
    EXPECT_EQ(Colonne(f, 1), attendues)
        << "mode " << c.mode << " " << c.d1.toString().toStdString();
    EXPECT_EQ(Texte(f->LabelNbOccurences),
              "R\xE9sultat de la recherche : " + std::to_string(attendues.size()) + " ligne(s)");
    EXPECT_EQ(f->BtnApercu->Enabled(), !attendues.empty());
  }
  EXPECT_TRUE(boites.Shown().empty());
}

TEST_F(LogViewerTest, GeneratedValidAndInvalidLines) {
  const std::string long431 = std::string(431 - 40, 'a');  // the line passes 430 bytes
  // The valid rows vary the codes, the date without a time and the length of the texts. The others
  // break one rule at a time: an impossible date, a wrong date format, a code in lower case or of
  // two letters, or a missing field.
  struct Cas {
    std::string ligne;
    bool valide;
  } cas[] = {
      {lvtest::Ligne("05/03/2024 10:00:00", "Valide", "E"), true},
      {lvtest::Ligne("05/03/2024 10:00:00", "Valide", "T", "", "P", "x"), true},
      {lvtest::Ligne("05/03/2024", "Date seule", "V"), true},
      {lvtest::Ligne("05/03/2024 10:00:00", long431, "V"), true},
      {lvtest::Ligne("05/03/2024 10:00:00", "Long", "V", "", "", "", std::string(2000, 'z')), true},
      {"05/03/2024 10:00:00\tSans fin\tV\t\t\t\t", true},  // LF-less last fields, no line end
      {lvtest::Ligne("30/02/2024 10:00:00", "Jour", "V"), false},
      {lvtest::Ligne("05/13/2024 10:00:00", "Mois", "V"), false},
      {lvtest::Ligne("2024-03-05 10:00:00", "Format", "V"), false},
      {lvtest::Ligne("", "Vide", "V"), false},
      {lvtest::Ligne("05/03/2024 10:00:00", "Code", "v"), false},
      {lvtest::Ligne("05/03/2024 10:00:00", "Code", "EV"), false},
      {lvtest::Ligne("05/03/2024 10:00:00", "Code", ""), false},
      {lvtest::Ligne("05/03/2024 10:00:00", "Materiel", "V", "", "c"), false},
      {lvtest::Ligne("05/03/2024 10:00:00", "Materiel", "V", "", "X"), false},
      {"05/03/2024 10:00:00\r\n", false},  // one field: no event code
      {"sans tabulation\r\n", false},
  };
  for (const Cas& c : cas) {
    // One empty line goes before the tested line and two after it. A line without its own end gets
    // one here, so the number of empty lines stays at three in each round.
    Historique("\r\n" + c.ligne + (c.ligne.back() == '\n' ? "" : "\r\n") + "\r\n\r\n");
    auto* f = plat::NewForm<TFormRequeteur>(nullptr, etat);  // a window of its own for each file
    // On opening, the three empty lines count as invalid, so a valid line gives 3 and an invalid
    // one gives 4.
    EXPECT_EQ(f->count, c.valide ? 3 : 4) << c.ligne;  // the lists count empty lines
    EXPECT_EQ(f->Recherche(), 1);
    EXPECT_EQ(f->NbResultats(), c.valide ? 1 : 0) << c.ligne;
    EXPECT_EQ(f->count, c.valide ? 0 : 1) << c.ligne;  // the search skips them
    EXPECT_EQ(Texte(f->LabelWarning), c.valide ? "" : "1 ligne(s) invalide(s)");
    if (c.valide) {
      // Read whole, whatever its length.
      EXPECT_EQ(f->Cellule(2, 1), logviewer::ExtraitChamp(c.ligne, "\t", 2));
      // The text is cut at the CR before the field is extracted. When the line has none, find()
      // returns npos and substr() keeps the whole line.
      EXPECT_EQ(f->Cellule(7, 1),
                logviewer::ExtraitChamp(c.ligne.substr(0, c.ligne.find('\r')), "\t", 7));
    }
    // The window is destroyed in each round, since its lists reflect the file as it was when the
    // window opened.
    plat::DestroyForm(f);
  }
}

TEST_F(LogViewerTest, Cp1252TextsKeepTheirBytes) {
  // Accented letters and the characters of 0x80..0x9F (euro, oe, dagger...).
  const std::string utilisateur = "\xC9lo\xEFse \x80";
  const std::string materiel = "Cam\xE9ra \x9C\x8C";
  const std::string detail = "Fen\xEAtre \x86 \x93ok\x94";
  Historique(lvtest::Ligne("05/03/2024 10:00:00", "Etat Cam\xE9ra", "E", utilisateur, "C", materiel,
                           detail));
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(Elements(f->cbUtilisateur), (std::vector<std::string>{"", utilisateur}));
  // The widget holds Unicode: byte 0x9C becomes U+0153 and 0x8C becomes U+0152. A Latin-1
  // conversion would turn them into control characters. Index 1 is the first real entry, after the
  // empty one.
  EXPECT_EQ(f->cbMatLibelle->itemText(1), QString::fromUtf16(u"Cam\u00E9ra \u0153\u0152"));
  Choisit(f->cbUtilisateur, utilisateur);
  Choisit(f->cbMatLibelle, materiel);
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 1);
  // Cellule gives back the same bytes that the file held, so the trip through the widgets' Unicode
  // text loses nothing.
  EXPECT_EQ(f->Cellule(4, 1), utilisateur);
  EXPECT_EQ(f->Cellule(6, 1), materiel);
  EXPECT_EQ(f->Cellule(7, 1), detail);
  EXPECT_EQ(f->GridResults->item(0, 4)->text(), QString::fromUtf16(u"\u00C9lo\u00EFse \u20AC"));
  EXPECT_EQ(f->GridResults->item(0, 7)->text(),
            QString::fromUtf16(u"Fen\u00EAtre \u2020 \u201Cok\u201D"));
  // The user was chosen first but its criterion stands second: the order of the criteria does not
  // follow the order of the choices.
  EXPECT_EQ(plat::text::FromQString(f->ListBoxCriteres->item(1)->text()),
            "Utilisateur\t" + utilisateur);
}

TEST_F(LogViewerTest, CellsBeyondTheGridsEightColumnsAreNotWritten) {
  // Fields after the seventh: the line stays valid, the grid keeps its eight columns.
  Historique("05/03/2024 10:00:00\tA\tV\tu\tC\tCAM\tdetail\thuit\tneuf\tdix\t\r\n");
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(f->Recherche(), 1);
  ASSERT_EQ(f->NbResultats(), 1);
  EXPECT_EQ(f->GridResults->columnCount(), 8);
  EXPECT_EQ(f->GridResults->item(0, 7)->text(), "detail");
  EXPECT_EQ(f->Cellule(7, 1), "detail");
  // Reading past the last column gives an empty text.
  EXPECT_EQ(f->Cellule(8, 1), "");
  EXPECT_EQ(f->count, 0);
}

TEST_F(LogViewerTest, TextFiltersAreCaseSensitive) {
  // The three lines differ in the case of their texts and by one second, so the time in column 1
  // identifies which line a filter kept.
  Historique(lvtest::Ligne("05/03/2024 10:00:00", "Etat Cam\xE9ra", "E", "", "C", "CAM 1") +
             lvtest::Ligne("05/03/2024 10:00:01", "ETAT CAM\xC9RA", "E", "", "C", "cam 1") +
             lvtest::Ligne("05/03/2024 10:00:02", "etat cam\xE9ra", "E", "", "C", "Cam 1"));
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(f->cbEventLibelle->count(), 4);  // three spellings, three entries
  EXPECT_EQ(f->cbMatLibelle->count(), 4);
  struct Cas {
    QComboBox* liste;
    std::string texte;
    std::string heure;
  } cas[] = {
      {f->cbEventLibelle, "Etat Cam\xE9ra", "05/03/2024 10:00:00"},
      {f->cbEventLibelle, "ETAT CAM\xC9RA", "05/03/2024 10:00:01"},
      {f->cbMatLibelle, "cam 1", "05/03/2024 10:00:01"},
      {f->cbMatLibelle, "Cam 1", "05/03/2024 10:00:02"},
  };
  for (const Cas& c : cas) {
    // Both lists go back to the empty entry in each round, so that one filter alone decides the
    // result.
    f->cbEventLibelle->setCurrentIndex(0);
    f->cbMatLibelle->setCurrentIndex(0);
    Choisit(c.liste, c.texte);
    f->Recherche();
    EXPECT_EQ(Colonne(f, 1), std::vector<std::string>{c.heure}) << c.texte;
  }
}

TEST_F(LogViewerTest, TheDemoHistoryIsReadWithoutInvalidLines) {
  // The history that scripts/prepare-demo.sh puts into the demo installation.
  const std::string commande = std::string("bash '") +
                               testing_support::SourcePath(LV_HISTORIQUE_DEMO) +
                               "' 2024-03-15 > '" + inst.Data("historique.txt") + "'";
  // The script's output is redirected into the history file before the window is created. A
  // failing command stops the test here, before the counts below are compared.
  ASSERT_EQ(std::system(commande.c_str()), 0);
  TFormRequeteur* f = Fenetre();
  // Opening the window counts empty lines as invalid, so 0 also means that the demo history
  // contains none.
  EXPECT_EQ(f->count, 0);
  EXPECT_EQ(f->Recherche(), 1);
  EXPECT_EQ(f->count, 0);
  EXPECT_GT(f->NbResultats(), 150);
  EXPECT_EQ(f->Cellule(1, 1), "02/03/2024 06:58:12");
  EXPECT_EQ(f->Cellule(1, f->NbResultats()), "15/03/2024 19:10:00");
  // Every type and both equipment kinds are there to filter on.
  for (const char* code : {"E", "V", "T"}) {
    ChoisitCode(f->cbEventType, code);
    // Entry 0 is the empty one, so a count above 1 means at least one label for that type.
    EXPECT_GT(f->cbEventLibelle->count(), 1) << code;
  }
  ChoisitCode(f->cbMatType, "P");
  EXPECT_EQ(Elements(f->cbMatLibelle), (std::vector<std::string>{"", "PERIPH 1"}));
}

TEST_F(LogViewerTest, EnterInAnyControlRunsTheSearch) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Show();
  // The range mode shows both date pickers, which a hidden widget would need before it could take
  // the focus. March 2024 contains the six events, so the dates chosen here exclude none.
  f->cbRechDate->setCurrentIndex(2);
  f->DateTimePicker1->setDate(QDate(2024, 3, 1));
  f->DateTimePicker2->setDate(QDate(2024, 3, 31));
  QWidget* controles[] = {f->cbUtilisateur, f->cbRechDate, f->DateTimePicker1, f->DateTimePicker2,
                          f->GridResults};
  for (QWidget* w : controles) {
    // The grid is emptied before each key press, so the six rows found afterwards can come only
    // from the control being tested.
    f->BtnRazClick();
    ASSERT_EQ(f->NbResultats(), 0);
    w->setFocus();
    // The key goes to the control and not to the window, so a control that kept Enter for itself
    // would leave the grid empty.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(f->NbResultats(), 6) << w->objectName().toStdString();
  }
}
