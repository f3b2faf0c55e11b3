// The built viewer with the accelerated display chosen, as an operator starts it: an
// installation whose class registry holds the push source and the filter modules (the
// installation step), a recorder record (127.0.0.1, the simulated recorder's video port),
// an H.264, an MPEG-4 and a motion-JPEG camera, the saved four-tile screen, and
// kp9_directx.ini holding "1". The program runs on a virtual X screen of the test's own
// (OpenGL through Mesa's software renderer); the test grabs the screen until every camera's
// colour fills its tile, drawn by the graphs.
// With KP_VIEWER_GRAB_DIR set, the last grab is kept there as viewer-directx.png.
//
// The same installation on a screen without OpenGL: the operator is told once and the
// pictures come through the ordinary display.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/com/com.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "tests/support/bytes.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/directx/affichage_directx.h"

namespace {

using testing_support::Bytes;

struct CameraDX {
  const char* nom;
  std::uint32_t id;
  std::int32_t codec;  // 0 MPEG-4, 1 motion JPEG, 2 H.264
  std::uint32_t couleur;
};
constexpr CameraDX kCameras[] = {
    {"Entree", 201, 2, 0x2060C0},
    {"Quai", 202, 0, 0x30B040},
    {"Bureau", 203, 1, 0xE08020},
    // Four coloured quarters (colour 0): yellow, green / red, blue. The last active camera,
    // so the zoom window's graph is built for its codec.
    {"Quarts", 204, 2, 0},
};
constexpr int kNbCameras = 4;
constexpr std::uint32_t kJaune = 0xFFFF00, kVert = 0x00FF00, kRouge = 0xFF0000, kBleu = 0x0000FF;
constexpr const char* kQuarts =
    "nullsrc=size=320x240:rate=25,geq=r='if(lt(X,160),255,0)':g='if(lt(Y,120),255,0)':"
    "b='if(gte(X,160)*gte(Y,120),255,0)'";

std::vector<std::string> OptionsCodec(std::int32_t codec) {
  switch (codec) {
    case 0:
      return {"-t", "2", "-c:v", "mpeg4", "-g", "10", "-bf", "0", "-q:v", "4", "-f", "m4v"};
    case 1:
      return {"-t", "2", "-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p", "-f", "mjpeg"};
    default:
      return {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f",
              "h264"};
  }
}

int PixelsProches(const QImage& image, std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int n = 0;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - r) < 30 && std::abs(qGreen(p) - g) < 30 && std::abs(qBlue(p) - b) < 30)
        ++n;
    }
  }
  return n;
}

class ViewerDirectX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "ffmpeg not found";
    for (const CameraDX& c : kCameras) {
      const std::string source =
          c.couleur == 0 ? std::string(kQuarts)
                         : plat::text::Format("color=c=0x%06X:size=320x240:rate=25", c.couleur);
      const auto octets = testing_support::FfmpegStream(KP_FFMPEG, inst_.Dir(),
                                                        std::string(c.nom) + ".flux", source,
                                                        OptionsCodec(c.codec));
      ASSERT_FALSE(octets.empty()) << c.nom;
      flux_[c.nom] = std::string(octets.begin(), octets.end());
    }
    recorder_.SetHandler("XNC", [this](peers::RecorderConnection& c, const std::string& requete) {
      const std::size_t a = requete.find(';') + 1;
      const auto it = flux_.find(requete.substr(a, requete.find(';', a) - a));
      if (it == flux_.end()) return;
      // About the stream's own pace: its two seconds in 50 parts, over and over.
      const std::size_t part = it->second.size() / 50 + 1;
      while (!c.Stopping()) {
        for (std::size_t i = 0; i < it->second.size(); i += part) {
          if (!c.Send(it->second.substr(i, part))) return;
          c.Pause(40);
          if (c.Stopping()) return;
        }
      }
    });

    Bytes enregistreur(sites_test::kTailleEnregistreur);
    enregistreur.U32(4, 1)
        .Text(8, sites_test::kEnregistreurDistant)
        .I32(79, kNbCameras)
        .I32(2747, recorder_.Port());
    for (int i = 0; i < kNbCameras; ++i) enregistreur.U32(83 + 4 * i, kCameras[i].id);
    enregistreur.U8(2832, 1);  // anonymous connections accepted
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", enregistreur.str());
    std::string cameras;
    for (const CameraDX& c : kCameras) {
      sites_test::Camera camera;
      camera.id = static_cast<std::int32_t>(c.id);
      camera.libelle = c.nom;
      camera.codec = c.codec;
      cameras += sites_test::OctetsCamera(camera);
    }
    inst_.WriteFile("DONNEES/cameras_v1.dat", cameras);
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    std::string ecran = "1\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n2\r\n";
    for (const CameraDX& c : kCameras) ecran += plat::text::Format(":%u\r\n", c.id);
    ecran += ":-1\r\n";
    inst_.WriteFile("DONNEES/all_visu.ini", ecran);

    // The installation step: the modules record their classes in the registry the viewer
    // reads.
    registre_ = inst_.Path("com-classes.ini");
    const testing_support::ScopedEnv registre(plat::com::kClassRegistryEnv, registre_);
    ASSERT_EQ(plat::com::RegisterServerModule(PUSH_MODULE_FILE), plat::com::S_OK);
    ASSERT_EQ(plat::com::RegisterServerModule(FILTRES_MODULE_FILE), plat::com::S_OK);
  }

  void Demarre(const QProcessEnvironment& base, const QStringList& arguments = {"DIRECT"}) {
    QProcessEnvironment env = base;
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    env.insert("KP9_COM_REGISTRY", QString::fromStdString(registre_));
    env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boxes.log")));
    // Mesa's software renderer keeps memory to the end of the process (leak check off below).
    // The test driver, to find the tile's icons on the screen.
    pilote_ = inst_.Path("pilote");
    std::filesystem::create_directories(pilote_);
    env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
    env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
    env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0");
    viewer_.setProcessEnvironment(env);
    viewer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.start(QString::fromLatin1(KP_REDIRORURAZUR), arguments);
    ASSERT_TRUE(viewer_.waitForStarted(testing_support::kLongWaitMs));
  }

  void TearDown() override { Arrete(); }

  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!testing_support::WaitUntil([&] { return std::filesystem::exists(reponse); })) return {};
    return testing_support::ReadAll(reponse);
  }

  // The screen rectangle of a visible widget of the program.
  bool Position(const std::string& nom, QRect& r) {
    std::string reponse;
    testing_support::WaitUntil([&] {
      reponse = Commande("position " + nom);
      return reponse.rfind("ok ", 0) == 0;
    });
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(reponse.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return false;
    r = QRect(x, y, w, h);
    return true;
  }

  // The photos of a camera the program wrote into its folder.
  std::vector<std::string> Photos(const std::string& camera) {
    std::vector<std::string> photos;
    for (const auto& e : std::filesystem::directory_iterator(inst_.Dir())) {
      const std::string nom = e.path().filename().string();
      if (nom.rfind(camera + " ", 0) == 0 && e.path().extension() == ".jpg") {
        photos.push_back(e.path().string());
      }
    }
    return photos;
  }

  // Before the screen goes.
  void Arrete() {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.terminate();
      if (!viewer_.waitForFinished(10000)) viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  // The grab until every camera's colour covers a good part of a tile.
  bool ToutesVisibles(testing_support::XSession& ecran, QImage* derniere) {
    return testing_support::WaitUntil(
        [&] {
          *derniere = ecran.Grab();
          if (derniere->isNull()) return false;
          for (const CameraDX& c : kCameras) {
            if (c.couleur != 0 && PixelsProches(*derniere, c.couleur) < 2500) return false;
          }
          return true;
        },
        std::chrono::milliseconds(3 * testing_support::kLongWaitMs));
  }

  void Garde(const QImage& image, const char* nom) {
    if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR")) {
      image.save(QString::fromLocal8Bit(dossier) + "/" + nom);
    }
  }

  testing_support::TempInstallation inst_{[] {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }()};
  std::map<std::string, std::string> flux_;
  peers::RecorderPeer recorder_;
  std::string registre_;
  std::string pilote_;
  int numero_ = 0;
  QProcess viewer_;
};

TEST_F(ViewerDirectX, ShowsTheLivePicturesOfEachCodecThroughTheGraphs) {
  testing_support::XSession ecran(1280, 900);
  if (!ecran.Ok()) GTEST_SKIP() << ecran.Why();
  Demarre(ecran.ProgramEnvironment(), {"DIRECT", "DEBUG"});
  for (const CameraDX& c : kCameras) {
    const std::string r = plat::text::Format("XNC;%s;", c.nom);
    // The start with the software renderer is slow on a loaded machine.
    EXPECT_TRUE(recorder_.WaitForRequest([&](const std::string& q) { return q == r; },
                                         3 * testing_support::kLongWaitMs))
        << r;
  }
  QImage image;
  EXPECT_TRUE(ToutesVisibles(ecran, &image));
  Garde(image, "viewer-directx.png");
  // The accelerated display ran: no box said otherwise, and the tiles' graphs were activated
  // for their cameras' codecs.
  EXPECT_EQ(inst_.ReadFile("boxes.log").find("affichage acc"), std::string::npos)
      << inst_.ReadFile("boxes.log");
  const std::string journal = inst_.ReadFile("Redirorurazur0.log");
  for (int tuile = 1; tuile <= 3; ++tuile) {
    EXPECT_NE(journal.find(plat::text::Format("DX : Activation %d ", tuile)), std::string::npos)
        << journal;
  }
  EXPECT_EQ(journal.find("ECHEC"), std::string::npos) << journal;

  // The tile's photo icon: the picture is the control's window, as drawn by the graph.
  const auto principale = ecran.WaitForTitle("Monitoring", 60000);
  ASSERT_TRUE(principale.has_value());
  QRect icone;
  ASSERT_TRUE(Position("Photo1", icone));
  ecran.Click(*principale, icone.center() - principale->geometry.topLeft());
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return !Photos("Entree").empty() &&
           inst_.ReadFile("boxes.log").find("La photo est enregistr") != std::string::npos;
  }));
  const QImage photo(QString::fromStdString(Photos("Entree").front()));
  ASSERT_FALSE(photo.isNull());
  EXPECT_GT(PixelsProches(photo, kCameras[0].couleur), photo.width() * photo.height() / 8)
      << photo.width() << "x" << photo.height();
  EXPECT_EQ(PixelsProches(photo, kCameras[1].couleur), 0);
  Arrete();
}

TEST_F(ViewerDirectX, WithoutOpenGLTheOrdinaryDisplayShowsThePicturesAfterOneNotice) {
  testing_support::XSession ecran(1280, 900);
  if (!ecran.Ok()) GTEST_SKIP() << ecran.Why();
  QProcessEnvironment env = ecran.ProgramEnvironment();
  env.insert("QT_XCB_GL_INTEGRATION", "none");  // this screen gives no OpenGL context
  Demarre(env);
  QImage image;
  EXPECT_TRUE(ToutesVisibles(ecran, &image));
  Garde(image, "viewer-directx-sans-opengl.png");
  const std::string boites = inst_.ReadFile("boxes.log");
  const std::string texte =
      plat::text::Cp1252ToUtf8(TexteAffichageDirectXImpossible());
  const std::size_t premiere = boites.find(texte);
  EXPECT_NE(premiere, std::string::npos) << boites;
  EXPECT_EQ(boites.find(texte, premiere + 1), std::string::npos) << boites;
  Arrete();
}

// The zoom window, opened from a tile's menu, follows the pointer over the accelerated tiles:
// its own graph shows the part of the picture under the pointer, enlarged (the source
// rectangle of its control), not the whole picture.
TEST_F(ViewerDirectX, TheZoomWindowShowsThePartOfTheTileUnderThePointer) {
  testing_support::XSession ecran(1280, 900);
  if (!ecran.Ok()) GTEST_SKIP() << ecran.Why();
  Demarre(ecran.ProgramEnvironment(), {"DIRECT", "DEBUG"});
  QImage image;
  ASSERT_TRUE(ToutesVisibles(ecran, &image));
  const auto principale = ecran.WaitForTitle("Monitoring", 60000);
  ASSERT_TRUE(principale.has_value());
  QRect tuile;
  ASSERT_TRUE(Position("QSDirectXH264_4", tuile));
  const QPoint origine = principale->geometry.topLeft();

  // The tile's menu, from its control, then "Zoom".
  QRect item;
  // A click is clicked again only once the program had long enough to open its menu: a
  // second click that reaches a menu already open closes it.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        ecran.Click(*principale, tuile.center() - origine, 3);
        return testing_support::WaitUntil(
            [&] {
              const std::string r = Commande("action MenuZoom");
              int x = 0, y = 0, w = 0, h = 0;
              if (std::sscanf(r.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return false;
              item = QRect(x, y, w, h);
              return true;
            },
            std::chrono::seconds(15));
      },
      3 * testing_support::kLongWait));
  // The menu's window may be mapped a moment after the program placed its items.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    for (const auto& f : ecran.TopLevels()) {
      if (f.popup && f.viewable && f.geometry.contains(item.center())) {
        ecran.Click(f, item.center() - f.geometry.topLeft());
        return true;
      }
    }
    return false;
  }));
  ASSERT_TRUE(ecran.WaitForTitle("Zoom", 60000).has_value());
  QRect zoom;
  ASSERT_TRUE(Position("DZoomLive/QSDirectXH264_1", zoom));

  // The pointer over one quarter of the tile: the zoom shows that quarter's colour only.
  auto suit = [&](QPoint dansTuile, std::uint32_t voulue, QImage& vue) {
    int pas = 0;
    return testing_support::WaitUntil(
        [&] {
          // Each move is a new one (the zoom is applied again at the next display tick).
          ecran.Move(*principale, tuile.topLeft() - origine + dansTuile + QPoint(pas++ % 2, 0));
          vue = ecran.Grab().copy(zoom);
          const int n = vue.width() * vue.height() / 4;
          int autres = 0;
          for (std::uint32_t c : {kJaune, kVert, kRouge, kBleu})
            if (c != voulue) autres += PixelsProches(vue, c);
          return PixelsProches(vue, voulue) > n / 2 && autres == 0;
        },
        std::chrono::milliseconds(2 * testing_support::kLongWaitMs));
  };
  QImage haut, bas;
  EXPECT_TRUE(suit(QPoint(tuile.width() / 4, tuile.height() / 4), kJaune, haut));
  Garde(ecran.Grab(), "viewer-accelerated-zoom.png");
  EXPECT_TRUE(suit(QPoint(tuile.width() * 3 / 4, tuile.height() * 3 / 4), kBleu, bas));
  Arrete();
}

}  // namespace
