// Playback in the built viewer, as an operator does it: the program runs on a virtual X screen
// of its own against the simulated recorder's recorded day (three cameras: H.264, MPEG-4 and
// motion JPEG, with sound and measures); the test clicks the window's controls (it learns
// where they are from the test driver preloaded into the program, tests/support/pilote) and
// looks at the screen and at what the recorder receives.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (viewer-calendar.png,
// viewer-playback.png, viewer-playback-recorder-down.png ...).
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/text/format.h"
#include "tests/support/bytes.h"
#include "tests/support/scoped_env.h"
#include "recorder_fields.h"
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

  // accelere: the accelerated display chosen, the push source and the filter modules in the
  // installation's class registry (the installation step), which the viewer is pointed at.
  void Installation(bool lienLent = false, bool accelere = false) {
    ProgrammeViewer::Installation(CamerasDuJour(), lienLent);
    // A measuring point on the first camera: the measure overlay family.
    inst_.WriteFile("DONNEES/mesures_v1.dat",
                    Bytes(5072).U32(4, 1).Text(8, "Temp").I32(29, 1).U32(33, 101).str());
    if (!accelere) return;
    inst_.WriteFile("kp9_directx.ini", "1");
    // The registry named for this test only (the program started next inherits it).
    registre_.emplace(plat::com::kClassRegistryEnv, inst_.Path("com-classes.ini"));
    ASSERT_EQ(plat::com::RegisterServerModule(PUSH_MODULE_FILE), plat::com::S_OK);
    ASSERT_EQ(plat::com::RegisterServerModule(FILTRES_MODULE_FILE), plat::com::S_OK);
  }

  // Once the calendar shows the 10 o'clock recordings (its cell red), Play: playback runs.
  void Joue();
  // The installation step lays the viewer's pictures (Skins: loading picture, logo...).
  void PoseImages() {
    QProcess skins;
    skins.start(KP_SKINS_PROGRAM, {QString::fromStdString(inst_.Path("Skins"))});
    ASSERT_TRUE(skins.waitForFinished(kAttente.count()));
    ASSERT_EQ(skins.exitCode(), 0) << skins.readAllStandardError().toStdString();
  }

  std::optional<testing_support::ScopedEnv> registre_;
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

void LectureProgramme::Joue() {
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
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

// Playback stopped, three cameras on four tiles. The third camera's thumbnail (a camera
// chosen in the tree) dropped on the first tile, and Play clicked while the drop is under way
// (the test driver tells when it is in one of its pauses): Play waits for the drop's end, then
// every tile plays, the dropped camera included, and the recorder is never asked to play the
// camera the drop took off. On a machine so slow that the click comes after the drop, the
// same holds.
TEST_F(LectureProgramme, PlayClickedDuringADropPlaysEveryTileOnceTheDropIsDone) {
  Installation();
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Texte("Titre1").find("Entree") != std::string::npos &&
               Texte("Titre3").find("Bureau") != std::string::npos;
      },
      kAttente))
      << Texte("Titre1") << " / " << Texte("Titre3");
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");
  const QRect play = Position("BoutonPlay");
  ASSERT_FALSE(play.isEmpty());
  const QRect tuile = Position("Image1");
  ASSERT_FALSE(tuile.isEmpty());

  // Bureau chosen in the tree: its thumbnail.
  QRect element;
  ASSERT_TRUE(WaitUntil(
      [&] {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(Commande("element Tree Bureau").c_str(), "ok %d %d %d %d", &x, &y, &w,
                        &h) != 4)
          return false;
        element = QRect(x, y, w, h);
        return true;
      },
      kAttente))
      << "Bureau is not in the camera tree";
  ASSERT_TRUE(Clic("Tree", element.center() - Position("Tree").topLeft()));
  const auto vignette = screen_.WaitForTitle("Vignette", 60000);
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail";
  ASSERT_TRUE(WaitUntil([&] { return Commande("sequence") == "ok 0"; }, kAttente));

  // Dropped on the first tile; Play as soon as the drop is in a pause (or once it is done).
  const std::size_t avant = peer_.Requests().size();
  screen_.Drag(*vignette, QPoint(vignette->geometry.width() / 2, vignette->geometry.height() / 2),
               tuile.center() - vignette->geometry.topLeft());
  bool pendant = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        pendant = Commande("sequence") == "ok 1";
        return pendant || Commande("direct texte Titre1").find("Bureau") != std::string::npos;
      },
      kAttente))
      << "the drop did not start";
  const auto fenetre = FenetreEn(play.center());
  ASSERT_TRUE(fenetre.has_value());
  screen_.Click(*fenetre, play.center() - fenetre->geometry.topLeft());
  if (!pendant) std::printf("the drop was over before Play was clicked\n");

  // The recorder's requests, since the drop, to play a camera's minute under the cursor.
  const std::string minute0 = plat::text::Format("%s\\10\\%s-10-00", jour_.c_str(), jour_.c_str());
  auto demande = [&](const char* camera) {
    const std::vector<std::string> r = peer_.Requests();
    for (std::size_t i = avant; i < r.size(); ++i)
      if (r[i].rfind("MAGNETO;FIC_BLOC;", 0) == 0 &&
          r[i].find(std::string("\\") + camera + "\\" + minute0) != std::string::npos)
        return true;
    return false;
  };

  // Once the drop is done: the dropped camera on its tile, and playing.
  EXPECT_TRUE(
      WaitUntil([&] { return Texte("Titre1").find("Bureau") != std::string::npos; }, kAttente))
      << Texte("Titre1");
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente))
      << Texte("LabelEtatPlay")
      << (demande("Entree") ? " (the recorder was asked to play Entree, which the drop took off)"
                            : "");
  for (const char* camera : {"Bureau", "Quai"})
    EXPECT_TRUE(WaitUntil([&] { return demande(camera); }, kAttente)) << camera;
  // The tiles show the recorded pictures, the dropped camera's tile too, and the cursor moves.
  for (int t = 1; t <= 3; ++t) {
    const std::string image = "Image" + std::to_string(t);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(image)) > 12; }, kAttente)) << image;
  }
  {
    const QImage a = Image("Image1");
    EXPECT_TRUE(WaitUntil([&] { return Image("Image1") != a; }, kAttente))
        << "the dropped camera's tile does not play";
  }
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") != "10:00:00"; }, kAttente));
  Garde(screen_.Grab(), "viewer-playback-play-during-drop.png");
  // Nothing asked to play the camera the drop took off, and still playing.
  EXPECT_FALSE(demande("Entree"));
  EXPECT_EQ(Texte("LabelEtatPlay"), "PLAY");
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// The seconds of a "hh:mm:ss" text (-1 when it is none).
int Secondes(const std::string& t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return -1;
  return std::atoi(t.substr(0, 2).c_str()) * 3600 + std::atoi(t.substr(3, 2).c_str()) * 60 +
         std::atoi(t.substr(6, 2).c_str());
}

// A speed change, a jump (a click on the minute slider) and a step in pause, each made while
// playing: playback goes on every time, from the new moment after the jump, and the recorder
// gets the next minutes' requests.
TEST_F(LectureProgramme, ASpeedChangeAJumpOrAStepWhilePlayingNeverFreezesPlayback) {
  Installation();
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  ASSERT_TRUE(Clic("BoutonPlay"));
  ASSERT_TRUE(WaitUntil([&] { return Secondes(Texte("LabelHeure")) > 10 * 3600; }, kAttente))
      << Texte("LabelHeure");
  // Faster while playing (each click near the gauge's end moves it a page, to x 16 at the
  // second): the cursor goes on.
  for (const char* vitesse : {"x 11", "x 16"}) {
    ASSERT_TRUE(Clic("JaugeVitesse", QPoint(Position("JaugeVitesse").width() - 4, 10)));
    ASSERT_TRUE(WaitUntil([&] { return Texte("LabelVitesse") == vitesse; }, kAttente))
        << Texte("LabelVitesse");
  }
  const int avant = Secondes(Texte("LabelHeure"));
  EXPECT_TRUE(WaitUntil([&] { return Secondes(Texte("LabelHeure")) > avant; }, kAttente));

  // A click at 23 pixels of the minute slider jumps to 10:02:27 (3599 x 23 / 554 - 2).
  ASSERT_TRUE(Clic("CurseurMagneto", QPoint(23, 10)));
  auto minute = [&](int m, const char* camera, const char* extension) {
    return plat::text::Format("\\%s\\%s\\10\\%s-10-%02d.%s", camera, jour_.c_str(), jour_.c_str(),
                              m, extension);
  };
  for (const auto& [camera, extension] : {std::pair{"Entree", "264"}, {"Quai", "mp4"},
                                          {"Bureau", "mjp"}}) {
    ASSERT_TRUE(WaitUntil([&] { return Recu(minute(2, camera, extension)); }, kAttente)) << camera;
  }
  EXPECT_EQ(Texte("LabelEtatPlay"), "PLAY");
  // The cursor moves on from the moment jumped to, and so do the tiles' pictures.
  {
    const QImage a = Image("Image1");
    EXPECT_TRUE(WaitUntil([&] { return Secondes(Texte("LabelHeure")) > 10 * 3600 + 2 * 60 + 30; },
                          kAttente))
        << Texte("LabelHeure");
    EXPECT_TRUE(WaitUntil([&] { return Image("Image1") != a; }, kAttente));
  }
  Garde(screen_.Grab(), "viewer-playback-jump.png");
  // The next minutes follow.
  EXPECT_TRUE(WaitUntil([&] { return Recu(minute(3, "Entree", "264")); }, kAttente));

  // Pause, one step, and playing again: the last minute of the hour's recordings comes.
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  ASSERT_TRUE(Clic("BoutonSuivant"));
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Recu(minute(4, "Entree", "264")); }, kAttente));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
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

  // Stopped, each tile shows its still picture at the cursor, which comes in blocks as in
  // every transfer mode; playing then asks no minute that way.
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  for (int t = 1; t <= 3; ++t) {
    const std::string tuile = "Image" + std::to_string(t);
    ASSERT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << tuile;
  }
  const std::size_t minutesEnBlocs = Requetes("MAGNETO;FIC_INFO;").size();
  ASSERT_NO_FATAL_FAILURE(Joue());
  for (const char* camera : {"Entree", "Quai", "Bureau"}) {
    const std::string debut =
        plat::text::Format("MAG_ADSL_REDUIT;%s;4;%s;10;0;", camera, jour_.c_str());
    EXPECT_TRUE(WaitUntil([&] { return !Requetes(debut).empty(); }, kAttente)) << camera;
  }
  for (int t = 1; t <= 3; ++t) {
    const std::string tuile = "Image" + std::to_string(t);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << tuile;
  }
  EXPECT_TRUE(WaitUntil([&] { return lecture_->ReducedPictures() > 10; }, kAttente));
  EXPECT_EQ(Requetes("MAGNETO;FIC_INFO;").size(), minutesEnBlocs);
  Garde(screen_.Grab(), "viewer-playback-slow-link.png");
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// The recorder lost in the middle of a minute (it breaks off the first camera's second block
// and takes no further connection): the tiles stay in that minute, the tile whose pictures
// stopped shows the installation's default picture, and once the recorder is back the minute
// is asked again and the recorded minutes after it play.
TEST_F(LectureProgramme, ARecorderLostDuringAMinuteKeepsItUntilItReturns) {
  // Two cameras (H.264, MPEG-4), each on its tile.
  ProgrammeViewer::Installation({CamerasDuJour()[0], CamerasDuJour()[1]});
  QImage logo(160, 120, QImage::Format_RGB888);
  logo.fill(QColor(120, 60, 0));
  std::filesystem::create_directories(inst_.Path("Skins"));
  ASSERT_TRUE(logo.save(QString::fromStdString(inst_.Path("Skins/logo.bmp")), "BMP"));
  auto perdu = std::make_shared<std::atomic<bool>>(false);
  const peers::RecorderPeer::Handler blocs = peer_.HandlerFor("MAGNETO;FIC_BLOC");
  peer_.SetHandler("MAGNETO;FIC_BLOC", [this, blocs, perdu](peers::RecorderConnection& c,
                                                           const std::string& r) {
    if (!*perdu && r.find("\\Entree\\") != std::string::npos &&
        r.find("-10-00.264;1;") != std::string::npos) {
      *perdu = true;
      peer_.SetRefuse(true);
      c.EndConnection();
      return;
    }
    blocs(c, r);
  });
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  for (const char* vitesse : {"x 11", "x 16"}) {
    ASSERT_TRUE(Clic("JaugeVitesse", QPoint(Position("JaugeVitesse").width() - 4, 10)));
    ASSERT_TRUE(WaitUntil([&] { return Texte("LabelVitesse") == vitesse; }, kAttente));
  }
  ASSERT_TRUE(Clic("BoutonPlay"));
  ASSERT_TRUE(WaitUntil([&] { return perdu->load(); }, kAttente));
  // Its pictures stop: the first tile shows the default picture, the cursor stays in 10:00.
  const QRect tuile = Position("Image1");
  ASSERT_FALSE(tuile.isEmpty());
  EXPECT_TRUE(WaitUntil(
      [&] { return Pixels(Image("Image1"), QColor(120, 60, 0), 20) * 2 > tuile.width() * tuile.height(); },
      kAttente));
  Garde(screen_.Grab(), "viewer-playback-recorder-lost.png");
  EXPECT_EQ(Texte("LabelHeure").rfind("10:00:", 0), 0u) << Texte("LabelHeure");
  EXPECT_EQ(Texte("LabelEtatPlay"), "PLAY");
  const std::string minute0 =
      plat::text::Format("MAGNETO;FIC_INFO;D:\\rec\\Entree\\%s\\10\\%s-10-00.264;", jour_.c_str(),
                         jour_.c_str());
  const std::size_t demandes = Requetes(minute0).size();
  // Back: the minute is asked again, then the next ones come.
  peer_.SetRefuse(false);
  EXPECT_TRUE(WaitUntil([&] { return Requetes(minute0).size() > demandes; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-01.264;"); },
                        kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure").rfind("10:01:", 0) == 0; }, kAttente))
      << Texte("LabelHeure");
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// The share of a tile's pixels that show the picture of a file, as the tile scales it.
double PartImage(const QImage& tuile, const QImage& fichier) {
  if (tuile.isNull() || fichier.isNull()) return 0;
  const QImage a = tuile.convertToFormat(QImage::Format_RGB32);
  const QImage b = fichier.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
  int proches = 0, n = 0;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2, ++n) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
              std::abs(qBlue(p) - qBlue(q)) < 60)
        ++proches;
    }
  return n > 0 ? static_cast<double>(proches) / n : 0;
}

// Minute mm of 10:00 that a request asks for one camera: a request of a minute file
// ("MAGNETO;...;<root>\dd-mm-yyyy\10\dd-mm-yyyy-10-mm.<ext>;") or of the reduced playback
// ("MAG_ADSL_REDUIT;camera;quality;dd-mm-yyyy;10;mm;ss;"); -1 for another hour or camera.
int MinuteDemandee(const std::string& requete, const std::string& camera, const std::string& jour) {
  if (requete.rfind("MAG_ADSL_REDUIT;", 0) == 0) {
    if (peers::RequestField(requete, 1) != camera || peers::RequestField(requete, 3) != jour ||
        peers::RequestField(requete, 4) != "10")
      return -1;
    return std::atoi(peers::RequestField(requete, 5).c_str());
  }
  const std::string debut = "\\" + camera + "\\" + jour + "\\10\\" + jour + "-10-";
  const std::size_t p = requete.find(debut);
  if (p == std::string::npos || p + debut.size() + 2 > requete.size()) return -1;
  return std::atoi(requete.substr(p + debut.size(), 2).c_str());
}

// Stopped, an H.264 camera's tile shows its recorded picture at the cursor, over the loading
// picture the installation lays: once the calendar put the camera on its tile, and again at the
// moment a click on the minute slider jumps to.
class ImageFixe : public LectureProgramme {
 protected:
  // entiere: the recorder record asks for minutes as whole files, else they come in blocks.
  void Verifie(bool entiere);
};

void ImageFixe::Verifie(bool entiere) {
  ProgrammeViewer::Installation({CamerasDuJour()[0]});
  if (entiere) {
    std::string enregistreur = inst_.ReadFile("DONNEES/enregistreurs_v1.dat");
    ASSERT_GT(enregistreur.size(), 3350u);
    enregistreur[3350] = 1;  // minutes sent as whole files
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", enregistreur);
  }
  ASSERT_NO_FATAL_FAILURE(PoseImages());
  const QImage chargement(QString::fromStdString(inst_.Path("Skins/load.jpg")));
  ASSERT_FALSE(chargement.isNull());
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  // The recorded picture (the test pattern's many colours), not the loading picture.
  QImage fixe;
  auto enregistree = [&] {
    fixe = Image("Image1");
    return Couleurs(fixe) > 12 && PartImage(fixe, chargement) < 0.5;
  };
  EXPECT_TRUE(WaitUntil(enregistree, kAttente)) << PartImage(fixe, chargement);
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");
  const std::string requete = entiere ? "MAGNETO;FICHIER;" : "MAGNETO;FIC_INFO;";
  auto demandee = [&](int minute) {
    for (const std::string& r : Requetes(requete))
      if (MinuteDemandee(r, "Entree", jour_) == minute) return true;
    return false;
  };
  EXPECT_TRUE(demandee(0));
  Garde(screen_.Grab(), entiere ? "viewer-still-h264-whole.png" : "viewer-still-h264.png");

  // A click at 23 pixels of the minute slider jumps to 10:02:27 (3599 x 23 / 554 - 2): the tile
  // shows the picture of that moment.
  const QImage premiere = fixe;
  ASSERT_TRUE(Clic("CurseurMagneto", QPoint(23, 10)));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:02:27"; }, kAttente))
      << Texte("LabelHeure");
  EXPECT_TRUE(WaitUntil([&] { return demandee(2); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return enregistree() && fixe != premiere; }, kAttente))
      << PartImage(fixe, chargement);
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");
}

TEST_F(ImageFixe, StoppedAnH264TileShowsItsStillPictureFromBlocks) {
  Verifie(false);
}

TEST_F(ImageFixe, StoppedAnH264TileShowsItsStillPictureFromAWholeMinute) {
  Verifie(true);
}

// Two sites, each with its own recorder: Nord (Entree, H.264, and Bureau, motion JPEG) on the
// fixture's recorder and Sud (Quai, MPEG-4) on a second one, all recorded from 10:00 to 10:59,
// the installation's pictures laid by its installation step. Sud's recorder stops while the
// three tiles play: Nord's tiles go on minute after minute, Quai's tile shows the default
// picture of the installation and asks again; Sud's recorder back on its port, Quai's tile
// plays again from the cursor's minute.
class DeuxEnregistreurs : public LectureProgramme {
 protected:
  // The installation, the viewer started in multi-site mode, playback chosen for every camera:
  // tuiles_ holds the tile of each camera (by its title). Nord records no minute absenteNord
  // (-1: every minute); the fixture's day beneath it on the same peer answers for the minutes
  // it lacks, so a minute missing from both is past 10:04.
  void Demarre(bool lienLent, int absenteNord = -1);
  // A minute takes a few seconds, a loaded machine's well over a minute.
  static constexpr std::chrono::milliseconds kMinutes{400'000};
  // Sud's recorder stops and comes back while the tiles play, as above; the screen of the
  // recorder out of reach is kept as `capture`.
  void SudEnPanneEtDeRetour(const char* capture);
  // The latest minute of 10:00 a recorder was asked for a camera, from its request `depuis` on
  // (-1: none).
  int Derniere(const peers::RecorderPeer& p, const std::string& camera,
               std::size_t depuis = 0) const {
    int m = -1;
    const std::vector<std::string> r = p.Requests();
    for (std::size_t i = depuis; i < r.size(); ++i)
      m = std::max(m, MinuteDemandee(r[i], camera, jour_));
    return m;
  }

  // Destroyed after TearDown, which ends the viewer first.
  std::unique_ptr<peers::RecorderPlayback> nord_;
  std::unique_ptr<peers::RecorderPeer> sudPeer_;
  std::unique_ptr<peers::RecorderPlayback> sud_;
  std::map<std::string, std::string> tuiles_;
  QImage logo_;
};

void DeuxEnregistreurs::Demarre(bool lienLent, int absenteNord) {
  auto jourLong = [&](const std::vector<std::string>& noms, int absente) {
    peers::RecordedDay d = peers::DefaultRecordedDay(jour_);
    peers::RecordedDay j;
    j.day = jour_;
    for (std::size_t i = 0; i < d.cameras.size(); ++i) {
      if (std::find(noms.begin(), noms.end(), d.cameras[i].name) == noms.end()) continue;
      j.cameras.push_back(d.cameras[i]);
      j.minutes.emplace_back();
      for (int m = 0; m < 60; ++m)
        if (m != absente) j.minutes.back().push_back({10, m, false, false, false, false});
    }
    return j;
  };
  nord_ = std::make_unique<peers::RecorderPlayback>(peer_, jourLong({"Entree", "Bureau"}, absenteNord),
                                                    flux_);
  sudPeer_ = std::make_unique<peers::RecorderPeer>();
  sud_ = std::make_unique<peers::RecorderPlayback>(*sudPeer_, jourLong({"Quai"}, -1), flux_);
  // A slow link's minute of 60 thinned pictures takes a few seconds.
  for (peers::RecorderPlayback* r : {nord_.get(), sud_.get()}) {
    r->SetReducedPicturesPerMinute(60);
    r->SetReducedIntervalMs(10);
  }

  const std::vector<CameraTest> camerasNord = {CamerasDuJour()[0], CamerasDuJour()[2]};
  const std::vector<CameraTest> camerasSud = {CamerasDuJour()[1]};
  ProgrammeViewer::Installation(camerasNord, lienLent);
  auto site = [&](const std::string& nom, int port, const std::vector<CameraTest>& cameras) {
    std::vector<std::uint32_t> ids;
    std::string octets;
    for (const CameraTest& c : cameras) {
      ids.push_back(static_cast<std::uint32_t>(c.id));
      sites_test::Camera camera;
      camera.id = c.id;
      camera.libelle = c.nom;
      camera.codec = c.codec;
      camera.adresse = "127.0.0.1";
      camera.stockage = c.racine;
      octets += sites_test::OctetsCamera(camera);
    }
    std::string enregistreur =
        sites_test::OctetsEnregistreur(1, sites_test::kEnregistreurDistant, ids, port);
    enregistreur[2832] = 1;  // anonymous connections accepted
    inst_.WriteFile("DONNEES/" + nom + "/enregistreurs_v1.dat", enregistreur);
    inst_.WriteFile("DONNEES/" + nom + "/cameras_v1.dat", octets);
  };
  site("Nord", peer_.Port(), camerasNord);
  site("Sud", sudPeer_->Port(), camerasSud);
  inst_.WriteFile("DONNEES/sites.ini",
                  plat::text::Format("2\r\nNord\r\n127.0.0.1\r\n%d\r\nSud\r\n127.0.0.1\r\n%d\r\n",
                                     peer_.Port(), sudPeer_->Port()));
  ASSERT_NO_FATAL_FAILURE(PoseImages());
  logo_ = QImage(QString::fromStdString(inst_.Path("Skins/logo.bmp")));
  ASSERT_FALSE(logo_.isNull());

  Lance("MULTI DIRECT");
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (int t = 1; t <= 4; ++t)
          for (const char* c : {"Entree", "Bureau", "Quai"})
            if (Texte("Titre" + std::to_string(t)).find(c) != std::string::npos)
              tuiles_[c] = "Image" + std::to_string(t);
        return tuiles_.size() == 3;
      },
      kAttente));
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(0, 0, 255)) > 100; }, kAttente));
}

void DeuxEnregistreurs::SudEnPanneEtDeRetour(const char* capture) {
  for (const auto& [camera, tuile] : tuiles_) {
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << camera;
  }

  // Sud's recorder stops.
  sudPeer_->SetDown(true);
  const int panne = std::max(Derniere(*sudPeer_, "Quai"), Derniere(peer_, "Entree"));
  // Nord's tiles go on into the next minutes, with new pictures.
  for (const char* camera : {"Entree", "Bureau"}) {
    EXPECT_TRUE(WaitUntil([&] { return Derniere(peer_, camera) >= panne + 2; }, kMinutes))
        << camera << " stays at " << Derniere(peer_, camera) << " (" << panne << ")";
    const QImage avant = Image(tuiles_[camera]);
    EXPECT_TRUE(WaitUntil([&] { return Image(tuiles_[camera]) != avant; }, kAttente)) << camera;
  }
  // Quai's tile shows the default picture.
  EXPECT_TRUE(WaitUntil([&] { return PartImage(Image(tuiles_["Quai"]), logo_) > 0.8; }, kAttente))
      << PartImage(Image(tuiles_["Quai"]), logo_);
  EXPECT_EQ(Texte("LabelEtatPlay"), "PLAY");
  Garde(screen_.Grab(), capture);

  // Back on its port: Quai's tile asks for the cursor's minute, not the one it lost, and plays.
  const std::size_t avantRetour = sudPeer_->Requests().size();
  const int curseur = Derniere(peer_, "Entree");
  sudPeer_->SetDown(false);
  auto premiere = [&] {
    const std::vector<std::string> r = sudPeer_->Requests();
    for (std::size_t i = avantRetour; i < r.size(); ++i)
      if (const int m = MinuteDemandee(r[i], "Quai", jour_); m >= 0) return m;
    return -1;
  };
  EXPECT_TRUE(WaitUntil([&] { return premiere() >= 0; }, kAttente));
  EXPECT_GE(premiere(), curseur);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage i = Image(tuiles_["Quai"]);
        return Couleurs(i) > 12 && PartImage(i, logo_) < 0.5;
      },
      kAttente));
  // And the tiles keep in step: Quai's next minute comes with Nord's.
  const int repris = Derniere(*sudPeer_, "Quai", avantRetour);
  EXPECT_TRUE(WaitUntil([&] { return Derniere(*sudPeer_, "Quai") > repris; }, kMinutes));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// The tiles play the minute files at x 16.
TEST_F(DeuxEnregistreurs, OneRecorderOutOfReachLetsTheOtherRecordersTilesPlayOn) {
  ASSERT_NO_FATAL_FAILURE(Demarre(false));
  for (const char* vitesse : {"x 11", "x 16"}) {
    ASSERT_TRUE(Clic("JaugeVitesse", QPoint(Position("JaugeVitesse").width() - 4, 10)));
    ASSERT_TRUE(WaitUntil([&] { return Texte("LabelVitesse") == vitesse; }, kAttente));
  }
  ASSERT_TRUE(Clic("BoutonPlay"));
  SudEnPanneEtDeRetour("viewer-playback-recorder-down.png");
}

// Over a slow link the tiles play the reduced pictures that each recorder sends.
TEST_F(DeuxEnregistreurs, OverASlowLinkOneRecorderOutOfReachLetsTheOtherRecordersTilesPlayOn) {
  ASSERT_NO_FATAL_FAILURE(Demarre(true));
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return nord_->ReducedPictures() > 0 && sud_->ReducedPictures() > 0; },
                        kAttente));
  SudEnPanneEtDeRetour("viewer-playback-slow-link-recorder-down.png");
}

// Sud's recorder out of reach, and Nord holds no 10:06: Nord's answer (no such minute) counts
// its tiles' minute finished, so the cursor passes 10:06 as it does with both recorders up,
// and Nord's tiles play 10:07.
TEST_F(DeuxEnregistreurs, AMinuteMissingAtOneRecorderWhileTheOtherIsOutOfReachIsPassed) {
  ASSERT_NO_FATAL_FAILURE(Demarre(false, 6));
  for (const char* vitesse : {"x 11", "x 16"}) {
    ASSERT_TRUE(Clic("JaugeVitesse", QPoint(Position("JaugeVitesse").width() - 4, 10)));
    ASSERT_TRUE(WaitUntil([&] { return Texte("LabelVitesse") == vitesse; }, kAttente));
  }
  sudPeer_->SetDown(true);
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Derniere(peer_, "Entree") >= 7; }, kMinutes))
      << "Nord asked up to " << Derniere(peer_, "Entree") << ", the cursor at "
      << Texte("LabelHeure");
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure").rfind("10:07:", 0) == 0; }, kAttente))
      << Texte("LabelHeure");
  for (const auto& [camera, tuile] : tuiles_) {
    if (camera == "Quai") continue;
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << camera;
  }
  EXPECT_EQ(Texte("LabelEtatPlay"), "PLAY");
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// Over a slow link, a minute that the recorder answers with keep-alives and then its end
// marker, without a single picture: the panel moves on to the next minute all the same.
TEST_F(LectureProgramme, OverASlowLinkAMinuteWithoutAPictureLetsTheNextOneFollow) {
  Installation(true);
  const peers::RecorderPeer::Handler reduit = peer_.HandlerFor("MAG_ADSL_REDUIT");
  peer_.SetHandler("MAG_ADSL_REDUIT", [reduit](peers::RecorderConnection& c, const std::string& r) {
    if (peers::RequestField(r, 5) != "0") {
      reduit(c, r);
      return;
    }
    for (int i = 0; i < 4; ++i) {
      if (c.Stopping() || !c.Send("BIDON")) return;
      c.WaitRead(30'000);  // each keep-alive is a read of its own
      c.Pause(400);
    }
    c.Send("##HORSLIMITE##");
    c.EndConnection();
  });
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  ASSERT_NO_FATAL_FAILURE(Joue());
  for (const char* camera : {"Entree", "Quai", "Bureau"}) {
    const std::string suivante =
        plat::text::Format("MAG_ADSL_REDUIT;%s;4;%s;10;1;0;", camera, jour_.c_str());
    EXPECT_TRUE(WaitUntil([&] { return !Requetes(suivante).empty(); }, kAttente)) << camera;
  }
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure").rfind("10:01:", 0) == 0; }, kAttente))
      << Texte("LabelHeure");
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image("Image1")) > 12; }, kAttente));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// With the accelerated display the recorded pictures go, undecoded, through each tile's graph:
// the tiles' controls show them (the screen, not the ordinary pictures, which stay hidden),
// pause holds the picture, a step moves it on, and live mode takes the graphs back.
TEST_F(LectureProgramme, WithTheAcceleratedDisplayTheRecordingsPlayThroughTheTilesGraphs) {
  Installation(false, true);
  Lance();
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
  ASSERT_NO_FATAL_FAILURE(Joue());

  // The part of the screen a tile's control covers.
  auto ecranTuile = [&](int t) {
    const QRect r = Position("QSDirectXH264_" + std::to_string(t));
    return r.isEmpty() ? QImage() : screen_.Grab().copy(r);
  };
  for (int t = 1; t <= 3; ++t) {
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(ecranTuile(t)) > 12; }, kAttente)) << t;
    EXPECT_TRUE(Position("Image" + std::to_string(t)).isEmpty()) << t;
  }
  Garde(screen_.Grab(), "viewer-accelerated-playback.png");
  // The accelerated display ran: no box said it could not.
  EXPECT_EQ(inst_.ReadFile("boites.log").find("affichage acc"), std::string::npos)
      << inst_.ReadFile("boites.log");

  // Paused, the H.264 tile (ten moving pictures a second) holds its picture; a step moves it.
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  QImage tenue;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage a = ecranTuile(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        tenue = ecranTuile(1);
        return !a.isNull() && a == tenue;
      },
      kAttente));
  ASSERT_TRUE(Clic("BoutonSuivant"));
  EXPECT_TRUE(WaitUntil([&] { return ecranTuile(1) != tenue; }, kAttente));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));

  // Back to live: each playback thread gives its tile's graph back (no live camera here, so
  // the controls stay hidden).
  ASSERT_TRUE(Clic("BoutonLive"));
  EXPECT_TRUE(screen_.WaitForTitle("Monitoring", 60000));
  for (int t = 1; t <= 3; ++t) {
    EXPECT_TRUE(WaitUntil([&] { return Position("QSDirectXH264_" + std::to_string(t)).isEmpty(); },
                          kAttente))
        << t;
  }
}

}  // namespace
