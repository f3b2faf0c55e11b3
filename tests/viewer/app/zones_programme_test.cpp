// Zone-mode playback in the built viewer: a zone client started by the zone's software
// ("ZONES <zone> <number> <camera rights> <rights>") on a virtual X screen of its own, its zone
// list in zones.ini and no record file, against the simulated recorder's recorded day. The
// client opens in playback on its zone's camera; the operator picks an hour, plays, pauses and
// steps back, as the test driver preloaded into the program tells where the controls are.
//
// With KP_VIEWER_GRAB_DIR set, the screen is kept there (viewer-zone-playback.png).
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <string>
#include <thread>

#include "platform/text/format.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

using namespace programme_x11;
using testing_support::WaitUntil;

class ZonesProgramme : public ProgrammeViewer {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    ServitJourEnregistre();
  }

  // A zone client's installation: its zone list and nothing in DONNEES. The first group is
  // another recorder (127.0.0.2, where nothing listens) that also has a camera 101; the zone
  // "porche" number 3 is camera 101 of the simulated recorder.
  void InstallationZones() {
    const int port = peer_.Port();
    auto ligne = [](const char* zone, const char* hote, int port, int droits, const char* camera,
                    int codec, const char* racine, int id, int valeur) {
      return plat::text::Format("%s;%s;%d;%d;%s;%d;1;0;0;0;%s;%d;;;;;%d;\r\n", zone, hote, port,
                                droits, camera, codec, racine, id, valeur);
    };
    inst_.WriteFile("zones.ini",
                    "[Zones]\r\n127.0.0.1\r\n" +
                        ligne("parvis", "127.0.0.2", port, 4, "Autre", 2, "D:\\rec\\Autre", 101, 1) +
                        ligne("porche", "127.0.0.1", port, 1, "Entree", 2, "D:\\rec\\Entree", 101, 3) +
                        ligne("porche", "127.0.0.1", port, 2, "Quai", 0, "D:\\rec\\Quai", 102, 4) +
                        ligne("porche", "127.0.0.1", port, 3, "Bureau", 1, "D:\\rec\\Bureau", 103, 5));
  }

  // The recorder's requests for the whole file of a minute of Entree.
  std::vector<std::string> FichiersEntree(int minute) {
    return Requetes(plat::text::Format("MAGNETO;FICHIER;D:\\rec\\Entree\\%s\\10\\%s-10-%02d.264",
                                       jour_.c_str(), jour_.c_str(), minute));
  }
};

TEST_F(ZonesProgramme, AZoneClientPlaysItsZonesCameraAsWholeMinuteFilesAndStepsBack) {
  InstallationZones();
  Lance("ZONES porche 3 11111 31");
  // Straight into playback, the zone list in the model (with the rights of the command line),
  // the zone's camera on the one tile.
  ASSERT_TRUE(screen_.WaitForTitle("Magn\xC3\xA9to", 60000)) << Commande("fenetres");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Texte("LabelMultiZones") == "Client multi-zones : 2 enregistreurs, 4 cam\xC3\xA9ras";
      },
      kAttente))
      << Texte("LabelMultiZones");
  EXPECT_TRUE(Position("BoutonCalendrier").isEmpty());
  EXPECT_TRUE(Position("Image2").isEmpty());  // one tile
  // The hour bar asks the zone's recorder about its camera: 10 h holds recordings.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Recu(plat::text::Format("MAGNETO;AL_HEURE;D:\\rec\\Entree;%s;10;", jour_.c_str()));
      },
      kAttente));
  ASSERT_TRUE(Clic("H10"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kAttente))
      << Texte("LabelHeure");

  // Play: the minute comes as one whole file, never as blocks, and its pictures show.
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return !FichiersEntree(0).empty(); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image("Image1")) > 12; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") >= "10:00:03"; }, kAttente))
      << Texte("LabelHeure");
  EXPECT_TRUE(Requetes("MAGNETO;FIC_BLOC;").empty());
  Garde(screen_.Grab(), "viewer-zone-playback.png");

  // Paused, the tile holds its picture; a step back shows an earlier one, out of the minute
  // already held (the file is not fetched again).
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  QImage tenue;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage a = Image("Image1");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        tenue = Image("Image1");
        return !a.isNull() && a == tenue;
      },
      kAttente));
  ASSERT_TRUE(Clic("BoutonPrecedent"));
  EXPECT_TRUE(WaitUntil([&] { return Image("Image1") != tenue; }, kAttente));
  EXPECT_EQ(FichiersEntree(0).size(), 1u);
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
  // Nothing of the other recorder's camera 101 was asked for.
  EXPECT_TRUE(RequetesAvec("D:\\rec\\Autre").empty());
}

}  // namespace
