// The built viewer on a virtual X screen of its own, against the simulated recorder, driven as
// an operator drives it: the test driver preloaded into the program (tests/support/pilote)
// tells where its widgets are and what they show, the X server takes the clicks, and the test
// reads the screen, the files written and what the recorder receives.
//
// With KP_VIEWER_GRAB_DIR set, `Garde` keeps the screens there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "recorder_peer.h"
#include "recorder_playback.h"
#include "tests/support/installation.h"
#include "tests/support/pilote_env.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"
#include "tests/viewer/core/sites_fixture.h"

namespace programme_x11 {

// What the program is given to show a change: far above the time a loaded machine takes.
inline constexpr std::chrono::milliseconds kAttente{60'000};

// Today as the recording folders name it ("dd-mm-yyyy").
inline std::string Aujourdhui() {
  const std::time_t t = std::time(nullptr);
  std::tm j{};
  ::localtime_r(&t, &j);
  char texte[16];
  std::strftime(texte, sizeof texte, "%d-%m-%Y", &j);
  return texte;
}

// The distinct colours of a picture, in steps of 32 per component.
inline int Couleurs(const QImage& image) {
  std::set<int> c;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) {
      const QColor p = image.pixelColor(x, y);
      c.insert((p.red() / 32) * 64 + (p.green() / 32) * 8 + p.blue() / 32);
    }
  return static_cast<int>(c.size());
}

// A code page 1252 text as the driver gives it (UTF-8).
inline std::string Utf8(const std::string& cp1252) {
  std::string u;
  for (unsigned char c : cp1252) {
    if (c < 0x80) {
      u += static_cast<char>(c);
    } else {
      u += static_cast<char>(0xC0 | (c >> 6));
      u += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return u;
}

// The live request's camera name ("XNC" requests: "...;NAME;...").
inline std::string CameraDemandee(const std::string& requete) {
  const std::size_t a = requete.find(';') + 1;
  return requete.substr(a, requete.find(';', a) - a);
}

// Sends a camera's stream of two seconds once at about its own pace (in 50 parts, 40 ms
// apart); false once the connection stops or fails.
inline bool EnvoieAuRythme(peers::RecorderConnection& c, const std::string& flux) {
  const std::size_t part = flux.size() / 50 + 1;
  for (std::size_t i = 0; i < flux.size(); i += part) {
    if (!c.Send(flux.substr(i, part))) return false;
    c.Pause(40);
    if (c.Stopping()) return false;
  }
  return true;
}

// A camera of the installation's records: id, name, codec, storage root, sound.
struct CameraTest {
  std::int32_t id;
  std::string nom;
  std::int32_t codec;
  std::string racine;
  bool son = false;
};

// The three cameras of the simulated recorder's recorded day (H.264 with sound, MPEG-4,
// motion JPEG), stored under D:\rec.
inline std::vector<CameraTest> CamerasDuJour() {
  return {{101, "Entree", 2, "D:\\rec\\Entree", true},
          {102, "Quai", 0, "D:\\rec\\Quai"},
          {103, "Bureau", 1, "D:\\rec\\Bureau"}};
}

class ProgrammeViewer : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KP_HAVE_X11
    GTEST_SKIP() << "no X client library";
#else
    if (!screen_.Ok()) GTEST_SKIP() << screen_.Why();
    pilote_ = inst_.Path("pilote");
    std::filesystem::create_directories(pilote_);
#endif
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  // The recorder serves the recorded day (the test is skipped when its pictures cannot be
  // encoded: the caller checks IsSkipped()).
  void ServitJourEnregistre() {
    std::string erreur;
    if (!peers::MakeRecordedStreams(KP_FFMPEG, KP_PEER_CACHE, peers::DefaultRecordedDay(jour_),
                                    flux_, erreur)) {
      GTEST_SKIP() << erreur;
    }
    lecture_ =
        std::make_unique<peers::RecorderPlayback>(peer_, peers::DefaultRecordedDay(jour_), flux_);
  }

  // Records of the installation: the simulated recorder as another machine's, with those
  // cameras, no DirectX display, the link slow or not, a dispatcher that does nothing and an idle
  // machine.
  void Installation(const std::vector<CameraTest>& cameras, bool lienLent = false) {
    std::vector<std::uint32_t> ids;
    for (const auto& c : cameras) ids.push_back(static_cast<std::uint32_t>(c.id));
    std::string enregistreur =
        sites_test::OctetsEnregistreur(1, sites_test::kEnregistreurDistant, ids, peer_.Port());
    enregistreur[2832] = 1;  // anonymous connections accepted
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", enregistreur);
    std::string octets;
    for (const auto& c : cameras) {
      sites_test::Camera camera;
      camera.id = c.id;
      camera.libelle = c.nom;
      camera.codec = c.codec;
      camera.adresse = "127.0.0.1";
      camera.stockage = c.racine;
      camera.audio = c.son;
      octets += sites_test::OctetsCamera(camera);
    }
    inst_.WriteFile("DONNEES/cameras_v1.dat", octets);
    inst_.WriteFile("kp9_directx.ini", "0");
    inst_.WriteFile("DONNEES/reseau.adsl", lienLent ? "1" : "0");
    inst_.WriteFile("Derevevuzed", "#!/bin/sh\nexit 0\n");
    ::chmod(inst_.Path("Derevevuzed").c_str(), 0755);
  }

  // Starts the built viewer with its command line (one argument, as the program joins its
  // arguments with blanks), the driver preloaded. Its message boxes are written to "boites.log"
  // unless montrees: then they show, and the driver closes each with its default answer (its
  // captions in the driver's "boutons" file) unless environnement_ asks it to leave them
  // (KP_PILOTE_BOITES_OUVERTES). Its standard error stream goes into fichierErreurs_ when one is
  // named, else with its output to the test's; both go into fichierConsole_ when that is named.
  void Lance(const QString& mode = "DIRECT", bool boitesMontrees = false) {
    QProcessEnvironment env = screen_.ProgramEnvironment();
    for (const QString& nom : environnement_.keys()) env.insert(nom, environnement_.value(nom));
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    if (!boitesMontrees) env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
    env.insert("SDL_AUDIODRIVER", "dummy");
    testing_support::PrechargePilote(env, KP_PILOTE_LIBRARY, QString::fromStdString(pilote_),
                                     "Redirorurazur");
    viewer_.setProcessEnvironment(env);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(fichierErreurs_.empty() ? QProcess::ForwardedChannels
                                                          : QProcess::ForwardedOutputChannel);
    if (!fichierErreurs_.empty())
      viewer_.setStandardErrorFile(QString::fromStdString(fichierErreurs_));
    if (!fichierConsole_.empty()) {
      viewer_.setProcessChannelMode(QProcess::MergedChannels);
      viewer_.setStandardOutputFile(QString::fromStdString(fichierConsole_));
    }
    viewer_.start(programme_, {mode});
    ASSERT_TRUE(viewer_.waitForStarted(30000));
  }

  // A click on a control the session's rights guard. The window shows before its session is
  // open; a click that comes first is refused with "identify yourself" (written to the box
  // log, or, when the boxes show, to the driver's journal of the boxes it closed), and the
  // test clicks again, as an operator would, once the box is gone, until the click takes effect.
  bool ClicAutorise(const std::string& nom, const std::function<bool()>& effet) {
    auto refus = [&] {
      std::size_t n = 0;
      for (const std::string& chemin : {inst_.Path("boites.log"), pilote_ + "/boites"}) {
        const std::string log = testing_support::ReadAll(chemin);
        for (auto p = log.find("identifiez-vous"); p != std::string::npos;
             p = log.find("identifiez-vous", p + 1)) {
          ++n;
        }
      }
      return n;
    };
    for (int essai = 0; essai < 20; ++essai) {
      const std::size_t avant = refus();
      if (!Clic(nom)) return false;
      bool refuse = false;
      if (!testing_support::WaitUntil(
              [&] {
                refuse = refus() > avant;
                return refuse || effet();
              },
              kAttente))
        return false;
      if (!refuse) return true;
    }
    return false;
  }

  // The main window up, then playback mode through its button.
  void OuvreMagneto() {
    ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";
    ASSERT_TRUE(ClicAutorise("BoutonMagneto", [&] {
      return screen_.WaitForTitle("Magn\xC3\xA9to", 0).has_value();
    })) << "the session never opened";
  }

  // The calendar's multi-camera page: every camera ticked, then OK.
  void ChoisitToutesLesCameras() {
    ASSERT_TRUE(Clic("BoutonCalendrier"));
    ASSERT_TRUE(
        screen_.WaitForTitle("S\xC3\xA9lection multiple pour magn\xC3\xA9to", 60000).has_value())
        << Commande("fenetres");
    const QRect onglets = Position("OngletBarre");
    ASSERT_FALSE(onglets.isEmpty());
    ASSERT_TRUE(Clic("OngletBarre", QPoint(onglets.width() * 3 / 4, onglets.height() / 2)));
    ASSERT_TRUE(Clic("BoutonTout"));
    ASSERT_TRUE(Clic("BoutonOK"));
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return Position("BoutonOK").isEmpty(); }, kAttente));
  }

  // One command to the driver and its reply ("" when none came).
  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!testing_support::WaitUntil([&] { return std::filesystem::exists(reponse); }, kAttente))
      return {};
    return testing_support::ReadAll(reponse);
  }
  // The screen rectangle of a visible widget of the program (empty when none).
  QRect Position(const std::string& nom) {
    const std::string r = Commande("position " + nom);
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(r.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return {};
    return QRect(x, y, w, h);
  }
  // What a widget shows ("<reply>" when the driver could not read it).
  std::string Texte(const std::string& nom) {
    const std::string r = Commande("texte " + nom);
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : std::string("<") + r + ">";
  }
  bool Visible(const std::string& nom) {
    return !Position(nom).isEmpty();
  }
  // The topmost window at a screen point (a modal dialog over the main window takes a click).
  std::optional<testing_support::XSession::Window> FenetreEn(QPoint global) {
    const std::vector<testing_support::XSession::Window> fenetres = screen_.TopLevels();
    for (auto it = fenetres.rbegin(); it != fenetres.rend(); ++it) {
      if (it->popup || !it->viewable || !it->geometry.contains(global)) continue;
      return *it;
    }
    return std::nullopt;
  }
  // A click at a point of a widget (its centre by default), as the mouse gives it.
  bool Clic(const std::string& nom, std::optional<QPoint> dans = std::nullopt) {
    QRect r;
    if (!testing_support::WaitUntil([&] { return !(r = Position(nom)).isEmpty(); }, kAttente))
      return false;
    const QPoint global = r.topLeft() + (dans ? *dans : QPoint(r.width() / 2, r.height() / 2));
    const auto f = FenetreEn(global);
    if (!f) return false;
    screen_.Click(*f, global - f->geometry.topLeft());
    return true;
  }
  // A picture of a visible widget of the program.
  QImage Image(const std::string& nom) {
    const std::string png = pilote_ + "/image-" + std::to_string(numero_ + 1) + ".png";
    if (Commande("image " + nom + " " + png).rfind("ok", 0) != 0) return {};
    return QImage(QString::fromStdString(png));
  }
  void Garde(const QImage& image, const char* nom) {
    const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR");
    if (dossier != nullptr && !image.isNull()) image.save(QString(dossier) + "/" + nom);
  }
  // The lines of a visible list.
  std::vector<std::string> Lignes(const std::string& nom) {
    std::vector<std::string> l;
    const std::string t = Texte(nom);
    if (t.empty() || t[0] == '<') return l;
    std::size_t o = 0;
    while (o <= t.size()) {
      const std::size_t f = t.find('\n', o);
      l.push_back(t.substr(o, f == std::string::npos ? std::string::npos : f - o));
      if (f == std::string::npos) break;
      o = f + 1;
    }
    return l;
  }
  // Row i of a list widget (rows of the default style are at most 20 pixels high).
  bool ClicLigne(const std::string& liste, int i) {
    return Clic(liste, QPoint(60, 8 + i * 17));
  }
  bool Entree(const std::string& nom) {
    const QRect r = Position(nom);
    const auto w = FenetreEn(r.center());
    if (!w) return false;
    screen_.Key(*w, testing_support::XSession::kReturn);
    return true;
  }
  // Tab i of the search dialog (tabs of 180 pixels).
  bool Onglet(int i) {
    return Clic("OngletBarre", QPoint(90 + 180 * i, 12));
  }
  // A path typed into the file dialog that has just opened (in French, as the program is).
  bool SaisitFichier(const std::string& chemin) {
    const auto d = screen_.WaitForTitle("Enregistrer sous", 60000);
    if (!d || !screen_.WaitForFocus(*d)) return false;
    screen_.Type(*d, chemin);
    screen_.Key(*d, testing_support::XSession::kReturn);
    const bool parti = testing_support::WaitUntil(
        [&] {
          const auto encore = screen_.Refresh(d->id);
          return !encore || !encore->viewable;
        },
        kAttente);
    if (!parti) screen_.Grab().save(QString::fromStdString(inst_.Path("dialogue-fichier.png")));
    return parti;
  }
  bool Boite(const std::string& fragment) {
    return testing_support::WaitUntil(
        [&] {
          return testing_support::ReadAll(inst_.Path("boites.log")).find(Utf8(fragment)) !=
                 std::string::npos;
        },
        kAttente);
  }
  // The recorder's requests that start with `debut`.
  std::vector<std::string> Requetes(const std::string& debut) {
    std::vector<std::string> r;
    for (const std::string& q : peer_.Requests())
      if (q.rfind(debut, 0) == 0) r.push_back(q);
    return r;
  }
  // The recorder's requests that hold `fragment`.
  std::vector<std::string> RequetesAvec(const std::string& fragment) {
    std::vector<std::string> r;
    for (const std::string& q : peer_.Requests())
      if (q.find(fragment) != std::string::npos) r.push_back(q);
    return r;
  }
  bool Recu(const std::string& fragment) {
    return !RequetesAvec(fragment).empty();
  }

  testing_support::XSession screen_{1400, 1000};
  testing_support::TempInstallation inst_;
  peers::RecorderPeer peer_;
  std::string jour_ = Aujourdhui();
  std::map<std::string, peers::RecordedStream> flux_;
  std::unique_ptr<peers::RecorderPlayback> lecture_;
  std::string pilote_;
  int numero_ = 0;
  QProcess viewer_;
  QString programme_ = KP_REDIRORURAZUR;  // the built viewer, or an installation's copy of it
  QProcessEnvironment environnement_;
  std::string fichierErreurs_;
  std::string fichierConsole_;
};

}  // namespace programme_x11
