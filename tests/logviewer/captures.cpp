// Pictures of the history viewer for its documentation, made offscreen:
//   lv_captures INSTALLATION_FOLDER OUTPUT_FOLDER
// The installation folder holds langue/kp9_logviewer.xml and DONNEES/historique.txt (as
// scripts/prepare-demo.sh lays them out). Writes requeteur_fr.png and requeteur_en.png (the
// window after a search over the last week of the history, in French and in English) and
// rapport_page1.png (the first page of the French report, A4 at 120 dots an inch) and
// apropos_fr.png (the about box).
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logviewer/aproposde.h"
#include "logviewer/etat_logviewer.h"
#include "logviewer/rapport.h"
#include "logviewer/requeteur.h"
#include "platform/datetime/datetime.h"
#include "platform/paths/paths.h"

namespace {

using logviewer::TFormRequeteur;

// The last week of the history: "between two dates", ending on the day of the last line.
void ChercheDerniereSemaine(TFormRequeteur* f) {
  f->cbRechDate->setCurrentIndex(0);
  f->Recherche();
  if (f->NbResultats() == 0) return;
  const std::string derniere = f->Cellule(1, f->NbResultats());
  const QDate fin = QDate::fromString(QString::fromStdString(derniere.substr(0, 10)), "dd/MM/yyyy");
  f->cbRechDate->setCurrentIndex(2);
  f->DateTimePicker1->setDate(fin.addDays(-6));
  f->DateTimePicker2->setDate(fin);
  f->Recherche();
}

bool Sauve(const QImage& image, const std::string& chemin) {
  if (image.save(QString::fromStdString(chemin))) {
    std::printf("%s\n", chemin.c_str());
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", chemin.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lv_captures INSTALLATION_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  std::string installation = argv[1];
  if (installation.back() != '/') installation += '/';
  std::string sortie = argv[2];
  if (sortie.back() != '/') sortie += '/';
  if (!plat::paths::FileExists(installation + "langue/kp9_logviewer.xml")) {
    std::fprintf(stderr, "%slangue/kp9_logviewer.xml is missing\n", installation.c_str());
    return 1;
  }
  plat::paths::SetProgramFile(installation + "kp9_logviewer");

  logviewer::TEtatLogViewer etat;  // the program's state, as its start-up makes it
  auto* f = plat::NewForm<TFormRequeteur>(nullptr, etat);
  f->Show();
  ChercheDerniereSemaine(f);
  QApplication::processEvents();
  bool ok = Sauve(f->grab().toImage(), sortie + "requeteur_fr.png");

  // The first page of the report of that search.
  constexpr int kDpi = 120;
  const double parCm = kDpi / 2.54;
  QImage page(static_cast<int>(21.0 * parCm), static_cast<int>(29.7 * parCm), QImage::Format_RGB32);
  page.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254));
  page.setDotsPerMeterY(static_cast<int>(kDpi / 0.0254));
  page.fill(Qt::white);
  {
    QPainter p(&page);
    p.setRenderHint(QPainter::TextAntialiasing);
    logviewer::TSortiePeintre pen(
        p, nullptr, QRectF(parCm, parCm, page.width() - 2 * parCm, page.height() - 2 * parCm),
        parCm);
    f->ImprimeRapport(pen, plat::dt::Now());
  }
  ok = Sauve(page, sortie + "rapport_page1.png") && ok;

  // The about box, over the window.
  auto* apropos = plat::NewForm<logviewer::TFormAProposDe>(f, etat);
  apropos->Show();
  QApplication::processEvents();
  ok = Sauve(apropos->grab().toImage(), sortie + "apropos_fr.png") && ok;
  plat::DestroyForm(apropos);

  f->MenuLang2->trigger();
  ChercheDerniereSemaine(f);
  QApplication::processEvents();
  ok = Sauve(f->grab().toImage(), sortie + "requeteur_en.png") && ok;

  // Destroyed without closing: the installation's settings file is left as it was.
  plat::DestroyForm(f);
  return ok ? 0 : 1;
}
