// The settings program as the installer runs it, against the simulated cameras: a fresh
// installation with camera records and their models, the built program started on it with
// the test driver preloaded (tests/support/pilote), and the driver's commands (a click on a
// tree node, a picture of the preview) sent from the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "tests/support/installation.h"
#include "tests/support/source_tree.h"
#include "tests/support/wait.h"

namespace programme {

using Octets = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Polls the condition every 20 ms until it holds or the generous deadline has passed.
inline bool Attend(const std::function<bool()>& condition,
                   std::chrono::milliseconds limite = 30000ms) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// A JPEG of w x h: a dark blue picture with a white square of side c at (x, y).
inline Octets JpegCarre(int w, int h, int x, int y, int c) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 160));
  QPainter peintre(&image);
  peintre.fillRect(x, y, c, c, Qt::white);
  peintre.end();
  QBuffer tampon;
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG", 90);
  const QByteArray b = tampon.data();
  return Octets(b.begin(), b.end());
}

// The square crossing the picture from left to right, one step a picture.
inline std::vector<Octets> TraverseeCarre(int w, int h, int c, int pas) {
  std::vector<Octets> images;
  for (int x = 0; x + c <= w; x += pas) images.push_back(JpegCarre(w, h, x, (h - c) / 2, c));
  return images;
}

class Programme : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml",
                   testing_support::ReadAll(testing_support::SourcePath(
                       "tests/settings/window/fixtures/multilingue.xml")));
    Dossiers.RepDonnees = inst.Dir() + "DONNEES";
    pilote_ = inst.Path("pilote");
    std::filesystem::create_directories(pilote_);
    RemetANeuf(TableCameras);
  }
  void TearDown() override {
    if (processus_.state() != QProcess::NotRunning) {
      processus_.kill();
      processus_.waitForFinished(10000);
    }
  }

  // A camera record of the table (saved by Lance) reaching 127.0.0.1 on these ports.
  TParamCamera& Camera(std::int32_t id, const char* libelle, std::int32_t modele,
                       std::int32_t compression, int portHttp, int portRtsp = 554) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    c.IdCamera = id;
    std::snprintf(c.Libelle, sizeof c.Libelle, "%s", libelle);
    c.Active = 1;
    c.Modele = modele;
    c.Compression = compression;
    std::snprintf(c.AdresseIp, sizeof c.AdresseIp, "127.0.0.1");
    std::snprintf(c.Login, sizeof c.Login, "root");
    std::snprintf(c.MotDePasse, sizeof c.MotDePasse, "pass");
    std::snprintf(c.RepStockage, sizeof c.RepStockage, "c:\\stockage\\%s", libelle);
    c.PortHttp = portHttp;
    c.PortRtsp = portRtsp;
    c.MvtSensibilite = 50;
    c.MvtSeuil = 20;
    c.SensInterditSensibilite = 50;
    c.SensInterditSeuil = 20;
    return c;
  }

  // A camera record as the store's own code makes a new one (saved by Lance), on the
  // catalogue's first model and 127.0.0.1.
  TParamCamera& CameraNeuve(const char* libelle) {
    const int i = TableCameras.NbCameras;
    EXPECT_GT(InitNouvelleCamera(i), 0);
    ++TableCameras.NbCameras;
    TParamCamera& c = TableCameras.ParamCameras[i];
    std::snprintf(c.Libelle, sizeof c.Libelle, "%s", libelle);
    std::snprintf(c.AdresseIp, sizeof c.AdresseIp, "127.0.0.1");
    ControleCamera(i);
    return c;
  }

  // The catalogue: one line and one driver file per model, in this order.
  void Modeles(const std::vector<std::string>& drivers) {
    std::string liste;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      const std::string nom = "modele" + std::to_string(i) + ".drv";
      liste += "Modele " + std::to_string(i) + ";" + nom + "\r\n";
      inst.WriteFile("DEVICES/" + nom, drivers[i]);
    }
    inst.WriteFile("DEVICES/modeles.lst", liste);
  }

  // Saves the records, starts the program with the driver and waits for its main window.
  void Lance(bool debug = false, std::chrono::milliseconds attente = testing_support::kLongWait) {
    ASSERT_TRUE(SauveParametresCameras());
    if (debug) inst.WriteFile("modedebug.txt", "");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", QString::fromStdString(testing_support::BuildPath(KP_PILOTE_LIBRARY)));
    env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
    env.insert("KP_PILOTE_PROGRAMME", "Zorovidi");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The camera search (opened by itself without cameras) stays on the loopback address.
    env.insert("KP9_RECHERCHE_ADRESSE", "127.0.0.1");
    // The sanitizer runtime would refuse a preloaded library ahead of it.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0");
    if (Environnement) Environnement(env);
    processus_.setProcessEnvironment(env);
    processus_.setWorkingDirectory(QString::fromStdString(inst.Dir()));
    processus_.setProcessChannelMode(QProcess::ForwardedChannels);
    processus_.start(QString::fromStdString(testing_support::BuildPath(KP_ZOROVIDI_PROGRAM)), {});
    ASSERT_TRUE(processus_.waitForStarted(30000));
    ASSERT_TRUE(Attend(
        [&] { return Commande("fenetres").find("TFormReglage|") != std::string::npos; }, attente))
        << "the main window never came up";
  }

  // One command to the driver and its reply ("" when none came).
  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!Attend([&] { return std::filesystem::exists(reponse); })) return {};
    return testing_support::ReadAll(reponse);
  }

  // A click on the tree node of the camera page of that kind ("SETUP", "SENSOR"...).
  void Ouvre(std::int32_t idCamera, const char* page) {
    EXPECT_EQ(Commande("noeud CAMERA " + std::to_string(idCamera) + " " + page), "ok");
  }

  // The visible preview picture of the open page.
  QImage Apercu() {
    const std::string png = pilote_ + "/apercu-" + std::to_string(numero_ + 1) + ".png";
    if (Commande("image Image " + png).rfind("ok", 0) != 0) return {};
    return QImage(QString::fromStdString(png));
  }

  // The preview shows the camera's picture: the blue of its background, not the grey the
  // page paints without a picture.
  bool ApercuMontreLaCamera() {
    const QImage image = Apercu();
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > 120 && c.red() < 60 && c.green() < 60) return true;
      }
    return false;
  }

  // What the driver saw of the boxes it closed ("boites": caption|text, "boutons":
  // caption|the buttons' captions).
  std::string Journal(const std::string& nom) const {
    const std::string chemin = pilote_ + "/" + nom;
    return std::filesystem::exists(chemin) ? testing_support::ReadAll(chemin) : std::string();
  }

  std::string Donnee(const std::string& nom) const { return inst.ReadFile("DONNEES/" + nom); }
  // Whether the program has ended (its end is read here: the test runs no event loop).
  bool Termine() {
    return processus_.state() == QProcess::NotRunning || processus_.waitForFinished(0);
  }

  testing_support::TempInstallation inst;
  // Changes the program's environment before Lance starts it (another screen, a PATH).
  std::function<void(QProcessEnvironment&)> Environnement;

 private:
  std::string pilote_;
  int numero_ = 0;
  QProcess processus_;
};

}  // namespace programme
