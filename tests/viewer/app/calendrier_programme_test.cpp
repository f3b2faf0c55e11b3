// The recording calendar's multi-camera page in the built viewer, at the size the window opens
// with: the program runs on a virtual X screen of its own against the simulated recorder's
// recorded day; the test looks at the page on the screen (every hour of the grid and every
// camera's tick box inside the window, the month in the program's language) and ticks a camera
// with the mouse.
//
// With KP_VIEWER_GRAB_DIR set, the page is kept there as viewer-calendar-multi.png, the
// machine's language French, and viewer-calendar-multi-lang-en.png, the machine's language
// English.
#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <QLocale>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

using namespace programme_x11;
using testing_support::WaitUntil;

bool Proche(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
         std::abs(a.blue() - b.blue()) < 40;
}

class CalendrierProgramme : public ProgrammeViewer, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    ServitJourEnregistre();
  }
};

// The machine's language (LANG) is French or English: the viewer's page is French in both.
TEST_P(CalendrierProgramme, TheMultiCameraPageShowsEveryHourAndTickBoxInFrench) {
  Installation(CamerasDuJour());
  {
    // The program's language only: the tests after this one start from the machine's own.
    const testing_support::ScopedEnv langue("LANG", GetParam()), tout("LC_ALL", GetParam());
    Lance();
  }
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_TRUE(Clic("BoutonCalendrier"));
  const auto fenetre = screen_.WaitForTitle("S\xC3\xA9lection multiple pour magn\xC3\xA9to", 60000);
  ASSERT_TRUE(fenetre.has_value()) << Commande("fenetres");
  EXPECT_EQ(fenetre->geometry.size(), QSize(834, 543));
  const QRect onglets = Position("OngletBarre");
  ASSERT_FALSE(onglets.isEmpty());
  ASSERT_TRUE(Clic("OngletBarre", QPoint(onglets.width() * 3 / 4, onglets.height() / 2)));
  ASSERT_TRUE(WaitUntil([&] { return Visible("Grille"); }, kAttente));

  // The grid lies inside the window, and no control of the page stands outside it.
  const QRect cadre = fenetre->geometry;
  const QRect grille = Position("Grille");
  EXPECT_TRUE(cadre.contains(grille)) << grille.x() << "," << grille.y() << " " << grille.width()
                                      << "x" << grille.height();
  EXPECT_EQ(Commande("hors PageMulti"), "ok");
  // The hours painted from the recorder: the first camera's row has 10 h red and 14 h blue,
  // hour 23 white; the cells are found on the screen from the row's red cell.
  const int colonne0 = grille.x() + 1 + 240, largeur = 21;
  auto centre = [&](int colonne) { return colonne0 + (colonne - 1) * largeur + largeur / 2; };
  int y = -1;
  QImage ecran;
  ASSERT_TRUE(WaitUntil([&] {
    ecran = screen_.Grab();
    for (int j = grille.y(); j < grille.bottom(); ++j)
      if (Proche(ecran.pixelColor(centre(11), j), QColor(255, 0, 0))) {
        y = j + 4;
        return true;
      }
    return false;
  }, kAttente));
  EXPECT_TRUE(Proche(ecran.pixelColor(centre(15), y), QColor(0, 0, 255)));
  EXPECT_TRUE(Proche(ecran.pixelColor(centre(24), y), QColor(255, 255, 255)));
  EXPECT_TRUE(cadre.contains(QPoint(centre(25) + largeur, y)));
  // The month in French (the program's language, whatever the machine's): the date picker's
  // month button.
  const QString mois = QLocale(QLocale::French).standaloneMonthName(QDate::currentDate().month());
  EXPECT_EQ(Texte("qt_calendar_monthbutton"), mois.toStdString());
  Garde(screen_.Grab().copy(cadre), std::string(GetParam()).rfind("fr", 0) == 0
                                        ? "viewer-calendar-multi.png"
                                        : "viewer-calendar-multi-lang-en.png");

  // The second camera ticked with the mouse, then OK: it alone goes on the main window.
  const int ligne2 = y + 21;
  {
    const QPoint coche(colonne0 + 24 * largeur + 8, ligne2);
    const auto w = FenetreEn(coche);
    ASSERT_TRUE(w.has_value());
    screen_.Click(*w, coche - w->geometry.topLeft());
  }
  ASSERT_TRUE(Clic("BoutonOK"));
  ASSERT_TRUE(WaitUntil([&] { return Position("BoutonOK").isEmpty(); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("Titre1").find("Quai") != std::string::npos; }, kAttente))
      << Texte("Titre1");
}

INSTANTIATE_TEST_SUITE_P(Langues, CalendrierProgramme,
                         ::testing::Values("fr_FR.UTF-8", "en_US.UTF-8"),
                         [](const auto& info) {
                           return std::string(info.param).substr(0, 2);
                         });

}  // namespace
