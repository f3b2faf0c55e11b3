// The report of the last search, printed to a PDF file and read back with pdftotext.
#include <QFontMetricsF>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>

#include "logviewer/requeteur.h"
#include "lv_fixture.h"
#include "platform/process/launcher.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;

namespace {

// Text of the PDF (pages separated by form feeds); empty when pdftotext fails.
std::string TextePdf(const std::string& pdf, const std::string& txt) {
  const plat::process::StartResult r =
      plat::process::Start({LV_PDFTOTEXT, "-layout", "-enc", "UTF-8", pdf, txt});
  if (!r.ok || plat::process::Wait(r.pid, 20000) != 0) return {};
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
    EXPECT_NE(texte[p].find("Page " + std::to_string(p + 1)), std::string::npos);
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
}
