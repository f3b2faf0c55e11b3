// The built viewer on a virtual X screen of its own, against the simulated recorder serving
// one plain-coloured H.264 stream per camera (Entree, Parking, Quai, Caisse), driven as its
// operator drives it: the tiles are found by their colours on the screen, the controls through
// the test driver preloaded into the program (tests/support/pilote), and every click and key
// goes through the X server. With KP_VIEWER_GRAB_DIR set, the screens are kept there as PNG
// files.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "tests/support/bytes.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/h264_fixtures.h"
#include "tests/support/installation.h"
#include "tests/support/pilote_env.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"
#include "tests/viewer/app/quatre_cameras.h"
#include "tests/viewer/core/sites_fixture.h"

#ifdef KP_HAVE_X11

namespace tiles_program {

namespace fs = std::filesystem;
namespace st = sites_test;
using testing_support::Bytes;
using testing_support::XSession;
using Fenetre = XSession::Window;

using quatre_cameras::CameraDemo;
using quatre_cameras::kCameras;
inline const CameraDemo& Cam(const char* nom) {
  for (const CameraDemo& c : kCameras)
    if (std::string(c.nom) == nom) return c;
  return kCameras[0];
}

inline bool Executable(const std::string& chemin) {
  return !chemin.empty() && ::access(chemin.c_str(), X_OK) == 0;
}

inline bool Attend(const std::function<bool()>& condition, int timeoutMs = 60000) {
  return testing_support::WaitUntil(condition, std::chrono::milliseconds(timeoutMs));
}

inline bool Proche(QRgb p, std::uint32_t rgb) {
  return std::abs(qRed(p) - static_cast<int>((rgb >> 16) & 0xFF)) < 28 &&
         std::abs(qGreen(p) - static_cast<int>((rgb >> 8) & 0xFF)) < 28 &&
         std::abs(qBlue(p) - static_cast<int>(rgb & 0xFF)) < 28;
}

// Where a colour covers the screen: its pixels (one in four counted) and their bounds.
struct Tache {
  int pixels = 0;
  QRect bornes;
};
inline Tache Cherche(const QImage& image, std::uint32_t rgb) {
  Tache t;
  int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < image.height(); y += 2) {
    const QRgb* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); x += 2) {
      if (!Proche(ligne[x], rgb)) continue;
      ++t.pixels;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0) t.bornes = QRect(QPoint(x0, y0), QPoint(x1, y1));
  return t;
}

inline std::string Lignes(const std::vector<std::string>& lignes) {
  std::string s;
  for (const std::string& l : lignes) s += l + "\r\n";
  return s;
}

class TuilesProgramme : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Executable(KP_XVFB)) GTEST_SKIP() << "Xvfb not found";
    if (!Executable(KP_FFMPEG)) GTEST_SKIP() << "ffmpeg not found";
    x_ = std::make_unique<XSession>(1280, 1024);
    if (!x_->Ok()) GTEST_SKIP() << x_->Why();
    for (const CameraDemo& c : kCameras) {
      const std::string source =
          plat::text::Format("color=c=0x%06X:size=320x240:rate=25", c.couleur);
      const auto octets = testing_support::FfmpegStream(
          KP_FFMPEG, inst_.Dir(), std::string(c.nom) + ".h264", source,
          {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f",
           "h264"});
      ASSERT_FALSE(octets.empty()) << c.nom;
      flux_[c.nom] = std::string(octets.begin(), octets.end());
    }
    recorder_.SetHandler("XNC", [this](peers::RecorderConnection& c, const std::string& requete) {
      const std::size_t a = requete.find(';') + 1;
      const std::string camera = requete.substr(a, requete.find(';', a) - a);
      const auto it = flux_.find(camera);
      if (it == flux_.end()) return;
      // The camera's live connections open now, as the recorder sees them.
      struct Ouvert {
        std::atomic<int>& n;
        explicit Ouvert(std::atomic<int>& compte) : n(compte) { ++n; }
        ~Ouvert() { --n; }
      } ouvert(ouverts_[camera]);
      const std::size_t part = it->second.size() / 50 + 1;
      int n = 0;
      while (!c.Stopping()) {
        for (std::size_t i = 0; i < it->second.size(); i += part) {
          // A broken camera sends pictures no decoder can read, a key one now and then.
          const std::string octets = casses_[camera]
                                         ? testing_support::TrancheSansParametres(++n % 30 == 15)
                                         : it->second.substr(i, part);
          if (!c.Send(octets)) return;
          c.Pause(40);
          // A connection the viewer closed counts as closed at once.
          if (c.Stopping() || c.ViewerClosed(0)) return;
        }
      }
    });
    fs::create_directories(inst_.Path("export"));
    fs::create_directories(inst_.Path("pilote"));
    fs::create_directories(inst_.Path("bin"));
    // The desktop's document opener: it notes what it was asked to open.
    Script("bin/xdg-open", "echo \"$1\" >> \"" + inst_.Path("ouverts") + "\"\n");
    inst_.WriteFile("kp9_directx.ini", "0");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
  }
  void TearDown() override {
    // A failed case keeps the screen it failed on, to be looked at.
    if (HasFailure() && x_ && x_->Ok() && principale_) Garde("echec.png");
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.terminate();
      if (!viewer_.waitForFinished(20000)) viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  void Script(const std::string& relatif, const std::string& corps) {
    inst_.WriteFile(relatif, "#!/bin/sh\n" + corps);
    ::chmod(inst_.Path(relatif).c_str(), 0755);
  }

  // The recorder record (in `dossier` of DONNEES): 127.0.0.1, the simulated recorder's video
  // port, the cameras on its channels, anonymous connections accepted, the fixed export folder.
  void Enregistreur(const std::string& dossier = "") {
    Bytes e = quatre_cameras::OctetsEnregistreur(recorder_.Port());
    e.U8(3373, 1).Text(3374, inst_.Path("export"));
    inst_.WriteFile("DONNEES/" + dossier + "enregistreurs_v1.dat", e.str());
    inst_.WriteFile("DONNEES/" + dossier + "cameras_v1.dat", quatre_cameras::OctetsCameras());
  }
  // The operator's saved screen: a layout code and the tiles ("site:id"); the anonymous
  // session's, or a user's; the layouts filled from the first camera on, or left empty; the
  // seconds between two predefined screens of the cycle.
  void EcranSauve(int code, const std::vector<std::string>& tuiles,
                  const std::string& fichier = "all_visu.ini", bool remplissage = false,
                  int cycle = 20) {
    std::string ecran = std::string(remplissage ? "1" : "0") + "\r\n1\r\n0\r\n0\r\n0\r\n" +
                        std::to_string(cycle) + "\r\n3\r\n3\r\n" + std::to_string(code) + "\r\n";
    for (const std::string& t : tuiles) ecran += t + "\r\n";
    inst_.WriteFile("DONNEES/" + fichier, ecran);
  }

  void Lance(const QStringList& arguments) {
    QProcessEnvironment env = x_->ProgramEnvironment();
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    // The boxes shown on the screen for the test to see and close, or noted and answered.
    if (boitesOuvertes_) {
      env.insert("KP_PILOTE_BOITES_OUVERTES", "1");
      // The alarm dispatcher the viewer starts: there, so that no box says it is missing.
      Script("Derevevuzed", "exit 0\n");
    } else {
      env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
    }
    env.insert("PATH", QString::fromStdString(inst_.Path("bin")) + ":" + env.value("PATH"));
    testing_support::PrechargePilote(env, KP_PILOTE_LIBRARY,
                                     QString::fromStdString(inst_.Path("pilote")), "Redirorurazur");
    viewer_.setProcessEnvironment(env);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer_.start(QString::fromLatin1(KP_REDIRORURAZUR), arguments);
    ASSERT_TRUE(viewer_.waitForStarted(10000));
    principale_ = x_->WaitForTitle("Monitoring", 60000);
    ASSERT_TRUE(principale_.has_value()) << "the main window never appeared";
  }

  // One command to the driver in the program, and its reply ("" when none came).
  std::string Commande(const std::string& texte) {
    const int n = ++commande_;
    const std::string base = inst_.Path("pilote/commande-" + std::to_string(n));
    testing_support::WriteAll(base + ".tmp", texte);
    fs::rename(base + ".tmp", base);
    const std::string reponse = inst_.Path("pilote/reponse-" + std::to_string(n));
    if (!Attend([&] { return fs::exists(reponse); }, 30000)) return {};
    return testing_support::ReadAll(reponse);
  }
  // Where the driver says a widget ("place") or a menu item ("action") is, on the screen.
  std::optional<QRect> Ou(const std::string& genre, const std::string& nom) {
    std::optional<QRect> r;
    Attend(
        [&] {
          std::istringstream reponse(Commande(genre + " " + nom));
          std::string ok;
          int x = 0, y = 0, w = 0, h = 0;
          if (reponse >> ok >> x >> y >> w >> h && ok == "ok") r = QRect(x, y, w, h);
          return r.has_value();
        },
        30000);
    return r;
  }
  // A screen point in the coordinates of the top-level window holding it (the menus are
  // windows of their own).
  std::pair<Fenetre, QPoint> Sous(QPoint ecran) {
    std::optional<Fenetre> dessus;
    for (const Fenetre& w : x_->TopLevels()) {
      if (w.viewable && w.geometry.contains(ecran)) dessus = w;
    }
    const Fenetre f = dessus ? *dessus : *principale_;
    return {f, ecran - f.geometry.topLeft()};
  }
  void Clique(QPoint ecran, int bouton = 1) {
    auto [f, p] = Sous(ecran);
    x_->Click(f, p, bouton);
  }
  void CliqueWidget(const std::string& nom) {
    const auto r = Ou("place", nom);
    ASSERT_TRUE(r.has_value()) << nom;
    Clique(r->center());
  }
  // A right click on a point of a tile, then a click on an item of the pop-up menu.
  void Menu(QPoint tuile, const std::string& action) {
    Clique(tuile, 3);
    const auto r = Ou("action", action);
    ASSERT_TRUE(r.has_value()) << action;
    Clique(r->center());
  }
  QPoint Fen(QPoint ecran) const { return ecran - principale_->geometry.topLeft(); }

  QImage Ecran() {
    QImage i = x_->Grab();
    return i.convertToFormat(QImage::Format_RGB32);
  }
  Tache TacheDe(const char* camera) { return Cherche(Ecran(), Cam(camera).couleur); }
  // Waits until the camera's colour covers at least `minimum` counted pixels.
  bool Visible(const char* camera, int minimum = 2000) {
    return Attend([&] { return TacheDe(camera).pixels >= minimum; });
  }
  // The screen cut to the main window.
  void Garde(const char* nom) {
    if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR"))
      Ecran().copy(principale_->geometry).save(QString::fromLocal8Bit(dossier) + "/" + nom);
  }
  std::string Boites() { return inst_.ReadFile("boites.log"); }

  // Whether one of the window's sequences (a layout change, a drop) is between two of its
  // steps now, or others wait their turn, as the driver sees it at once.
  bool EnSequence() { return Commande("sequence") == "ok 1"; }
  // Waits until a sequence is in progress (true), for as long as it may take to start.
  bool AttendSequence() {
    return Attend([&] { return EnSequence(); }, 20000);
  }
  // How many times the recorder was asked for the camera's live stream.
  int Demandes(const std::string& camera) {
    int n = 0;
    for (const std::string& r : recorder_.Requests()) n += r.rfind("XNC;" + camera + ";", 0) == 0;
    return n;
  }
  // A widget on the screen now (the driver finds it visible).
  bool Montre(const std::string& nom) { return Commande("place " + nom).rfind("ok", 0) == 0; }
  // The "Mosaiques" panel unrolled: the display timer rolls it up after some seconds unused, and
  // a click on its caption unrolls it, as the operator does.
  void DerouleMosaiques() {
    ASSERT_TRUE(Attend([&] {
      if (Montre("FlagCycle") && Montre("BoutonMosaique9")) return true;
      const auto titre = Ou("place", "PanelMosaiques");
      if (titre) Clique(titre->topLeft() + QPoint(60, 10));
      return Attend([&] { return Montre("FlagCycle"); }, 5000);
    })) << "the layouts panel does not unroll";
  }
  // The camera picked in the tree: its thumbnail, once it shows the camera's picture.
  std::optional<Fenetre> Vignette(const char* camera) {
    const auto element = Ou("element", std::string("Tree ") + camera);
    if (!element) return std::nullopt;
    Clique(element->center());
    return VignetteMontre(camera);
  }
  // The thumbnail window once it shows the camera's picture.
  std::optional<Fenetre> VignetteMontre(const char* camera) {
    const auto vignette = x_->WaitForTitle("Vignette", 60000);
    if (!vignette) return std::nullopt;
    std::optional<Fenetre> w;
    const bool montre = Attend([&] {
      w = x_->Refresh(vignette->id);
      return w && w->viewable &&
             Cherche(Ecran().copy(w->geometry), Cam(camera).couleur).pixels > 300;
    });
    return montre ? w : std::nullopt;
  }
  // The thumbnail dragged onto a point of the screen (a tile).
  void DeposeVignette(const Fenetre& vignette, QPoint ecran) {
    x_->Drag(vignette, QPoint(vignette.geometry.width() / 2, vignette.geometry.height() / 2),
             ecran - vignette.geometry.topLeft());
  }
  // The camera's colour covers a good part of the screen rectangle (a tile).
  bool Couvre(const char* camera, const QRect& zone) {
    return Cherche(Ecran().copy(zone), Cam(camera).couleur).pixels >
           zone.width() * zone.height() / 16;
  }

  testing_support::TempInstallation inst_{[] {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }()};
  std::unique_ptr<XSession> x_;
  std::map<std::string, std::string> flux_;
  // Live connections open per camera (filled before the recorder starts serving).
  std::map<std::string, std::atomic<int>> ouverts_ = [] {
    std::map<std::string, std::atomic<int>> m;
    for (const CameraDemo& c : kCameras) m[c.nom];
    return m;
  }();
  // Cameras whose stream turns undecodable (set by a test before or while it serves).
  std::map<std::string, std::atomic<bool>> casses_ = [] {
    std::map<std::string, std::atomic<bool>> m;
    for (const CameraDemo& c : kCameras) m[c.nom];
    return m;
  }();
  bool boitesOuvertes_ = false;
  peers::RecorderPeer recorder_;
  QProcess viewer_;
  std::optional<Fenetre> principale_;
  int commande_ = 0;
};

}  // namespace tiles_program

#endif  // KP_HAVE_X11
