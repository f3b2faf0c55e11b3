// What the operator of the built viewer reads and where it stands, on a virtual X screen of its
// own against the simulated recorder: the message boxes open on the window, the "Mosaïques"
// panel shows its captions whole, the disabled buttons of the playback panel look disabled
// and never light up, the photo dialog speaks French, and the codec libraries' messages go to
// the decoding logs (with DEBUG) instead of the terminal. The test learns where the controls
// are and what they show from the test driver preloaded into the program
// (tests/support/pilote); it clicks through the X server and reads the screen.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (docs/viewer).
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "tests/support/dialogue_fichiers_fr.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

using namespace programme_x11;
using testing_support::WaitUntil;
using Fenetre = testing_support::XSession::Window;

constexpr std::uint32_t kCouleurEntree = 0x2060C0;
constexpr std::uint32_t kCouleurQuai = 0x30B040;

bool Proche(QRgb p, std::uint32_t rgb) {
  return std::abs(qRed(p) - static_cast<int>((rgb >> 16) & 0xFF)) < 28 &&
         std::abs(qGreen(p) - static_cast<int>((rgb >> 8) & 0xFF)) < 28 &&
         std::abs(qBlue(p) - static_cast<int>(rgb & 0xFF)) < 28;
}

// The slice header and data of the third predicted picture overwritten: the decoder meets a
// damaged picture, as a camera's stream sometimes brings one, and says so.
std::string Endommage(std::string flux) {
  int tranches = 0;
  for (std::size_t i = flux.find(std::string("\0\0\1", 3)); i != std::string::npos;) {
    const std::size_t unite = i + 3;
    const std::size_t suivante = flux.find(std::string("\0\0\1", 3), unite);
    if (unite < flux.size() && (flux[unite] & 0x1F) == 1 && ++tranches == 3) {
      const std::size_t fin = suivante == std::string::npos ? flux.size() : suivante - 1;
      for (std::size_t k = unite + 3; k < fin; ++k) flux[k] = (k % 2) != 0 ? '\xA5' : '\x5A';
      break;
    }
    i = suivante;
  }
  return flux;
}

std::string Utf8(const char* cp1252) {
  return plat::text::Cp1252ToUtf8(cp1252);
}

class TextesProgramme : public ProgrammeViewer {
 protected:
  // Two H.264 cameras of plain colours, Entree's stream whole, Quai's with a damaged picture,
  // each sent over and over from its start (parameter sets and key picture first).
  void Cameras() {
    Installation({{101, "Entree", 2, "D:\\rec\\Entree"}, {102, "Quai", 2, "D:\\rec\\Quai"}});
    for (const auto& [nom, couleur] :
         {std::pair<std::string, std::uint32_t>{"Entree", kCouleurEntree},
          {"Quai", kCouleurQuai}}) {
      char source[80];
      std::snprintf(source, sizeof source, "color=c=0x%06X:size=320x240:rate=25", couleur);
      const auto octets =
          testing_support::FfmpegStream(KP_FFMPEG, inst_.Dir(), nom + ".h264", source,
                                        {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g",
                                         "10", "-bf", "0", "-f", "h264"});
      if (octets.empty()) GTEST_SKIP() << "ffmpeg cannot encode the cameras' streams";
      const std::string flux(octets.begin(), octets.end());
      cameras_->flux[nom] = nom == "Quai" ? Endommage(flux) : flux;
    }
    // The handler shares the streams: the recorder's threads may still send while the
    // fixture is taken down, until the recorder (a member of the base) stops.
    peer_.SetHandler(
        "XNC", [cameras = cameras_](peers::RecorderConnection& c, const std::string& requete) {
          const auto it = cameras->flux.find(CameraDemandee(requete));
          if (it == cameras->flux.end()) return;
          while (EnvoieAuRythme(c, it->second)) ++cameras->tours.at(it->first);
        });
  }

  // The main window and the session (the driver answers only once the window is up).
  void Principale() {
    principale_ = screen_.WaitForTitle("Monitoring", 60000);
    ASSERT_TRUE(principale_.has_value()) << "the main window never came up";
  }

  // The "Mosaïques" panel unrolled (the display timer rolls it up after ten seconds unused: a
  // click on its caption unrolls it again, as the operator does).
  void DerouleMosaiques() {
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (Visible("FlagAutoRemplissage") && Visible("FlagCycle")) return true;
          Clic("PanelMosaiques", QPoint(60, 10));
          return WaitUntil([&] { return Visible("FlagAutoRemplissage"); },
                           std::chrono::milliseconds(5000));
        },
        kAttente));
  }

  // A layout button of the panel, with the panel's automatic filling from camera 1: clicked
  // until the layout shows the given camera names in its first tiles.
  void Mosaique(const std::string& bouton, const std::vector<std::string>& titres) {
    ASSERT_NO_FATAL_FAILURE(DerouleMosaiques());
    ASSERT_TRUE(ClicAutorise(bouton, [&] {
      for (std::size_t t = 0; t < titres.size(); ++t)
        if (Texte("Titre" + std::to_string(t + 1)) != titres[t]) return false;
      return true;
    })) << bouton << ": " << Texte("Titre1") << " / " << Texte("Titre2");
  }

  // Whether a tile shows a colour at its centre, on the screen.
  bool TuileMontre(int tuile, std::uint32_t couleur) {
    const QRect r = Position("Image" + std::to_string(tuile));
    if (r.isEmpty()) return false;
    return Proche(screen_.Grab().pixel(r.center()), couleur);
  }

  // A part of the screen as the user sees it.
  QImage Ecran(const QRect& r) {
    return screen_.Grab().copy(r).convertToFormat(QImage::Format_RGB32);
  }

  // Each camera's stream and how many times it was sent whole.
  struct Flux {
    std::map<std::string, std::string> flux;
    std::map<std::string, std::atomic<int>> tours = [] {
      std::map<std::string, std::atomic<int>> m;
      m["Entree"];
      m["Quai"];
      return m;
    }();
  };
  std::shared_ptr<Flux> cameras_ = std::make_shared<Flux>();
  std::optional<Fenetre> principale_;
};

// The share of the pixels of two pictures of one size that differ.
double Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return static_cast<double>(n) / (a.width() * a.height());
}

// A box opens centred on the window that asked for it, wherever the window stands, not on the
// screen's centre (no window manager gives the window the keyboard here: the box finds it all
// the same).
TEST_F(TextesProgramme, MessageBoxesOpenCentredOnTheWindow) {
  environnement_.insert("KP_PILOTE_BOITES_OUVERTES", "1");
  Installation({{101, "Entree", 2, "D:\\rec\\Entree"}});
  ASSERT_NO_FATAL_FAILURE(Lance("DIRECT", true));
  ASSERT_NO_FATAL_FAILURE(Principale());
  // The window dragged away from the screen's centre.
  const QRect place(40, 30, 1100, 760);
  screen_.Configure(*principale_, place);
  ASSERT_TRUE(WaitUntil([&] { return Position("LecteurPrincipale") == place; }, kAttente))
      << "the window was not moved";
  // "Réglages": the recorder allows no remote administration (or the settings program is not
  // in the folder): a box says so.
  ASSERT_TRUE(Clic("BoutonZorovidi"));
  const auto boite = screen_.WaitFor(
      [&](const Fenetre& w) {
        return w.id != principale_->id && !w.popup && w.title == Utf8("Enregistreur Vid\xE9o");
      },
      60000);
  ASSERT_TRUE(boite.has_value()) << Commande("fenetres");
  principale_ = screen_.Refresh(principale_->id);
  ASSERT_TRUE(principale_.has_value());
  const QPoint ecart = boite->geometry.center() - principale_->geometry.center();
  EXPECT_LE(ecart.manhattanLength(), 3)
      << "box at " << boite->geometry.x() << "," << boite->geometry.y() << " "
      << boite->geometry.width() << "x" << boite->geometry.height();
  Garde(screen_.Grab(), "viewer-box-on-window.png");
  screen_.CloseBox(*boite);
  EXPECT_TRUE(WaitUntil(
      [&] {
        // One look: the box may go between two.
        const auto encore = screen_.Refresh(boite->id);
        return !encore.has_value() || !encore->viewable;
      },
      kAttente));
}

// Under a window manager, which maximises the main window as it opens: the start-up box saying
// that the outside dispatcher is missing stands centred on the window the operator sees, the
// maximised one, not on the size the window had before.
TEST_F(TextesProgramme, UnderAWindowManagerTheStartUpBoxIsCentredOnTheMaximisedWindow) {
  if (!screen_.StartWindowManager()) GTEST_SKIP() << "no window manager (openbox) installed";
  environnement_.insert("KP_PILOTE_BOITES_OUVERTES", "1");
  Installation({{101, "Entree", 2, "D:\\rec\\Entree"}});
  std::filesystem::remove(inst_.Path("Derevevuzed"));
  ASSERT_NO_FATAL_FAILURE(Lance("DIRECT", true));
  const auto boite = screen_.WaitFor(
      [&](const Fenetre& w) { return !w.popup && w.title == Utf8("Enregistreur Vid\xE9o"); },
      60000);
  ASSERT_TRUE(boite.has_value()) << Commande("fenetres");
  ASSERT_NE(Texte("qt_msgbox_label").find("Programme introuvable"), std::string::npos)
      << Texte("qt_msgbox_label");
  ASSERT_NO_FATAL_FAILURE(Principale());
  // A window as the window manager placed it on the screen (inside its frame).
  auto surEcran = [&](std::uint32_t id) -> std::optional<Fenetre> {
    for (const Fenetre& w : screen_.TopLevels())
      if (w.id == id && w.viewable) return w;
    return std::nullopt;
  };
  // Maximised: wider and higher than the 1280 x 800 it is made with.
  ASSERT_TRUE(WaitUntil(
      [&] {
        principale_ = surEcran(principale_->id);
        return principale_ && principale_->geometry.width() > 1300 &&
               principale_->geometry.height() > 900;
      },
      kAttente))
      << "the window was not maximised";
  // Where the box stands once the window is maximised (the frames differ by their borders).
  std::optional<Fenetre> place;
  const bool centree = WaitUntil(
      [&] {
        place = surEcran(boite->id);
        return place && (place->geometry.center() - principale_->geometry.center())
                                .manhattanLength() <= 24;
      },
      std::chrono::milliseconds(10'000));
  Garde(screen_.Grab(), "viewer-start-box-wm.png");
  ASSERT_TRUE(place.has_value()) << "the box went";
  EXPECT_TRUE(centree) << "box centred at " << place->geometry.center().x() << ","
                       << place->geometry.center().y() << ", window at "
                       << principale_->geometry.center().x() << ","
                       << principale_->geometry.center().y();
}

// The "Mosaïques" panel shows every caption whole ("auto-sélection depuis", "Permuter toutes
// les", the layout buttons) and keeps every control inside it, in the window at its design size
// and on a screen of 1280 x 1024.
TEST_F(TextesProgramme, MosaicPanelShowsItsCaptionsWhole) {
  Installation({{101, "Entree", 2, "D:\\rec\\Entree"}});
  ASSERT_NO_FATAL_FAILURE(Lance());
  ASSERT_NO_FATAL_FAILURE(Principale());
  for (const QSize taille : {QSize(1280, 800), QSize(1280, 1024)}) {
    SCOPED_TRACE(std::to_string(taille.width()) + "x" + std::to_string(taille.height()));
    screen_.Configure(*principale_, QRect(QPoint(0, 0), taille));
    ASSERT_TRUE(
        WaitUntil([&] { return Position("LecteurPrincipale").size() == taille; }, kAttente));
    ASSERT_NO_FATAL_FAILURE(DerouleMosaiques());
    EXPECT_EQ(Commande("coupe PanelMosaiques"), "ok");
    EXPECT_EQ(Commande("hors PanelMosaiques"), "ok");
    EXPECT_EQ(Texte("FlagAutoRemplissage"), Utf8("auto-s\xE9lection depuis"));
    // Still unrolled: its controls were on the screen while they were measured.
    EXPECT_TRUE(Visible("FlagAutoRemplissage") && Visible("FlagCycle"));
    if (taille.height() == 800) Garde(Image("PanelMosaiques"), "viewer-mosaic-panel.png");
  }
}

// In playback mode, stopped: "Pause" and ">" are disabled, drawn in the disabled colours, and
// stay so under the pointer, while an enabled button lights up there. Playing: "Pause" is
// enabled (its pixels change) and "Calendrier" disabled (its pixels change too, and the pointer
// lights it no more).
TEST_F(TextesProgramme, DisabledPlaybackButtonsLookDisabledAndNeverLightUp) {
  Installation({{101, "Entree", 2, "D:\\rec\\Entree"}});
  ASSERT_NO_FATAL_FAILURE(Lance());
  ASSERT_NO_FATAL_FAILURE(Principale());
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  const QRect pause = Position("BoutonPause"), suivant = Position("BoutonSuivant"),
              play = Position("BoutonPlay"), calendrier = Position("BoutonCalendrier");
  for (const QRect& r : {pause, suivant, play, calendrier}) ASSERT_FALSE(r.isEmpty());
  const QPoint ailleurs(principale_->geometry.width() - 5, principale_->geometry.height() - 5);
  auto survole = [&](const QRect& r) {
    screen_.Move(*principale_, r.center() - principale_->geometry.topLeft());
  };
  // Stopped. The pointer over an enabled button (Play) changes it: the hover reaches them.
  screen_.Move(*principale_, ailleurs);
  ASSERT_TRUE(WaitUntil([&] { return !Ecran(pause).isNull(); }, kAttente));
  const QImage pauseArretee = Ecran(pause), suivantArrete = Ecran(suivant), playRepos = Ecran(play),
               calendrierArrete = Ecran(calendrier);
  Garde(Ecran(Position("GroupeCmdMagneto")), "viewer-playback-panel-stopped.png");
  survole(play);
  EXPECT_TRUE(WaitUntil([&] { return Difference(Ecran(play), playRepos) > 0.3; }, kAttente))
      << "an enabled button lights up under the pointer";
  for (const auto& [nom, r, repos] :
       {std::tuple<const char*, QRect, QImage>{"Pause", pause, pauseArretee},
        {">", suivant, suivantArrete}}) {
    survole(r);
    // The pointer is over it once Play went back to its resting look.
    ASSERT_TRUE(WaitUntil([&] { return Difference(Ecran(play), playRepos) < 0.01; }, kAttente));
    EXPECT_LT(Difference(Ecran(r), repos), 0.01) << nom << " lights up while disabled";
  }

  // Playing.
  screen_.Move(*principale_, ailleurs);
  ASSERT_TRUE(Clic("BoutonPlay"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  screen_.Move(*principale_, ailleurs);
  EXPECT_TRUE(WaitUntil([&] { return Difference(Ecran(pause), pauseArretee) > 0.3; }, kAttente))
      << "Pause looks the same enabled and disabled";
  EXPECT_TRUE(
      WaitUntil([&] { return Difference(Ecran(calendrier), calendrierArrete) > 0.3; }, kAttente))
      << "Calendrier looks the same enabled and disabled";
  const QImage calendrierJoue = Ecran(calendrier);
  Garde(Ecran(Position("GroupeCmdMagneto")), "viewer-playback-panel-playing.png");
  Garde(Ecran(Position("GroupeBoutons")), "viewer-playback-buttons-playing.png");
  survole(calendrier);
  // Pause, enabled, lights up under the pointer; Calendrier, disabled, does not.
  const QImage pauseJoue = Ecran(pause);
  survole(pause);
  EXPECT_TRUE(WaitUntil([&] { return Difference(Ecran(pause), pauseJoue) > 0.3; }, kAttente));
  survole(calendrier);
  ASSERT_TRUE(WaitUntil([&] { return Difference(Ecran(pause), pauseJoue) < 0.01; }, kAttente));
  EXPECT_LT(Difference(Ecran(calendrier), calendrierJoue), 0.01)
      << "Calendrier lights up while disabled";
}

// The photo of a tile asks where to save it in a file dialog in French: its captions and
// buttons, and its list's types and dates.
TEST_F(TextesProgramme, PhotoDialogSpeaksFrench) {
  ASSERT_NO_FATAL_FAILURE(Cameras());
  // A photo taken before: the dialog opens in the program's folder, which lists it.
  inst_.WriteFile("Entree 16-12-2026 10-00-00.jpg", std::string(3000, 'j'));
  ASSERT_NO_FATAL_FAILURE(Lance());
  ASSERT_NO_FATAL_FAILURE(Principale());
  ASSERT_NO_FATAL_FAILURE(Mosaique("BoutonMosaique1", {"Entree"}));
  ASSERT_TRUE(WaitUntil([&] { return TuileMontre(1, kCouleurEntree); }, kAttente))
      << "Entree's picture never showed";
  // "Photo" in the tile's menu.
  const QRect tuile = Position("Image1");
  screen_.Click(*principale_, tuile.center() - principale_->geometry.topLeft(), 3);
  QRect action;
  ASSERT_TRUE(WaitUntil(
      [&] {
        int x = 0, y = 0, w = 0, h = 0;
        const std::string r = Commande("action MenuPhoto");
        if (std::sscanf(r.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return false;
        action = QRect(x, y, w, h);
        return true;
      },
      kAttente));
  const auto menu = FenetreEn(action.center());
  ASSERT_TRUE(menu.has_value());
  screen_.Click(*menu, action.center() - menu->geometry.topLeft());

  const auto dialogue =
      screen_.WaitFor([&](const Fenetre& w) { return w.title == "Enregistrer sous"; }, 60000);
  ASSERT_TRUE(dialogue.has_value()) << Commande("fenetres");
  // Its list, once the folder is read.
  std::string lignes;
  ASSERT_TRUE(WaitUntil(
      [&] {
        lignes = Commande("lignes SaveDialog1/treeView");
        return lignes.find("DONNEES|") != std::string::npos &&
               lignes.find("Entree 16-12-2026") != std::string::npos;
      },
      kAttente))
      << lignes;
  // A folder is a "Dossier", a picture an "image JPEG"; sizes and dates are written the French
  // way.
  testing_support::VerifieDialogueFichiersFr(Commande("textes"), lignes, inst_.Path("DONNEES"),
                                             "Entree 16-12-2026 10-00-00.jpg", 3000, "image JPEG|");
  EXPECT_EQ(Commande("boutons SaveDialog1/buttonBox"), "ok\nEnregistrer\nAnnuler");
  if (const auto d = screen_.Refresh(dialogue->id))
    Garde(screen_.Grab().copy(d->geometry), "viewer-photo-dialog.png");
  Commande("ferme QFileDialog");
}

// The codec libraries' messages (a damaged picture of Quai's stream) never reach the terminal,
// at the cameras' connection or later; with DEBUG they are in the decoding log of Quai's
// channel, and the connection of a whole stream (Entree's) brings none.
TEST_F(TextesProgramme, CodecMessagesGoToTheDecodingLogInDebugOnly) {
  ASSERT_NO_FATAL_FAILURE(Cameras());
  for (const char* mode : {"DIRECT DEBUG", "DIRECT"}) {
    SCOPED_TRACE(mode);
    const bool debug = std::string(mode).find("DEBUG") != std::string::npos;
    fichierErreurs_ = inst_.Path(debug ? "erreurs-debug.txt" : "erreurs.txt");
    for (const auto& e : std::filesystem::directory_iterator(inst_.Dir()))
      if (e.path().extension() == ".log") std::filesystem::remove(e.path());
    // Each program's driver numbers its commands from 1, in a folder of its own.
    pilote_ = inst_.Path(debug ? "pilote-debug" : "pilote");
    std::filesystem::create_directories(pilote_);
    numero_ = 0;
    ASSERT_NO_FATAL_FAILURE(Lance(mode));
    ASSERT_NO_FATAL_FAILURE(Principale());
    const int avant = cameras_->tours.at("Quai");
    ASSERT_NO_FATAL_FAILURE(Mosaique("BoutonMosaique4", {"Entree", "Quai"}));
    ASSERT_TRUE(WaitUntil(
        [&] { return TuileMontre(2, kCouleurQuai) && TuileMontre(1, kCouleurEntree); }, kAttente));
    // Quai's damaged picture was sent and decoded twice at the least.
    ASSERT_TRUE(WaitUntil([&] { return cameras_->tours.at("Quai") >= avant + 3; }, kAttente));
    if (debug) {
      EXPECT_TRUE(WaitUntil(
          [&] { return inst_.ReadFile("DecodeClient1.log").find("h264 : ") != std::string::npos; },
          kAttente))
          << inst_.ReadFile("DecodeClient1.log");
      EXPECT_EQ(inst_.ReadFile("DecodeClient0.log").find("h264 : "), std::string::npos)
          << inst_.ReadFile("DecodeClient0.log");
    } else {
      EXPECT_FALSE(std::filesystem::exists(inst_.Path("DecodeClient1.log")));
    }
    viewer_.kill();
    viewer_.waitForFinished(30000);
    const std::string erreurs = testing_support::ReadAll(fichierErreurs_);
    for (const char* trace : {"h264", "@ 0x", "no frame", "PPS", "decoding MB", "concealing"})
      EXPECT_EQ(erreurs.find(trace), std::string::npos) << trace << " in:\n" << erreurs;
  }
}

}  // namespace
