// The settings program as the installer meets it: pages that open unmodified, a quit that
// answers at once, and no visible menu item that does nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "suite/records/camera.h"
#include "suite/records/monitoring.h"
#include "suite/records/recorder.h"
#include "suite/records/transmitter.h"
#include "suite/startup_load.h"
#include "tests/peers/http_camera.h"
#include "tests/settings/engine/programme_fixture.h"

namespace {

using programme::Attend;
using programme::Programme;

class Defauts : public Programme {
 protected:
  // An installation as the program leaves it: the single records of a first start saved,
  // the recorder on 127.0.0.1, cameras made by the store's own code on the catalogue's
  // motion-JPEG model.
  void Installation(std::initializer_list<const char*> cameras) {
    Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
    ASSERT_TRUE(ChargeParametresEnregistreurs());
    std::snprintf(TableEnregistreurs.ParamEnregistreurs[0].AdresseIp,
                  sizeof TableEnregistreurs.ParamEnregistreurs[0].AdresseIp, "127.0.0.1");
    ASSERT_TRUE(SauveParametresEnregistreurs());
    ASSERT_TRUE(ChargeParametresTransmetteurs() && SauveParametresTransmetteurs());
    ASSERT_TRUE(ChargeParametresMonitoring() && SauveParametresMonitorings());
    for (const char* libelle : cameras) CameraNeuve(libelle);
  }
  // The main window shows the configuration's state once a second: the disc stays dark over
  // more than a period (what must not happen, over a window a slow machine only shortens).
  bool DisqueEteint() {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
    while (std::chrono::steady_clock::now() < fin) {
      if (Visible("ImageDataStatus")) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  void QuitteAvec(const std::string& commande);
  bool Visible(const std::string& controle) {
    return Commande("place " + controle).rfind("ok", 0) == 0;
  }
  // The tree's rows: property, id, object.
  std::vector<std::vector<std::string>> Rangees() {
    std::vector<std::vector<std::string>> r;
    std::istringstream lignes(Commande("arbre"));
    for (std::string ligne; std::getline(lignes, ligne);) {
      std::vector<std::string> champs;
      std::size_t debut = 0;
      for (std::size_t fin; (fin = ligne.find('|', debut)) != std::string::npos; debut = fin + 1) {
        champs.push_back(ligne.substr(debut, fin - debut));
      }
      champs.push_back(ligne.substr(debut));
      if (champs.size() == 4) r.push_back({champs[1], champs[2], champs[3]});
    }
    return r;
  }
};

// Every page the tree opens shows its record unmodified: no OK or Cancel button, and the
// red "modified" disc of the main window stays dark, the wrong-way and storage pages
// included (a storage record without closure dates, a camera whose doors were never drawn);
// and none has a control out of the page area's reach.
TEST_F(Defauts, EveryPageOpensUnmodified) {
  Installation({"Entree", "Parking"});
  Lance();
  // Saved once, the configuration holds nothing to save: the disc goes dark.
  ASSERT_EQ(Commande("clic MenuFichierEnvoi"), "ok");
  ASSERT_TRUE(Attend([&] { return !Visible("ImageDataStatus"); }));
  EXPECT_TRUE(DisqueEteint());
  std::set<std::string> vues;
  for (const auto& r : Rangees()) {
    const std::string id = r[1].empty() ? "-" : r[1];
    if (r[0].empty() || r[2].empty() || r[1].find_first_of(" \t") != std::string::npos) continue;
    if (!vues.insert(r[0] + " " + r[2]).second) continue;
    ASSERT_EQ(Commande("noeud " + r[0] + " " + id + " " + r[2]), "ok") << r[0] << " " << r[2];
    // The dispatch and the page's first paint are over once the driver answers again.
    Commande("fenetres");
    EXPECT_FALSE(Visible("ButtonOk")) << r[0] << " " << r[2] << " opened modified";
    // At the window's design size every control of the page stands in the page area, or in
    // a scrolling area within it.
    EXPECT_EQ(Commande("hors PanelForm"), "ok") << r[0] << " " << r[2];
    EXPECT_TRUE(DisqueEteint()) << "the disc lit after " << r[0] << " " << r[2];
  }
  EXPECT_GE(vues.size(), 8u);
}

// A first start: no recorder, transmitter or monitoring record yet. The load makes them with
// their defaults, which counts as a change: the disc is lit at once, so that the installer
// sends the new installation's records, and nothing is written before. "Envoyer" writes them
// as the store's own code makes a first record, byte for byte, and the disc goes dark.
TEST_F(Defauts, FirstStartOffersToSendTheDefaultRecords) {
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
  CameraNeuve("Entree");
  // The first records as the store makes them from no file, in this process, on the same
  // machine address as the program's.
  AdresseIpLocale();
  ASSERT_TRUE(ChargeParametresEnregistreurs() && ChargeParametresTransmetteurs() &&
              ChargeParametresMonitoring());
  const auto octets = [](const void* r, std::size_t n) {
    return std::string(static_cast<const char*>(r), n);
  };
  const std::string enregistreur =
      octets(&TableEnregistreurs.ParamEnregistreurs[0], sizeof(TParamEnregistreur));
  const std::string transmetteur =
      octets(&TableTransmetteurs.ParamTransmetteurs[0], sizeof(TParamTransmetteur));
  const std::string monitoring =
      octets(&TableMonitorings.ParamMonitorings[0], sizeof(TParamMonitoring));
  Lance();
  ASSERT_TRUE(Attend([&] { return Visible("ImageDataStatus"); })) << "the disc dark at start";
  for (const char* fichier : {"enregistreurs_v1.dat", "transmetteurs_v1.dat", "monitorings_v1.dat"}) {
    EXPECT_TRUE(Donnee(fichier).empty()) << fichier << " written before the installer sent it";
  }

  ASSERT_EQ(Commande("clic MenuFichierEnvoi"), "ok");
  ASSERT_TRUE(Attend([&] { return !Visible("ImageDataStatus"); }));

  EXPECT_EQ(Donnee("enregistreurs_v1.dat"), enregistreur);
  EXPECT_EQ(Donnee("transmetteurs_v1.dat"), transmetteur);
  EXPECT_EQ(Donnee("monitorings_v1.dat"), monitoring);
}

// Two programs opened on one installation from two runtime folders (two users' sessions, two
// message buses): the second ends at once, as a second instance does, after calling the
// first back from its minimised state; it deletes none of the first's pending folder actions
// and saves nothing over its records. The installation's lock names the first.
TEST_F(Defauts, SecondProgramOnTheInstallationEndsWhateverItsRuntimeFolder) {
  Installation({"Entree"});
  Lance();
  const std::string enAttente = "RenameDir\tc:\\stockage\\entree\tc:\\stockage\\hall\n";
  inst.WriteFile("DONNEES/~filemanager.txt", enAttente);
  const std::string cameras = Donnee("cameras_v1.dat");
  EXPECT_EQ(inst.ReadFile("Zorovidi.lock").rfind("pid=", 0), 0u) << inst.ReadFile("Zorovidi.lock");
  ASSERT_EQ(Commande("reduit TFormReglage"), "ok");
  ASSERT_TRUE(Attend([&] {
    return Commande("fenetres").find("TFormReglage|") != std::string::npos &&
           Commande("fenetres").find("|reduite") != std::string::npos;
  })) << Commande("fenetres");
  const auto lignesJournal = [&] {
    std::vector<std::string> lignes;
    std::istringstream tout(inst.ReadFile("Zorovidi.log"));
    for (std::string l; std::getline(tout, l);) lignes.push_back(l);
    return lignes;
  };
  const auto debutsDans = [](const std::vector<std::string>& lignes) {
    return std::count_if(lignes.begin(), lignes.end(), [](const std::string& l) {
      return l.find("but application") != std::string::npos;
    });
  };
  const auto debuts = debutsDans(lignesJournal());
  ASSERT_EQ(debuts, 1);

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KP9_RUNTIME_DIR", QString::fromStdString(inst.Path("runtime-2")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(QString::fromStdString(inst.Dir()));
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QString::fromStdString(testing_support::BuildPath(KP_ZOROVIDI_PROGRAM)), {});
  ASSERT_TRUE(second.waitForFinished(testing_support::kLongWaitMs)) << "the second stays open";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  EXPECT_TRUE(Attend([&] {
    const std::string f = Commande("fenetres");
    return f.find("TFormReglage|") != std::string::npos && f.find("|reduite") == std::string::npos;
  })) << "the first was not called back: "
      << Commande("fenetres");
  EXPECT_FALSE(Termine());
  EXPECT_EQ(inst.ReadFile("DONNEES/~filemanager.txt"), enAttente);
  EXPECT_EQ(Donnee("cameras_v1.dat"), cameras);
  // The second's start and end in the shared journal, and nothing of its own between.
  const std::vector<std::string> lignes = lignesJournal();
  ASSERT_GE(lignes.size(), 2u);
  EXPECT_NE(lignes[lignes.size() - 2].find("but application"), std::string::npos);
  EXPECT_NE(lignes.back().find("Fin application"), std::string::npos);
  EXPECT_EQ(debutsDans(lignes), debuts + 1);
}

}  // namespace

namespace {

// "Fichier > Quitter" and the close box answer at once, a camera page being open: the
// question comes, and once it is answered the program ends, with no later click in the
// tree, the preview streaming from the camera.
void Defauts::QuitteAvec(const std::string& commande) {
  peers::HttpCameraOptions o;
  o.jpegs = {programme::JpegCarre(320, 240, 0, 0, 40)};
  peers::HttpCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
  Camera(1, "Entree", 0, 1, camera.Port());
  Lance();
  Ouvre(1, "SETUP");
  ASSERT_TRUE(Attend([&] { return !camera.Requests().empty(); })) << "the preview never asked";
  ASSERT_EQ(Commande(commande), "ok");
  ASSERT_TRUE(Attend([&] { return Commande("fenetres").find("TFormMessage|") != std::string::npos; }))
      << Commande("fenetres");
  ASSERT_EQ(Commande("clic ButtonOk"), "ok");
  EXPECT_TRUE(Attend([&] { return Termine(); }, std::chrono::milliseconds(20000)))
      << "the program did not end";
}

TEST_F(Defauts, QuitFromTheMenuAnswersAtOnce) {
  QuitteAvec("clic MenuQuitter");
}

TEST_F(Defauts, TheCloseBoxAnswersAtOnce) {
  QuitteAvec("ferme TFormReglage");
}

// No visible menu item is one that does nothing: "Quitter sans sauvegarder" stays hidden.
TEST_F(Defauts, NoVisibleMenuItemDoesNothing) {
  Installation({"Entree"});
  Lance();
  const std::string textes = Commande("textes");
  EXPECT_NE(textes.find("|MenuQuitter|menu|"), std::string::npos) << textes;
  EXPECT_EQ(textes.find("sans sauvegarder"), std::string::npos);
  EXPECT_EQ(textes.find("MenuAbandon"), std::string::npos);
}

}  // namespace
