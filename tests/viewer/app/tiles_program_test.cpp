// The built viewer on a virtual X screen of its own, against the simulated recorder serving
// one plain-coloured H.264 stream per camera, used as its operator uses it: double-clicks on
// tiles, a drag out of a tile, the tiles' pop-up menu (photo, zoom, virtual keyboard), a
// rectangle on the one-camera layout, the screen files of the multi-site mode, the look and
// the help. The test finds the tiles by their colours on the screen and the controls through
// the test driver preloaded into the program (tests/support/pilote: "place" and "action"
// give where a widget or a menu item is); every click and key goes through the X server.
// With KP_VIEWER_GRAB_DIR set, the screens are kept there as PNG files.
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
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"
#include "tests/viewer/core/sites_fixture.h"

#ifdef KP_HAVE_X11

namespace {

namespace fs = std::filesystem;
namespace st = sites_test;
using testing_support::Bytes;
using testing_support::XSession;
using Fenetre = XSession::Window;

struct CameraDemo {
  const char* nom;
  std::uint32_t id;
  std::uint32_t couleur;  // 0xRRGGBB of its picture
};
constexpr CameraDemo kCameras[] = {
    {"Entree", 101, 0x2060C0},
    {"Parking", 102, 0xE08020},
    {"Quai", 103, 0x30B040},
    {"Caisse", 104, 0xC030A0},
};
const CameraDemo& Cam(const char* nom) {
  for (const CameraDemo& c : kCameras)
    if (std::string(c.nom) == nom) return c;
  return kCameras[0];
}

bool Executable(const std::string& chemin) {
  return !chemin.empty() && ::access(chemin.c_str(), X_OK) == 0;
}

bool Attend(const std::function<bool()>& condition, int timeoutMs = 60000) {
  return testing_support::WaitUntil(condition, std::chrono::milliseconds(timeoutMs));
}

bool Proche(QRgb p, std::uint32_t rgb) {
  return std::abs(qRed(p) - static_cast<int>((rgb >> 16) & 0xFF)) < 28 &&
         std::abs(qGreen(p) - static_cast<int>((rgb >> 8) & 0xFF)) < 28 &&
         std::abs(qBlue(p) - static_cast<int>(rgb & 0xFF)) < 28;
}

// Where a colour covers the screen: its pixels (one in four counted) and their bounds.
struct Tache {
  int pixels = 0;
  QRect bornes;
};
Tache Cherche(const QImage& image, std::uint32_t rgb) {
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

std::string Lignes(const std::vector<std::string>& lignes) {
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
      while (!c.Stopping()) {
        for (std::size_t i = 0; i < it->second.size(); i += part) {
          if (!c.Send(it->second.substr(i, part))) return;
          c.Pause(40);
          if (c.Stopping()) return;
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
    Bytes e(st::kTailleEnregistreur);
    e.U32(4, 1).Text(8, sites_test::kEnregistreurDistant).I32(79, 4).I32(2747, recorder_.Port());
    for (int i = 0; i < 4; ++i) e.U32(83 + 4 * i, kCameras[i].id);
    e.U8(2832, 1).U8(3373, 1).Text(3374, inst_.Path("export"));
    inst_.WriteFile("DONNEES/" + dossier + "enregistreurs_v1.dat", e.str());
    std::string cameras;
    for (const CameraDemo& c : kCameras) {
      st::Camera camera;
      camera.id = static_cast<std::int32_t>(c.id);
      camera.libelle = c.nom;
      camera.codec = 2;
      cameras += st::OctetsCamera(camera);
    }
    inst_.WriteFile("DONNEES/" + dossier + "cameras_v1.dat", cameras);
  }
  // The operator's saved screen: a layout code and the tiles ("site:id").
  void EcranSauve(int code, const std::vector<std::string>& tuiles) {
    std::string ecran = "0\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n" + std::to_string(code) + "\r\n";
    for (const std::string& t : tuiles) ecran += t + "\r\n";
    inst_.WriteFile("DONNEES/all_visu.ini", ecran);
  }

  void Lance(const QStringList& arguments) {
    QProcessEnvironment env = x_->ProgramEnvironment();
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
    env.insert("PATH", QString::fromStdString(inst_.Path("bin")) + ":" + env.value("PATH"));
    env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
    env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(inst_.Path("pilote")));
    env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS",
               (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0:detect_leaks=0");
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
  peers::RecorderPeer recorder_;
  QProcess viewer_;
  std::optional<Fenetre> principale_;
  int commande_ = 0;
};

// A camera chosen in the tree shows its live picture in the thumbnail beside the tree;
// dragged from there onto a tile, it shows it in the tile, and the thumbnail's own connection
// to the recorder closes. The viewer reads the machine's real processor figures: this holds
// on a machine other programs keep busy.
TEST_F(TuilesProgramme, TheThumbnailAndADropOnATileShowTheCamerasLivePictures) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", ":-1", ":-1"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  ASSERT_TRUE(Visible("Parking"));
  EXPECT_EQ(TacheDe("Quai").pixels, 0);

  const auto element = Ou("element", "Tree Quai");
  ASSERT_TRUE(element.has_value()) << "Quai is not in the camera tree";
  Clique(element->center());
  const auto vignette = x_->WaitForTitle("Vignette", 60000);
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail";
  EXPECT_TRUE(Attend([&] {
    const auto w = x_->Refresh(vignette->id);
    return w && w->viewable && Cherche(Ecran().copy(w->geometry), Cam("Quai").couleur).pixels > 300;
  })) << "the thumbnail shows no live picture";
  Garde("viewer-thumbnail.png");

  // Dragged onto the third tile, which was empty.
  const auto tuile = Ou("place", "Panel3");
  ASSERT_TRUE(tuile.has_value());
  const auto w = x_->Refresh(vignette->id);
  ASSERT_TRUE(w.has_value());
  x_->Drag(*w, QPoint(w->geometry.width() / 2, w->geometry.height() / 2),
           tuile->center() - w->geometry.topLeft());
  EXPECT_TRUE(Attend([&] {
    return Cherche(Ecran().copy(*tuile), Cam("Quai").couleur).pixels >
           tuile->width() * tuile->height() / 16;
  })) << "the dropped camera shows no live picture in its tile";
  Garde("viewer-drop.png");
  // The preview channel is no longer wanted: of Quai's connections only the tile's stays.
  EXPECT_TRUE(Attend([&] { return ouverts_["Quai"] == 1; })) << ouverts_["Quai"];
  EXPECT_TRUE(Visible("Entree"));

  // "Affichage": the pictures each tile showed per second since the press. A tile whose
  // backlog the viewer sheds on a busy machine shows fewer, never none.
  CliqueWidget("BoutonAffichage");
  std::string lignes;
  auto cadence = [&](const std::string& camera) {
    const std::size_t p = lignes.find(camera + " : ");
    return p == std::string::npos ? -1 : std::atoi(lignes.c_str() + p + camera.size() + 3);
  };
  EXPECT_TRUE(Attend([&] {
    lignes = Commande("lignes ListeEtats");
    return cadence("Entree") > 0 && cadence("Parking") > 0 && cadence("Quai") > 0 &&
           lignes.find("TOTAL : ") != std::string::npos;
  })) << lignes;
  Garde("viewer-drop-display-rates.png");
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

TEST_F(TuilesProgramme, DoubleClicksADragOutAndThePopUpMenuOfTheTiles) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", ":103", ":104"});
  Lance({"DIRECT"});
  for (const CameraDemo& c : kCameras) ASSERT_TRUE(Visible(c.nom)) << c.nom;
  const Tache avant = TacheDe("Parking");

  // A double-click on Parking: the one-camera view, and the mosaic kept aside.
  x_->DoubleClick(*principale_, Fen(avant.bornes.center()));
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Parking").pixels > 3 * avant.pixels && TacheDe("Entree").pixels == 0;
  })) << "no one-camera view";
  Garde("viewer-one-camera.png");
  const std::string gardee = inst_.ReadFile("DONNEES/TMP___KP9.ini");
  EXPECT_EQ(gardee.substr(0, gardee.find("\r\n:101")),
            "0\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n2");
  // A double-click on the single tile: the mosaic back. The switch blocks the window and the
  // screen keeps its last picture meanwhile; once the driver answers, the window is free and
  // more than the second that separates two switches has passed.
  ASSERT_TRUE(Ou("place", "Image1").has_value());
  x_->DoubleClick(*principale_, Fen(TacheDe("Parking").bornes.center()));
  for (const CameraDemo& c : kCameras) ASSERT_TRUE(Visible(c.nom)) << c.nom;

  // Quai's picture dragged out to the left of its tile: the tile loses its camera.
  const Tache quai = TacheDe("Quai");
  x_->Drag(*principale_, Fen(quai.bornes.center()),
           Fen(QPoint(quai.bornes.left() - 40, quai.bornes.center().y())));
  ASSERT_TRUE(Attend([&] { return TacheDe("Quai").pixels == 0; })) << "Quai still shown";
  EXPECT_GT(TacheDe("Entree").pixels, 1000);

  // "Photo" in Entree's menu: with the recorder's fixed export folder the name is asked in a
  // box proposing the camera's name and the time; Enter keeps it.
  const Tache entree = TacheDe("Entree");
  Menu(entree.bornes.center(), "MenuPhoto");
  const auto nom = x_->WaitForTitle("Nom du fichier");
  ASSERT_TRUE(nom.has_value()) << "no file name box";
  ASSERT_TRUE(x_->WaitForFocus(*nom));
  x_->Key(*nom, XSession::kReturn);
  std::string photo;
  ASSERT_TRUE(Attend([&] {
    for (const auto& e : fs::directory_iterator(inst_.Path("export"))) photo = e.path().filename();
    return !photo.empty() && Boites().find("La photo est enregistr") != std::string::npos;
  })) << Boites();
  EXPECT_EQ(photo.rfind("Entree ", 0), 0u) << photo;
  EXPECT_EQ(photo.size(), std::string("Entree dd-mm-yyyy hh-nn-ss.jpg").size()) << photo;
  const std::string jpeg = inst_.ReadFile("export/" + photo);
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                                 static_cast<int>(jpeg.size()), "JPEG"));
  EXPECT_EQ(relue.size(), QSize(320, 240));
  EXPECT_TRUE(Proche(relue.pixel(160, 120), Cam("Entree").couleur));

  // "Zoom": the zoom window follows the pointer over Caisse's tile; its caption gives the
  // picture's size and the factor.
  const Tache caisse = TacheDe("Caisse");
  Menu(caisse.bornes.center(), "MenuZoom");
  const auto zoom = x_->WaitFor([](const Fenetre& w) { return w.title == "(320,240) x 1.0"; });
  ASSERT_TRUE(zoom.has_value()) << "the zoom window shows no picture";
  // The pointer moved while the menu still held it is not the tile's: it moves until the zoom
  // window follows it.
  int pas = 0;
  EXPECT_TRUE(Attend([&] {
    x_->Move(*principale_, Fen(caisse.bornes.center() + QPoint(++pas % 2 * 8, 0)));
    return Attend(
        [&] {
          const auto w = x_->Refresh(zoom->id);
          return w && Cherche(Ecran().copy(w->geometry), Cam("Caisse").couleur).pixels > 1000;
        },
        2000);
  })) << "the zoom window does not follow the pointer";
  Garde("viewer-zoom.png");

  // "Clavier virtuel": the installation's keyboard program of the current folder.
  Script("clavier.bat", "touch \"" + inst_.Path("clavier-lance") + "\"\n");
  Menu(entree.bornes.center(), "Claviervirtuel1");
  EXPECT_TRUE(Attend([&] { return inst_.Exists("clavier-lance"); }));
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

TEST_F(TuilesProgramme, ARectangleOnTheOneCameraLayoutOpensAMultiViewWindow) {
  // Entree's picture: its left half blue, its right half yellow.
  constexpr std::uint32_t kJaune = 0xE0E020;
  const auto deux = testing_support::FfmpegStream(
      KP_FFMPEG, inst_.Dir(), "deux.h264",
      "color=c=0x2060C0:size=160x240:rate=25[a];color=c=0xE0E020:size=160x240:rate=25[b];"
      "[a][b]hstack",
      {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f", "h264"});
  ASSERT_FALSE(deux.empty());
  flux_["Entree"] = std::string(deux.begin(), deux.end());
  Enregistreur();
  EcranSauve(5, {":101"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree", 20000));
  CliqueWidget("FlagMultiVue");
  const QRect image = *Ou("place", "Image1");
  // From a quarter to five eighths of the picture's width: the colours meet two thirds into
  // the zone.
  const QPoint debut(image.left() + image.width() / 4, image.top() + image.height() / 4);
  const QPoint fin(image.left() + image.width() * 5 / 8, image.top() + image.height() / 2);
  std::optional<Fenetre> vue;
  // The box may take the click a moment late: the rectangle is drawn until a window opens.
  ASSERT_TRUE(Attend([&] {
    x_->Drag(*principale_, Fen(debut), Fen(fin));
    vue = x_->WaitFor([](const Fenetre& w) { return w.title == "Multi-vues"; }, 3000);
    return vue.has_value();
  })) << "no multi-view window";
  EXPECT_NEAR(vue->geometry.width(), fin.x() - debut.x(), 4);
  EXPECT_NEAR(vue->geometry.height(), fin.y() - debut.y(), 4);
  // The window stands above the main window and shows the zone: blue, then yellow from two
  // thirds of its width (the tile under it changes colour at another place).
  auto montreLaZone = [&](const QRect& r) {
    const QImage ecran = Ecran();
    const int y = r.center().y();
    return Proche(ecran.pixel(r.left() + r.width() / 3, y), Cam("Entree").couleur) &&
           Proche(ecran.pixel(r.left() + r.width() * 5 / 6, y), kJaune) &&
           Proche(ecran.pixel(r.left() + r.width() * 3 / 5, y), Cam("Entree").couleur);
  };
  ASSERT_TRUE(Attend([&] { return montreLaZone(vue->geometry); }))
      << "the multi-view window does not show its zone";

  // "Mosa\xEFque": the picker's one-tile layout puts the window over the whole picture area.
  CliqueWidget("BoutonMosaiqueMultivues");
  ASSERT_TRUE(x_->WaitForTitle("   Choix d'une mosaique").has_value()) << "no picker";
  CliqueWidget("DChoixMosaique/BoutonMosaique1");
  const QRect zone = *Ou("place", "PanelImage");
  ASSERT_TRUE(Attend([&] {
    const auto w = x_->Refresh(vue->id);
    return w && std::abs(w->geometry.width() - zone.width()) <= 2 &&
           std::abs(w->geometry.left() - zone.left()) <= 2;
  })) << "the window was not arranged";
  ASSERT_TRUE(Attend([&] { return montreLaZone(x_->Refresh(vue->id)->geometry); }));
  Garde("viewer-multi-view.png");
}

TEST_F(TuilesProgramme, ScreensSavedAndLoadedInMultiSiteMode) {
  inst_.WriteFile("DONNEES/sites.ini",
                  "1\r\nNord\r\n127.0.0.1\r\n" + std::to_string(recorder_.Port()) + "\r\n");
  Enregistreur();
  Enregistreur("Nord/");
  EcranSauve(2, {"Nord:101", "Nord:102", "Nord:103", "-1"});
  Lance({"MULTI", "DIRECT"});
  for (const char* c : {"Entree", "Parking", "Quai"}) ASSERT_TRUE(Visible(c)) << c;

  // "Sauver \xE9cran": the name typed in the dialog.
  CliqueWidget("BoutonSauveEcran");
  const std::string titre = plat::text::Cp1252ToUtf8(
      "Choix de l'\xE9"
      "cran");
  auto dialogue = x_->WaitForTitle(titre);
  ASSERT_TRUE(dialogue.has_value()) << "no screen dialog";
  ASSERT_TRUE(x_->WaitForFocus(*dialogue));
  x_->Type(*dialogue, "ronde");
  CliqueWidget("BoutonOK");
  std::vector<std::string> attendu = {"2", "Nord:101", "Nord:102", "Nord:103"};
  attendu.resize(17, "-1");
  ASSERT_TRUE(Attend([&] { return inst_.ReadFile("DONNEES/ronde.moz") == Lignes(attendu); }))
      << inst_.ReadFile("DONNEES/ronde.moz");

  // "Ecrans": a screen written by hand, picked in the list.
  std::vector<std::string> nuit = {"5", "Nord:104"};
  nuit.resize(17, "-1");
  inst_.WriteFile("DONNEES/nuit.moz", Lignes(nuit));
  CliqueWidget("BoutonChoixEcran");
  dialogue = x_->WaitForTitle(titre);
  ASSERT_TRUE(dialogue.has_value());
  ASSERT_TRUE(x_->WaitForFocus(*dialogue));
  x_->Type(*dialogue, "n");  // the list's item starting with n
  CliqueWidget("BoutonOK");
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Caisse").pixels > 4 * 2000 && TacheDe("Entree").pixels == 0;
  })) << "the loaded screen is not shown";
  Garde("viewer-screen-file.png");

  // "Choix d'une cam\xE9ra" in the tile's menu: Quai of Nord, picked in the list of every
  // site's cameras, replaces Caisse.
  Menu(TacheDe("Caisse").bornes.center(), "MenuChoixCamera");
  const auto camera = x_->WaitForTitle(plat::text::Cp1252ToUtf8("Choix d'une cam\xE9ra"));
  ASSERT_TRUE(camera.has_value()) << "no camera choice";
  ASSERT_TRUE(x_->WaitForFocus(*camera));
  x_->Type(*camera, "Q");
  CliqueWidget("DChoixCameraMultiSite/BoutonOK");
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Quai").pixels > 4 * 2000 && TacheDe("Caisse").pixels == 0;
  })) << "the chosen camera is not shown";
}

TEST_F(TuilesProgramme, TheLookTheHelpTheFullWindowAndAFaultyHandler) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", "-1", "-1"});
  QImage fond(160, 120, QImage::Format_RGB888);
  fond.fill(QColor(0xF0, 0xD0, 0x10));
  ASSERT_TRUE(fond.save(QString::fromStdString(inst_.Data("fond.jpg")), "JPEG"));
  // Title bars red (the platform's 0x00BBGGRR), the background picture fond.jpg.
  inst_.WriteFile("DONNEES/redirorurazur.lck",
                  Lignes({"255", "8421504", "orvaleKP9", "fond.jpg", "4019795", "255", "8421504",
                          "12632256", "2396927", "12582911", "12632256", "8421504"}));
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  // The empty tiles show the background picture, kept as a BMP beside the JPEG.
  EXPECT_TRUE(inst_.Exists("DONNEES/fond.bmp"));
  ASSERT_TRUE(Attend([&] { return Cherche(Ecran(), 0xF0D010).pixels > 4000; }))
      << "no background picture on the empty tiles";
  const QRect titre = *Ou("place", "Titre3");
  EXPECT_TRUE(Proche(Ecran().pixel(titre.left() + 40, titre.center().y()), 0xFF0000));
  Garde("viewer-look.png");

  // F1: the help document; a right click on the camera-count label: the release notes.
  ASSERT_TRUE(x_->WaitForFocus(*principale_));
  x_->Key(*principale_, 0xffbe);
  const auto r = Ou("place", "LabelInfoNbCam");
  ASSERT_TRUE(r.has_value());
  Clique(r->center(), 3);
  auto ouverts = [&] {
    std::vector<std::string> chemins;
    std::istringstream lignes(inst_.ReadFile("ouverts"));
    for (std::string l; std::getline(lignes, l);) chemins.push_back(fs::path(l).lexically_normal());
    std::sort(chemins.begin(), chemins.end());
    return chemins;
  };
  const std::vector<std::string> attendus = {
      fs::path(inst_.Path("Documents/kp9_evolutions.txt")).lexically_normal(),
      fs::path(inst_.Path("Documents/kp9_redirorurazur.pdf")).lexically_normal()};
  ASSERT_TRUE(Attend([&] { return ouverts() == attendus; })) << inst_.ReadFile("ouverts");

  // "Plein \xE9cran": the tiles take the whole window; Escape brings the side column back.
  const int normal = TacheDe("Entree").pixels;
  CliqueWidget("BoutonMasquer");
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Entree").pixels > normal * 5 / 4 &&
           Commande("place ColonneGauche").rfind("erreur", 0) == 0;
  })) << "no full-window mosaic";
  Garde("viewer-full-window.png");
  ASSERT_TRUE(x_->WaitForFocus(*principale_));
  x_->Key(*principale_, 0xff1b);
  EXPECT_TRUE(Ou("place", "ColonneGauche").has_value()) << "Escape left the full window on";
  EXPECT_TRUE(Attend([&] { return std::abs(TacheDe("Entree").pixels - normal) < normal / 10; }));

  // An exception escaping an event handler: no message, the viewer goes on.
  const std::string boites = Boites();
  ASSERT_EQ(Commande("exception"), "ok");
  EXPECT_TRUE(Ou("place", "Titre3").has_value()) << "the viewer stopped answering";
  EXPECT_EQ(viewer_.state(), QProcess::Running);
  EXPECT_EQ(Boites(), boites);
}

}  // namespace

#endif  // KP_HAVE_X11
