// The history viewer's report of a search whose result holds fields of megabytes: the time of
// the search, of the preview's pages (the preview widget the "Aperçu" button shows, drawn
// offscreen) and of the same report printed to a PDF file.
//   report_bench [MEGABYTES [ROUNDS]]
// The history: the lines of a fortnight (20 a day) and one line whose user and detail fields
// hold MEGABYTES each (10 by default). Prints the best of ROUNDS rounds (5 by default) of each
// step; the exit status is 1 when the preview takes more than a second.
#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "logviewer/etat_logviewer.h"
#include "logviewer/requeteur.h"
#include "platform/datetime/datetime.h"
#include "platform/paths/paths.h"

namespace {

std::string Historique(std::size_t octets) {
  std::string h;
  for (int jour = 1; jour <= 14; ++jour) {
    for (int i = 0; i < 20; ++i) {
      char ligne[160];
      std::snprintf(
          ligne, sizeof ligne,
          "%02d/03/2024 %02d:%02d:00\tEtat Cam\xE9ra\tE\t\tC\tCAM %d\tConnexion perdue\t\r\n", jour,
          8 + i / 2, (i % 2) * 30, 1 + i % 4);
      h += ligne;
    }
  }
  h += "15/03/2024 10:00:00\tPorte ouverte\tV\tDurand" + std::string(octets, 'W') + "\tC\tCAM 9\t" +
       std::string(octets, 'D') + "\t\r\n";
  return h;
}

bool Ecrit(const std::string& chemin, const std::string& octets) {
  std::ofstream f(chemin, std::ios::binary);
  f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const double megaoctets = argc > 1 ? std::atof(argv[1]) : 10;
  const int tours = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  QTemporaryDir dossier;
  const std::string racine = dossier.path().toStdString() + "/";
  std::ifstream langue(KP_BENCH_LANGUE, std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(langue)), std::istreambuf_iterator<char>());
  QDir().mkpath(dossier.filePath("langue"));
  QDir().mkpath(dossier.filePath("DONNEES"));
  if (xml.empty() || !Ecrit(racine + "langue/kp9_logviewer.xml", xml) ||
      !Ecrit(racine + "DONNEES/historique.txt",
             Historique(static_cast<std::size_t>(megaoctets * 1024 * 1024)))) {
    std::fprintf(stderr, "cannot lay out the installation in %s\n", racine.c_str());
    return 2;
  }
  plat::paths::SetProgramFile(racine + "kp9_logviewer");
  logviewer::TEtatLogViewer etat;
  auto* f = plat::NewForm<logviewer::TFormRequeteur>(nullptr, etat);

  double recherche = 1e9, apercu = 1e9, pdf = 1e9;
  int lignes = 0, pages = 0;
  const plat::dt::TDateTime maintenant = plat::dt::Now();
  for (int tour = 0; tour < tours; ++tour) {
    QElapsedTimer t;
    t.start();
    f->Recherche();
    lignes = f->NbResultats();
    recherche = std::min(recherche, t.nsecsElapsed() / 1e6);

    QPrinter ecran(QPrinter::HighResolution);
    QPrintPreviewWidget vue(&ecran);
    QObject::connect(&vue, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { f->ImprimeRapport(*p, maintenant); });
    t.restart();
    vue.updatePreview();
    apercu = std::min(apercu, t.nsecsElapsed() / 1e6);
    pages = vue.pageCount();

    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(dossier.filePath("rapport.pdf"));
    t.restart();
    f->ImprimeRapport(imprimante, maintenant);
    pdf = std::min(pdf, t.nsecsElapsed() / 1e6);
  }
  plat::DestroyForm(f);
  std::printf("fields of %.1f MB, %d lines found, %d page(s); best of %d rounds:\n", megaoctets,
              lignes, pages, tours);
  std::printf("  search   %9.1f ms\n  preview  %9.1f ms\n  PDF      %9.1f ms\n", recherche, apercu,
              pdf);
  return apercu > 1000 ? 1 : 0;
}
