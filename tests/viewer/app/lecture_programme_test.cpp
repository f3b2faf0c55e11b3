// Playback in the built viewer, as an operator does it: the program runs on a virtual X screen
// of its own against the simulated recorder's recorded day (three cameras: H.264, MPEG-4 and
// motion JPEG, with sound and measures); the test clicks the window's controls (it learns
// where they are from the test driver preloaded into the program, tests/support/pilote) and
// looks at the screen and at what the recorder receives.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (viewer-calendar.png,
// viewer-playback.png).
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <ctime>
#include <string>

#include "platform/text/format.h"
#include "tests/support/bytes.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

using namespace programme_x11;
using testing_support::Bytes;
using testing_support::WaitUntil;

class LectureProgramme : public ProgrammeViewer {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    ServitJourEnregistre();
  }

  void Installation(bool lienLent = false) {
    ProgrammeViewer::Installation(CamerasDuJour(), lienLent);
    // A measuring point on the first camera: the measure overlay family.
    inst_.WriteFile("DONNEES/mesures_v1.dat",
                    Bytes(5072).U32(4, 1).Text(8, "Temp").I32(29, 1).U32(33, 101).str());
  }
};

// Pixels of an image near a colour.
int Pixels(const QImage& image, QColor c, int tolerance = 40) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < tolerance && std::abs(p.green() - c.green()) < tolerance &&
          std::abs(p.blue() - c.blue()) < tolerance)
        ++n;
    }
  return n;
}

TEST_F(LectureProgramme, CalendarChoosesTheCamerasAndTheirRecordingsPlayMinuteAfterMinute) {
  Installation();
  Lance();
  // Playback mode.
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");

  // The calendar, on its single-camera page: today's cell painted from the recorder's hours
  // (the first camera has motion at 10:02: red), then the day's hours.
  ASSERT_TRUE(Clic("BoutonCalendrier"));
  ASSERT_TRUE(
      screen_.WaitForTitle("S\xC3\xA9lection multiple pour magn\xC3\xA9to", 60000).has_value())
      << Commande("fenetres");
  const std::string requeteHeure =
      plat::text::Format("MAGNETO;AL_HEURE;D:\\rec\\Entree;%s;10;2;", jour_.c_str());
  ASSERT_TRUE(WaitUntil([&] { return Recu(requeteHeure); }, kAttente));
  QImage cal;
  ASSERT_TRUE(WaitUntil([&] { return Pixels(cal = Image("Cal1"), QColor(255, 0, 0)) > 200; },
                        kAttente));
  // A click on today's cell colours the day's hours: 10 h red, 14 h blue.
  {
    const QRect r = Position("Cal1");
    const std::time_t t = std::time(nullptr);
    std::tm j{};
    ::localtime_r(&t, &j);
    std::tm premier = j;
    premier.tm_mday = 1;
    std::mktime(&premier);
    const int decalageBrut = 2 - ((premier.tm_wday + 1) - 1 + 7) % 7;  // weeks start on Monday
    const int decalage = decalageBrut == 2 ? -5 : decalageBrut;
    const int col = ((j.tm_mday - decalage) % 7 + 7) % 7, ligne = (j.tm_mday - decalage) / 7 + 1;
    const int lw = (r.width() - 6) / 7, lh = (r.height() - 6) / 7;
    ASSERT_TRUE(Clic("Cal1", QPoint(col * (lw + 1) + lw / 2, ligne * (lh + 1) + lh / 2)));
  }
  QImage heures;
  EXPECT_TRUE(WaitUntil(
      [&] {
        heures = Image("GrilleMono");
        return Pixels(heures, QColor(255, 0, 0)) > 100 && Pixels(heures, QColor(0, 0, 255)) > 100;
      },
      kAttente));
  Garde(screen_.Grab(), "viewer-calendar.png");

  // The multi-camera page: every camera ticked.
  {
    const QRect onglets = Position("OngletBarre");
    ASSERT_FALSE(onglets.isEmpty());
    ASSERT_TRUE(Clic("OngletBarre", QPoint(onglets.width() * 3 / 4, onglets.height() / 2)));
  }
  ASSERT_TRUE(Clic("BoutonTout"));
  ASSERT_TRUE(Clic("BoutonOK"));
  ASSERT_TRUE(WaitUntil([&] { return Position("BoutonOK").isEmpty(); }, kAttente));
  // Three cameras on a layout of four tiles, the day's first hour with recordings selected:
  // 10 h on the hour bar is red.
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  EXPECT_TRUE(Image("I9").isNull());  // hidden: nothing at 9 h
  EXPECT_FALSE(Image("I14").isNull());

  // Sound on for the first camera, at its tile's sound icon.
  ASSERT_TRUE(Clic("NoSon1"));
  EXPECT_TRUE(WaitUntil([&] { return !Position("Son1").isEmpty(); }, kAttente));

  // Play.
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  const std::string minute0 = plat::text::Format("%s\\10\\%s-10-00", jour_.c_str(), jour_.c_str());
  for (const char* fichier : {"Entree\\", "Quai\\", "Bureau\\"}) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const std::string& q : Requetes("MAGNETO;FIC_BLOC;"))
            if (q.find(std::string(fichier) + minute0) != std::string::npos) return true;
          return false;
        },
        kAttente))
        << fichier;
  }
  // The recorded pictures in the tiles (the test pattern's many colours), the first camera's
  // sound and measures following the cursor.
  for (int t = 1; t <= 3; ++t) {
    const std::string tuile = "Image" + std::to_string(t);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << tuile;
  }
  EXPECT_TRUE(WaitUntil([&] { return Recu(minute0 + ".pcm"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Recu(minute0 + ".msr"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") != "10:00:00"; }, kAttente));
  Garde(screen_.Grab(), "viewer-playback.png");

  // Faster: the next minute follows once every tile has played its own.
  ASSERT_TRUE(Clic("JaugeVitesse", QPoint(Position("JaugeVitesse").width() - 4, 10)));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelVitesse") != "x 1"; }, kAttente));
  // The motion-JPEG tile keeps the speed its minute started with (several tiles shown), so
  // the next minute may wait for the whole of that tile's minute: a whole minute of pictures
  // at speed 1, which a loaded machine plays several times slower.
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-01.264"); },
                        std::chrono::milliseconds(400'000)));

  // Pause, one step, stop.
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  const std::string heure = Texte("LabelHeure");
  ASSERT_TRUE(Clic("BoutonSuivant"));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));

  // Back to live.
  ASSERT_TRUE(Clic("BoutonLive"));
  EXPECT_TRUE(screen_.WaitForTitle("Monitoring", 60000));
}

// Over a slow link the panel asks the hour bar in one query for the whole day, and Play hands the
// tiles to the reduced playback: the recorder sends small pictures from the cursor second.
TEST_F(LectureProgramme, OverASlowLinkTheTilesPlayTheReducedPictures) {
  Installation(true);
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ChoisitToutesLesCameras();
  const std::string jour24 =
      plat::text::Format("MAGNETO;AL_24HEURE;D:\\rec\\Entree;%s;2;", jour_.c_str());
  EXPECT_TRUE(WaitUntil([&] { return Recu(jour24); }, kAttente));
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));

  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  for (const char* camera : {"Entree", "Quai", "Bureau"}) {
    const std::string debut =
        plat::text::Format("MAG_ADSL_REDUIT;%s;4;%s;10;0;", camera, jour_.c_str());
    EXPECT_TRUE(WaitUntil([&] { return !Requetes(debut).empty(); }, kAttente)) << camera;
  }
  EXPECT_TRUE(Requetes("MAGNETO;FIC_BLOC;").empty());
  for (int t = 1; t <= 3; ++t) {
    const std::string tuile = "Image" + std::to_string(t);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << tuile;
  }
  EXPECT_TRUE(WaitUntil([&] { return lecture_->ReducedPictures() > 10; }, kAttente));
  Garde(screen_.Grab(), "viewer-playback-slow-link.png");
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

}  // namespace
