// The report of the last search, printed to a PDF file and read back with pdftotext.
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "logviewer/rapport.h"
#include "logviewer/requeteur.h"
#include "lv_fixture.h"
#include "platform/process/launcher.h"
#include "sortie_enregistree.h"
#include "tests/support/wait.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;

namespace {

// Text of the PDF (pages separated by form feeds); empty when pdftotext fails.
std::string TextePdf(const std::string& pdf, const std::string& txt) {
  const plat::process::StartResult r =
      plat::process::Start({LV_PDFTOTEXT, "-layout", "-enc", "UTF-8", pdf, txt});
  if (!r.ok || plat::process::Wait(r.pid, testing_support::kLongWaitMs) != 0) return {};
  return testing_support::ReadAll(txt);
}

int Occurrences(const std::string& texte, const std::string& motif) {
  int n = 0;
  for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

std::vector<std::string> Pages(const std::string& texte) {
  std::vector<std::string> pages;
  std::size_t debut = 0;
  for (std::size_t p; (p = texte.find('\f', debut)) != std::string::npos; debut = p + 1)
    pages.push_back(texte.substr(debut, p - debut));
  if (debut < texte.size()) pages.push_back(texte.substr(debut));
  return pages;
}

class RapportTest : public LogViewerTest {
 protected:
  void SetUp() override {
    if (std::string(LV_PDFTOTEXT).empty()) GTEST_SKIP() << "pdftotext is not installed";
  }
  int Imprime(TFormRequeteur* f, const std::string& pdf) {
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(QString::fromStdString(pdf));
    imprimante.setPageSize(QPageSize(QPageSize::A4));
    // 15/03/2024 14:05.
    const plat::dt::TDateTime moment =
        plat::dt::EncodeDate(2024, 3, 15) + plat::dt::EncodeTime(14, 5, 0, 0);
    return f->ImprimeRapport(imprimante, moment);
  }
};

}  // namespace

TEST_F(RapportTest, FirstPageHoldsHeadingCriteriaTitlesAndRows) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  ChoisitCode(f->cbMatType, "C");
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 3);
  const std::string pdf = inst.Path("rapport.pdf");
  EXPECT_EQ(Imprime(f, pdf), 1);
  const std::string t = TextePdf(pdf, inst.Path("rapport.txt"));
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.find("Edit\xC3\xA9 le 15/03/2024 \xC3\xA0 14:05"), std::string::npos) << t;
  EXPECT_NE(t.find("Consultation des \xC3\xA9v\xC3\xA9nements"), std::string::npos);
  EXPECT_NE(t.find("Page 1"), std::string::npos);
  EXPECT_NE(t.find("Crit\xC3\xA8res :"), std::string::npos);
  EXPECT_NE(t.find("Type mat\xC3\xA9riel"), std::string::npos);
  EXPECT_NE(t.find("Cam\xC3\xA9ra"), std::string::npos);
  for (const char* titre :
       {"Date", "Ev\xC3\xA9nement", "Utilisateur", "Mat\xC3\xA9riel", "D\xC3\xA9tail"})
    EXPECT_NE(t.find(titre), std::string::npos) << titre;
  EXPECT_NE(t.find("Connexion perdue"), std::string::npos);
  EXPECT_NE(t.find("CAM 2"), std::string::npos);
  // The date-time fits in 3 cm and is printed whole.
  EXPECT_NE(t.find("01/03/2024 09:15:10"), std::string::npos);
}

TEST_F(RapportTest, WithoutCriteriaTheTitlesFollowTheCriteriaHeading) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Recherche();
  const std::string pdf = inst.Path("rapport.pdf");
  ASSERT_EQ(Imprime(f, pdf), 1);
  const std::string t = TextePdf(pdf, inst.Path("rapport.txt"));
  // Lines of the page without blanks: heading, criteria title, titles, rows.
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  for (std::size_t p; (p = t.find('\n', debut)) != std::string::npos; debut = p + 1) {
    const std::string l = t.substr(debut, p - debut);
    if (l.find_first_not_of(" \f") != std::string::npos) lignes.push_back(l);
  }
  ASSERT_GE(lignes.size(), 4u);
  EXPECT_NE(lignes[1].find("Crit\xC3\xA8res :"), std::string::npos);
  EXPECT_NE(lignes[2].find("D\xC3\xA9tail"), std::string::npos) << lignes[2];
  // The 100-character cells are cut to their column width; the start is kept.
  EXPECT_NE(t.find("LLLLLLLLLL"), std::string::npos);
  EXPECT_EQ(t.find(std::string(100, 'L')), std::string::npos);
  EXPECT_EQ(t.find(std::string(60, 'D')), std::string::npos);
}

TEST_F(RapportTest, LongResultsRunOntoFurtherPages) {
  std::string h;
  for (int i = 0; i < 200; ++i) {
    h += "01/03/2024 08:00:00\tLigne " + std::to_string(i) + "\tV\tMartin\t\t\t\t\r\n";
  }
  Historique(h);
  TFormRequeteur* f = Fenetre();
  Choisit(f->cbUtilisateur, "Martin");
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 200);
  const std::string pdf = inst.Path("rapport.pdf");
  const int pages = Imprime(f, pdf);
  const std::vector<std::string> texte = Pages(TextePdf(pdf, inst.Path("rapport.txt")));
  ASSERT_EQ(static_cast<int>(texte.size()), pages);
  // Page 1: heading, blank, criteria title, one criterion, blank, titles = 6 lines, then
  // rows on lines 7 to 80 (74 rows); the next pages: heading, blank, titles, then rows on
  // lines 4 to 80 (77 rows): 74 + 77 + 49.
  ASSERT_EQ(pages, 3);
  for (int p = 0; p < pages; ++p) {
    // Every page repeats the heading (date line, window caption, page number) and the titles.
    EXPECT_NE(texte[p].find("Edit\xC3\xA9 le 15/03/2024 \xC3\xA0 14:05"), std::string::npos) << p;
    EXPECT_NE(texte[p].find("Consultation des \xC3\xA9v\xC3\xA9nements"), std::string::npos) << p;
    EXPECT_NE(texte[p].find("Page " + std::to_string(p + 1)), std::string::npos);
    EXPECT_NE(texte[p].find("Utilisateur"), std::string::npos);
    EXPECT_NE(texte[p].find("D\xC3\xA9tail"), std::string::npos);
    EXPECT_EQ(Occurrences(texte[p], "Crit\xC3\xA8res"), p == 0 ? 1 : 0);
  }
  EXPECT_EQ(Occurrences(texte[0], "Ligne "), 74);
  EXPECT_EQ(Occurrences(texte[1], "Ligne "), 77);
  EXPECT_EQ(Occurrences(texte[2], "Ligne "), 49);
  EXPECT_NE(texte[0].find("Ligne 73 "), std::string::npos);
  EXPECT_NE(texte[1].find("Ligne 74 "), std::string::npos);
  EXPECT_NE(texte[2].find("Ligne 199"), std::string::npos);
}

TEST(RapportAjusteTexte, ShortensFromTheEndToTheWidth) {
  QFont police("Arial");
  police.setPointSizeF(8);
  const QFontMetricsF m(police);
  const double parCm = 100;  // 100 units a centimetre
  const std::string court = "01/03/2024";
  EXPECT_EQ(logviewer::AjusteTexte(m, parCm, court, 3), court);
  const std::string long_(200, 'W');
  const std::string coupe = logviewer::AjusteTexte(m, parCm, long_, 3);
  EXPECT_LT(coupe.size(), long_.size());
  EXPECT_LE(m.horizontalAdvance(QString::fromStdString(coupe)), 300);
  EXPECT_GT(m.horizontalAdvance(QString::fromStdString(coupe + "W")), 300);
  EXPECT_EQ(logviewer::AjusteTexte(m, parCm, long_, 0), long_);
  // A text of 10 MB (wider than the font metrics can count): cut the same way.
  const std::string enorme = logviewer::AjusteTexte(m, parCm, std::string(10 << 20, 'W'), 3);
  EXPECT_EQ(enorme.size(), coupe.size());
  EXPECT_TRUE(enorme == coupe);
}

// ------------------------------------------------------------------------------------------
// The layout, recorded through the pen interface (no printer).

namespace {

const plat::dt::TDateTime kMoment =
    plat::dt::EncodeDate(2024, 3, 15) + plat::dt::EncodeTime(14, 5, 0, 0);

std::vector<std::string> Lignes(std::initializer_list<std::string> l) {
  return l;
}

}  // namespace

TEST_F(LogViewerTest, ReportLayoutOfTheFirstPage) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  ChoisitCode(f->cbMatType, "C");
  Choisit(f->cbMatLibelle, "CAM 1");
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 2);
  lvtest::TSortieEnregistree r;
  EXPECT_EQ(f->ImprimeRapport(r, kMoment), 1);
  EXPECT_EQ(r.sauts, 0);
  // Heading at 1, 8 and 17 cm; a blank line, the criteria title and one line per criterion
  // (name at 1 cm, value at 4 cm); a blank line, the bold column titles; then the rows.
  EXPECT_EQ(r.Lignes(1), Lignes({"l1 1 Edit\xE9 le 15/03/2024 \xE0 14:05",
                                 "l1 8 Consultation des \xE9v\xE9nements",
                                 "l1 17 Page 1",
                                 "l3 1 Crit\xE8res :",
                                 "l4 1 Type mat\xE9riel",
                                 "l4 4 Cam\xE9ra",
                                 "l5 1 Mat\xE9riel",
                                 "l5 4 CAM 1",
                                 "l7 1 B Date",
                                 "l7 4 B Ev\xE9nement",
                                 "l7 8 B Utilisateur",
                                 "l7 11 B Mat\xE9riel",
                                 "l7 15 B D\xE9tail",
                                 "l8 1 01/03/2024 09:15:10",
                                 "l8 4 Etat Cam\xE9ra",
                                 "l8 8 ",
                                 "l8 11 CAM 1",
                                 "l8 15 Connexion perdue",
                                 "l9 1 03/03/2024 23:59:59",
                                 "l9 4 Sens interdit porte 2",
                                 "l9 8 ",
                                 "l9 11 CAM 1",
                                 "l9 15 "}));
  for (const lvtest::ElementRapport& e : r.elements) {
    EXPECT_EQ(e.police, "Arial");
    EXPECT_EQ(e.points, 8);
  }
}

TEST_F(LogViewerTest, ReportWithoutCriteriaAndTheCutOfLongCells) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 6);
  lvtest::TSortieEnregistree r(0.15);  // 20 characters in 3 cm, 26 in 4 cm
  f->ImprimeRapport(r, kMoment);
  const std::vector<std::string> p = r.Lignes(1);
  ASSERT_GE(p.size(), 9u);
  // The criteria title, then at once (after the blank line) the column titles.
  EXPECT_EQ(p[3], "l3 1 Crit\xE8res :");
  EXPECT_EQ(p[4], "l5 1 B Date");
  // The last row: 100-character cells cut from their end to their column's width; the
  // date-time fits in 3 cm and is printed whole.
  const std::vector<std::string> derniere(p.end() - 5, p.end());
  EXPECT_EQ(derniere, Lignes({"l11 1 06/03/2024 18:30:00", "l11 4 " + std::string(26, 'L'),
                              "l11 8 " + std::string(20, 'U'), "l11 11 " + std::string(26, 'M'),
                              "l11 15 " + std::string(26, 'D')}));
  // A 3 cm column holds 20 characters at 0.15 cm: a 21st is dropped.
  lvtest::TSortieEnregistree etroit(0.15);
  EXPECT_EQ(logviewer::AjusteTexte(etroit, std::string(21, 'x'), 3), std::string(20, 'x'));
  EXPECT_EQ(logviewer::AjusteTexte(etroit, std::string(21, 'x'), 0), std::string(21, 'x'));
}

TEST_F(LogViewerTest, ReportPagesRepeatHeadingAndTitlesWithTheirNumbers) {
  std::string h;
  for (int i = 0; i < 200; ++i)
    h += lvtest::Ligne("01/03/2024 08:00:00", "Ligne " + std::to_string(i), "V", "Martin");
  Historique(h);
  TFormRequeteur* f = Fenetre();
  Choisit(f->cbUtilisateur, "Martin");
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 200);
  lvtest::TSortieEnregistree r;
  ASSERT_EQ(f->ImprimeRapport(r, kMoment), 3);
  EXPECT_EQ(r.sauts, 2);
  // Page 1: heading, blank, criteria title, one criterion, blank, titles: rows from line 7 to
  // line 80 (74); the next pages: heading, blank, titles, rows from line 4 to 80 (77); 49.
  const int premiereLigne[] = {7, 4, 4};
  const int lignes[] = {74, 77, 49};
  int rang = 0;
  for (int page = 1; page <= 3; ++page) {
    const std::vector<std::string> p = r.Lignes(page);
    EXPECT_EQ(p[0], "l1 1 Edit\xE9 le 15/03/2024 \xE0 14:05") << page;
    EXPECT_EQ(p[2], "l1 17 Page " + std::to_string(page));
    const int titres = premiereLigne[page - 1] - 1;
    int criteres = 0, titresGras = 0, rangees = 0;
    for (const lvtest::ElementRapport& e : r.elements) {
      if (e.page != page) continue;
      if (e.texte.rfind("Crit\xE8res", 0) == 0) ++criteres;
      if (e.ligne == titres) {
        EXPECT_TRUE(e.gras) << e.texte;
        ++titresGras;
      }
      if (e.cm == 4 && e.texte.rfind("Ligne ", 0) == 0) {
        EXPECT_FALSE(e.gras);
        EXPECT_EQ(e.texte, "Ligne " + std::to_string(rang));
        EXPECT_EQ(e.ligne, premiereLigne[page - 1] + rangees);
        EXPECT_LE(e.ligne, 80);
        ++rang;
        ++rangees;
      }
    }
    EXPECT_EQ(criteres, page == 1 ? 1 : 0) << page;
    EXPECT_EQ(titresGras, 5) << page;
    EXPECT_EQ(rangees, lignes[page - 1]) << page;
  }
  EXPECT_EQ(rang, 200);
}

TEST_F(LogViewerTest, ReportFirstPageAsAPicture) {
  Historique(lvtest::HistoriqueType());
  TFormRequeteur* f = Fenetre();
  f->Recherche();
  // An A4 sheet at 100 dots an inch; the pen draws within 1 cm margins.
  QImage image(827, 1169, QImage::Format_RGB32);
  image.setDotsPerMeterX(3937);
  image.setDotsPerMeterY(3937);
  image.fill(Qt::white);
  QPainter p(&image);
  const double parCm = 100 / 2.54;
  logviewer::TSortiePeintre sortie(p, nullptr,
                                   QRectF(parCm, parCm, 827 - 2 * parCm, 1169 - 2 * parCm), parCm);
  EXPECT_EQ(f->ImprimeRapport(sortie, kMoment), 1);
  p.end();
  // Ink on the heading line and at the start of the first row, none in the left margin.
  auto encre = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
  };
  EXPECT_TRUE(encre(75, 38, 300, 52));
  EXPECT_FALSE(encre(0, 0, 70, 1169));
}

TEST_F(LogViewerTest, PreviewButtonShowsTheReportInQtsPreview) {
  std::string h;
  for (int i = 0; i < 200; ++i) h += lvtest::Ligne("01/03/2024 08:00:00", "Ligne", "V", "Martin");
  Historique(h);
  TFormRequeteur* f = Fenetre();
  f->Show();
  f->Recherche();
  ASSERT_TRUE(f->BtnApercu->Enabled());
  int pages = -1;
  QString titre;
  QTimer attente;
  int essais = 0;
  QObject::connect(&attente, &QTimer::timeout, [&] {
    auto* apercu = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (apercu == nullptr && ++essais < 200) return;
    attente.stop();
    if (apercu == nullptr) return;
    titre = apercu->windowTitle();
    if (auto* vue = apercu->findChild<QPrintPreviewWidget*>()) {
      vue->updatePreview();
      pages = vue->pageCount();
    }
    apercu->reject();
  });
  attente.start(10);
  f->BtnApercuClick();
  // Titled in the program's language (label 40 of the language file).
  EXPECT_EQ(titre, QString::fromUtf8("Aper\u00e7u du rapport"));
  EXPECT_GE(pages, 3);  // 74 + 77 + 49 rows on A4; more sheets on a shorter paper
}

// A history line whose user field holds 10 MB, that user the search's criterion: every text
// of the page, the criterion's value (written from its tab to the page's edge) and the row's
// cells, stays inside the page's printable rectangle (no ink in the margins). The speed of
// such a page is measured by the report benchmark.
TEST_F(LogViewerTest, AFieldOfTenMegabytesStaysInsideThePage) {
  const std::string enorme(10 << 20, 'W');
  Historique(lvtest::HistoriqueType() + lvtest::Ligne("07/03/2024 10:00:00", "Porte ouverte", "V",
                                                      "Durand" + enorme, "C", "CAM 9", "Ouverte"));
  TFormRequeteur* f = Fenetre();
  Choisit(f->cbUtilisateur, "Durand" + enorme);
  f->Recherche();
  ASSERT_EQ(f->NbResultats(), 1);
  QImage image(827, 1169, QImage::Format_RGB32);  // A4 at 100 dots an inch
  image.setDotsPerMeterX(3937);
  image.setDotsPerMeterY(3937);
  image.fill(Qt::white);
  const double parCm = 100 / 2.54;
  const QRect marges = QRectF(parCm, parCm, 827 - 2 * parCm, 1169 - 2 * parCm).toAlignedRect();
  {
    QPainter p(&image);
    logviewer::TSortiePeintre sortie(p, nullptr, marges, parCm);
    EXPECT_EQ(f->ImprimeRapport(sortie, kMoment), 1);
  }
  // Drawn pixels: any that is not the sheet's white.
  auto encre = [&](const QRect& zone) {
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
      for (int x = zone.left(); x <= zone.right(); ++x)
        n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  const QRect feuille = image.rect();
  EXPECT_EQ(encre(QRect(0, 0, feuille.width(), marges.top())), 0) << "drawn in the top margin";
  EXPECT_EQ(encre(QRect(marges.right() + 1, 0, feuille.right() - marges.right(), feuille.height())),
            0)
      << "drawn in the right margin";
  EXPECT_EQ(encre(QRect(0, 0, marges.left(), feuille.height())), 0) << "drawn in the left margin";
  // The row is the last line with ink: a line of the page's text, each of its five cells
  // drawn from its tab.
  int bas = marges.bottom();
  while (bas > marges.top() && encre(QRect(marges.left(), bas, marges.width(), 1)) == 0) --bas;
  EXPECT_LT(bas, marges.top() + 12 * 14) << "the row is more than a line of text";
  for (const double tab : {1.0, 4.0, 8.0, 11.0, 15.0}) {
    const int x = marges.left() + static_cast<int>(tab * parCm);
    EXPECT_GT(encre(QRect(x, bas - 10, static_cast<int>(parCm / 2), 11)), 0) << "cell at " << tab;
  }
}
