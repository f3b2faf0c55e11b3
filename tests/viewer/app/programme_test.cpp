// The built viewer program against the simulated recorder: the configuration download in
// its modes, answered by an operator at the program's screen (Qt's VNC platform, keys sent
// from 127.0.0.1), and the "RELOAD" datagram with its upload (offscreen). Where the test must
// read what the program shows (a box's text, where its window stands), the test driver is
// preloaded (tests/support/pilote): it answers each box with its default button and lists it.
//
// The operator presses Enter until the recorder sees the first request: the first Enter
// answers "Yes" to the download question (its default button), the next one is "OK" in the
// download dialog. Keys sent while no window has the focus are simply lost.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QUdpSocket>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "app_fixture.h"
#include "recorder_config.h"
#include "recorder_peer.h"
#include "tests/support/installation.h"
#include "tests/support/vnc_client.h"
#include "tests/viewer/core/sites_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using viewer_app_test::EnregistreurOctets;
using testing_support::VncClient;

bool AttendQue(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int PortUdpLibre() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

std::string Camera(int id, const std::string& libelle) {
  return Bytes(15928).I32(4, id).Text(8, libelle).U8(39, 1).str();
}

std::map<std::string, std::string> Fichiers(const std::string& dossier) {
  std::map<std::string, std::string> f;
  for (const auto& e : fs::recursive_directory_iterator(dossier)) {
    if (e.is_regular_file()) {
      f[fs::relative(e.path(), dossier).string()] = testing_support::ReadAll(e.path().string());
    }
  }
  return f;
}

class ViewerProgramTest : public ::testing::Test {
 protected:
  ViewerProgramTest() : inst_(Options()) {}
  static testing_support::TempInstallation::Options Options() {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }
  void SetUp() override {
    config_ = std::make_unique<peers::RecorderConfig>(peer_);
    inst_.WriteFile("kp9_directx.ini", "0");
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }
  // The old copy: a record naming the simulated recorder (as another machine's).
  void AncienneCopie(int portConfig = 0) {
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                    EnregistreurOctets(sites_test::kEnregistreurDistant)
                        .I32(2747, peer_.Port())
                        .I32(2807, portConfig)
                        .str());
    inst_.WriteFile("DONNEES/cameras_v1.dat", Camera(9, "Ancienne"));
    inst_.WriteFile("DONNEES/feries_v1.dat", "ANCIENS FERIES");
  }
  void Serveur() {
    config_->SetDataFile(
        "enregistreurs_v1.dat",
        EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, peer_.Port()).str());
    config_->SetDataFile("cameras_v1.dat", Camera(1, "Hall") + Camera(2, "Quai"));
    config_->SetDataFile("monitorings_v1.dat", std::string(110931, 'm'));
    config_->SetDataFile("peripheriques_v2.dat", "PERIPHERIQUES");
    config_->SetDataFile("Hall.bmp", "HALL");
  }
  void Lance(const QStringList& arguments, bool ecran, bool pilote = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (pilote) {
      pilote_ = inst_.Path("pilote");
      fs::create_directories(pilote_);
      env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
      env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
      env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
      const QString asan = env.value("ASAN_OPTIONS");
      env.insert("ASAN_OPTIONS",
                 (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0:verify_asan_link_order=0");
    }
    if (ecran) {
      portVnc_ = testing_support::FreeLoopbackPort();
      env.insert("QT_QPA_PLATFORM", QString("vnc:size=1024x768:port=%1").arg(portVnc_));
    } else {
      env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    viewer_.setProcessEnvironment(env);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer_.start(QStringLiteral(VIEWER_PROGRAM), arguments);
    ASSERT_TRUE(viewer_.waitForStarted(10000));
  }
  // The operator presses Enter until the recorder has seen a request.
  void RepondOuiPuisOk() {
    VncClient operateur;
    ASSERT_TRUE(operateur.Connect(portVnc_, 30000));
    ASSERT_TRUE(AttendQue(
        [&] {
          if (!peer_.Requests().empty()) return true;
          operateur.Key(VncClient::kReturn);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          return !peer_.Requests().empty();
        },
        60000));
  }
  // One command to the driver and its reply ("" when none came).
  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    fs::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!AttendQue([&] { return fs::exists(reponse); }, 60000)) return {};
    return testing_support::ReadAll(reponse);
  }
  // The boxes the program showed, "caption|text" (UTF-8) a line.
  std::string Boites() { return inst_.ReadFile("pilote/boites"); }
  int Demandes(const std::string& chemin) {
    int n = 0;
    for (const std::string& r : peer_.Requests()) {
      n += r == "MAGNETO;FIC_INFO;" + chemin + ";" ? 1 : 0;
    }
    return n;
  }

  testing_support::TempInstallation inst_;
  peers::RecorderPeer peer_;
  std::unique_ptr<peers::RecorderConfig> config_;
  QProcess viewer_;
  int portVnc_ = 0;
  std::string pilote_;
  int numero_ = 0;
};

TEST_F(ViewerProgramTest, DownloadAnsweredAtTheScreenFillsDonnees) {
  AncienneCopie();
  Serveur();
  Lance({"DEBUG"}, true);
  RepondOuiPuisOk();
  ASSERT_TRUE(AttendQue(
      [&] {
        return inst_.ReadFile("DONNEES/cameras_v1.dat") == Camera(1, "Hall") + Camera(2, "Quai") &&
               !fs::exists(inst_.Path("DONNEES.TELECHARGEMENT"));
      },
      60000));
  EXPECT_EQ(inst_.ReadFile("DONNEES/monitorings_v1.dat"), std::string(110931, 'm'));
  EXPECT_EQ(inst_.ReadFile("DONNEES/peripheriques_v2.dat"), "PERIPHERIQUES");
  EXPECT_EQ(inst_.ReadFile("DONNEES/Hall.bmp"), "HALL");
  // The record names the recorder as typed in the dialog, and the recorder as alarm server.
  Bytes attendu = EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, peer_.Port());
  attendu.Fill(2755, 40, '\0').Text(2755, "127.0.0.1");
  EXPECT_EQ(inst_.ReadFile("DONNEES/enregistreurs_v1.dat"), attendu.str());
  EXPECT_FALSE(inst_.Exists("DONNEES/feries_v1.dat"));  // the recorder has none
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

TEST_F(ViewerProgramTest, RefusedFileInTheProgramLeavesDonneesWhole) {
  AncienneCopie();
  Serveur();
  config_->SetFault(".\\DONNEES\\cameras_v1.dat", peers::ConfigFault::Refuse);
  const auto avant = Fichiers(inst_.Path("DONNEES"));
  Lance({"DEBUG"}, true);
  VncClient operateur;
  ASSERT_TRUE(operateur.Connect(portVnc_, 30000));
  // Enter answers "Yes", presses "OK", closes the "Serveur injoignable" box, presses "OK"
  // again: the second try shows that the first one ended.
  ASSERT_TRUE(AttendQue(
      [&] {
        operateur.Key(VncClient::kReturn);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return Demandes(".\\DONNEES\\cameras_v1.dat") >= 2;
      },
      90000));
  EXPECT_EQ(Fichiers(inst_.Path("DONNEES")), avant);
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

TEST_F(ViewerProgramTest, MultiSiteDownloadAnsweredAtTheScreen) {
  inst_.WriteFile("DONNEES/sites.ini",
                  "1\r\nNord\r\n127.0.0.1\r\n" + std::to_string(peer_.Port()) + "\r\n");
  Serveur();
  config_->SetDataFile("redirorurazur.lck", "1\r\n2\r\nNord\r\n\r\n5\r\n");
  Lance({"MULTI", "DEBUG"}, true);
  RepondOuiPuisOk();
  ASSERT_TRUE(AttendQue(
      [&] {
        return inst_.ReadFile("DONNEES/Nord/cameras_v1.dat") ==
                   Camera(1, "Hall") + Camera(2, "Quai") &&
               !fs::exists(inst_.Path("DONNEES.TELECHARGEMENT"));
      },
      60000));
  EXPECT_EQ(inst_.ReadFile("DONNEES/Nord/enregistreurs_v1.dat"),
            EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, peer_.Port()).str());
  EXPECT_EQ(inst_.ReadFile("DONNEES/Nord/Hall.bmp"), "HALL");
  EXPECT_EQ(inst_.ReadFile("DONNEES/redirorurazur.lck"), "1\r\n2\r\nNord\r\n\r\n5\r\n");
  EXPECT_EQ(inst_.ReadFile("DONNEES/sites.ini"),
            "1\r\nNord\r\n127.0.0.1\r\n" + std::to_string(peer_.Port()) + "\r\n");
}

TEST_F(ViewerProgramTest, ReloadFromAnotherHostIsDroppedAndFromLoopbackUploads) {
  const int portConfig = PortUdpLibre();
  AncienneCopie(portConfig);
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  const char* const autres[] = {
      "monitorings_v1.dat",   "peripheriques_v2.dat", "utilisateurs_v1.dat", "caisses_v1.dat",
      "acces_v1.dat",         "mesures_v1.dat",       "alarmes_v1.dat",      "transmetteurs_v1.dat",
      "destinataires_v1.dat", "plans_v1.dat"};
  for (const char* nom : autres)
    inst_.WriteFile(std::string("DONNEES/") + nom, std::string(nom) + ";\r\n");
  Lance({"DIRECT", "DEBUG"}, false);

  // "RELOAD" followed by a zero and more is another datagram, even from this machine: logged
  // and ignored.
  ASSERT_TRUE(AttendQue(
      [&] {
        peers::SendDatagram("127.0.0.1", portConfig, std::string("RELOAD\0xyz", 10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return inst_.ReadFile("Redirorurazur0.log")
                   .find("Datagramme de configuration ignore (10 octets) de 127.0.0.1") !=
               std::string::npos;
      },
      60000));
  EXPECT_TRUE(config_->UploadOrder().empty());

  // Another host (the record names 127.0.0.1): logged and dropped.
  ASSERT_TRUE(AttendQue(
      [&] {
        peers::SendDatagram("127.0.0.2", portConfig, "RELOAD");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return inst_.ReadFile("Redirorurazur0.log").find("RELOAD refuse de 127.0.0.2") !=
               std::string::npos;
      },
      60000));
  EXPECT_TRUE(config_->UploadOrder().empty());

  ASSERT_TRUE(peers::SendDatagram("127.0.0.1", portConfig, "Reload"));
  ASSERT_TRUE(config_->WaitForEnd(60000));
  ASSERT_TRUE(AttendQue([&] { return config_->UploadCount() == 13; }, 10000));
  const auto recus = config_->Uploaded();
  ASSERT_EQ(recus.size(), 13u);
  for (const auto& [nom, octets] : recus) {
    EXPECT_EQ(octets, inst_.ReadFile("DONNEES/" + nom)) << nom;
  }
  EXPECT_EQ(config_->UploadOrder().front(), "enregistreurs_v1.dat");
  EXPECT_EQ(config_->UploadOrder().back(), "plans_v1.dat");
}

// A recorder that answers wrongly: a length beyond any camera file, then a file cut short.
// Each time the operator reads what went wrong (not "Serveur injoignable"), no byte of the
// announced 100 MB is asked for, nothing is left in the current folder, DONNEES stays whole.
TEST_F(ViewerProgramTest, WrongRepliesOfTheRecorderAreToldAndLeaveNothingBehind) {
  AncienneCopie();
  Serveur();
  const std::string cameras = ".\\DONNEES\\cameras_v1.dat";
  config_->SetFault(cameras, peers::ConfigFault::Oversized);
  const auto avant = Fichiers(inst_.Path("DONNEES"));
  Lance({"DEBUG"}, false, true);  // the download question is answered with its default, Yes
  // "OK" in the download dialog, once it shows.
  auto ok = [&] {
    ASSERT_TRUE(AttendQue(
        [&] { return Commande("place DTelechargement/QSBouton1").rfind("ok", 0) == 0; }, 90000))
        << Commande("fenetres");
    Commande("clic DTelechargement/QSBouton1");
  };
  ok();
  const std::string trop =
      "Enregistreur Vid\xC3\xA9o|R\xC3\xA9ponse incorrecte de l'enregistreur (cameras_v1.dat) : "
      "100000000 octets annonc\xC3\xA9s, 1592800 au plus pour ce fichier\n";
  ASSERT_TRUE(AttendQue([&] { return Boites().find(trop) != std::string::npos; }, 60000))
      << Boites();
  for (const std::string& r : peer_.Requests())
    EXPECT_NE(r, "MAGNETO;FICHIER;" + cameras + ";") << "the file was asked for";
  EXPECT_FALSE(inst_.Exists("magneto_video_0.tmp"));

  // Another try: the recorder now sends half the file and closes.
  config_->SetFault(cameras, peers::ConfigFault::CloseEarly);
  ok();
  const std::string court =
      "Enregistreur Vid\xC3\xA9o|R\xC3\xA9ponse incorrecte de l'enregistreur (cameras_v1.dat) : "
      "15928 octets re\xC3\xA7us sur 31856 annonc\xC3\xA9s\n";
  ASSERT_TRUE(AttendQue([&] { return Boites().find(court) != std::string::npos; }, 60000))
      << Boites();
  EXPECT_EQ(Boites().find("injoignable"), std::string::npos) << Boites();
  EXPECT_FALSE(inst_.Exists("magneto_video_0.tmp"));
  EXPECT_EQ(Fichiers(inst_.Path("DONNEES")), avant);
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// A damaged window-position file (a place far beyond the screen, a size below zero) does not
// put the viewer's window off the screen: it comes up on it, at the size kept for such a case.
TEST_F(ViewerProgramTest, ADamagedWindowPositionFileKeepsTheWindowOnTheScreen) {
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                  EnregistreurOctets(sites_test::kEnregistreurDistant)
                      .I32(2747, peer_.Port())
                      .U8(2832, 1)  // anonymous sessions
                      .str());
  inst_.WriteFile("DONNEES/cameras_v1.dat", Camera(9, "Hall"));
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  inst_.WriteFile("DONNEES/all_visu.ecr", "0\r\n-90000\r\n70000\r\n5\r\n-7\r\n");
  Lance({"DIRECT"}, true, true);  // a screen of 1024 x 768
  const QRect ecran(0, 0, 1024, 768);
  QRect fenetre;
  const bool place = AttendQue(
      [&] {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(Commande("position LecteurPrincipale").c_str(), "ok %d %d %d %d", &x, &y,
                        &w, &h) != 4) {
          return false;
        }
        fenetre = QRect(x, y, w, h);
        return w == 640;  // the anonymous session's placement has been read
      },
      60000);
  ASSERT_TRUE(place) << "the window stands at " << fenetre.x() << ", " << fenetre.y() << " ("
                     << fenetre.width() << " x " << fenetre.height() << ")";
  EXPECT_TRUE(ecran.contains(fenetre)) << fenetre.x() << ", " << fenetre.y();
}

}  // namespace
