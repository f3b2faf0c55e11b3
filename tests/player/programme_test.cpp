// The built LecteurKP9 on a virtual X screen of its own, used as its user would: a film chosen
// with "Selectionner" in the program's open dialog (in French), the measure windows over the
// playing film, clips cut with "Debut", "Fin" and "Extraire" into files typed in the save dialog,
// full screen and back, the speed changed while the film plays, AVI exports, the window on a
// narrow screen. Where a test reads what the window shows (a title, where a control stands,
// a box's text), the test driver is preloaded into the program (tests/support/pilote); it
// answers each message box with its default button and lists it.
//
// With KP_PLAYER_GRAB_DIR set, the tests keep their screens there (docs/player).
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/text/cp1252.h"
#include "tests/player/player_fixture.h"
#include "tests/support/dialogue_fichiers_fr.h"
#include "tests/support/source_tree.h"
#include "tests/support/x11_session.h"

#ifdef KP_HAVE_X11

namespace {

using namespace player_tests;
using testing_support::TempInstallation;
using testing_support::XSession;
using FenetreX = XSession::Window;

constexpr const char* kTitre = "orvaleKP9 : Lecteur autonome";
constexpr int kPied = 131;  // height of the bottom panel

class ProgrammeEcran : public ::testing::Test {
 protected:
  ProgrammeEcran(int largeur, int hauteur) : x_(largeur, hauteur) {}
  void SetUp() override {
    if (!x_.Ok()) GTEST_SKIP() << x_.Why();
  }
  void TearDown() override {
    if (programme_.state() != QProcess::NotRunning) {
      if (principale_) x_.CloseBox(*principale_);
      if (!programme_.waitForFinished(30000)) {
        programme_.kill();
        programme_.waitForFinished(10000);
      }
    }
  }

  // Starts the player (optionally with every write past `limite` bytes of a file failing, as
  // on a full disk) and waits for its window.
  void Lance(long long limite = -1, bool pilote = false) {
    QProcessEnvironment env = x_.ProgramEnvironment();
    if (pilote) {
      pilote_ = dossier_.Path("pilote");
      std::filesystem::create_directories(pilote_);
      env.insert("LD_PRELOAD",
                 QString::fromStdString(testing_support::BuildPath(KP_PILOTE_LIBRARY)));
      env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
      env.insert("KP_PILOTE_PROGRAMME", "LecteurKP9");
      const QString asan = env.value("ASAN_OPTIONS");
      env.insert("ASAN_OPTIONS",
                 (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0:verify_asan_link_order=0");
    }
    if (erreurs_.empty()) {
      programme_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else {
      programme_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
      programme_.setStandardErrorFile(QString::fromStdString(erreurs_));
      // A runtime folder of its own: Qt says nothing of a missing one.
      const std::string run = dossier_.Path("run");
      std::filesystem::create_directories(run);
      std::filesystem::permissions(run, std::filesystem::perms::owner_all);
      env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run));
    }
    programme_.setProcessEnvironment(env);
    if (limite > 0) {
      programme_.setChildProcessModifier([limite] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = static_cast<rlim_t>(limite);
        setrlimit(RLIMIT_FSIZE, &l);
      });
    }
    programme_.start(QString::fromStdString(testing_support::BuildPath(KP_LECTEUR)), {});
    ASSERT_TRUE(programme_.waitForStarted(30000));
    principale_ = x_.WaitForTitle(kTitre);
    ASSERT_TRUE(principale_.has_value()) << "the window never appeared";
  }

  // A point of the bottom panel, from its top-left corner.
  QPoint Pied(int x, int y) const { return QPoint(x, principale_->geometry.height() - kPied + y); }
  // A point of the playback block (at 249, 4 in the bottom panel).
  QPoint Bloc(int x, int y) const { return Pied(249 + x, 4 + y); }

  // A new window of the program with this title (not the main window).
  std::optional<FenetreX> Nouvelle(const std::string& titre) {
    return x_.WaitFor(
        [&](const FenetreX& w) { return w.title == titre && w.id != principale_->id; });
  }
  // Waits until that window is no longer on the screen.
  bool Disparue(const FenetreX& w) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < fin) {
      const auto encore = x_.Refresh(w.id);
      if (!encore || !encore->viewable) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // "Selectionner", then the film's path typed in the open dialog.
  void Selectionne(const std::string& film) {
    x_.Click(*principale_, Pied(180, 25));
    const auto dialogue = Nouvelle(plat::text::Cp1252ToUtf8("Choix d'une s\xE9quence vid\xE9o"));
    ASSERT_TRUE(dialogue.has_value()) << "no open dialog";
    ASSERT_TRUE(x_.WaitForFocus(*dialogue));
    x_.Type(*dialogue, film);
    x_.Key(*dialogue, XSession::kReturn);
    ASSERT_TRUE(Disparue(*dialogue));
    FermeCompletion();
  }

  // A path typed quickly may leave the dialog's completion list open after the dialog has
  // gone; it would take the next click or key. A click beside the picture (where a click does
  // nothing) closes it.
  void FermeCompletion() { x_.Click(*principale_, QPoint(5, 5)); }

  // The two measure windows over the picture, shown once a film with measures is open (the
  // last step of opening it: the controls are ready then).
  std::vector<FenetreX> FenetresMesures() {
    const QRect fenetre = principale_->geometry;
    std::vector<FenetreX> mesures;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mesures.size() < 2 && std::chrono::steady_clock::now() < fin) {
      mesures.clear();
      for (const FenetreX& w : x_.TopLevels()) {
        if (w.viewable && w.id != principale_->id && fenetre.contains(w.geometry) &&
            w.geometry.width() > 50 && w.geometry.height() < fenetre.height() / 2) {
          mesures.push_back(w);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return mesures;
  }

  // "Extraire", then the clip's path typed in the save dialog.
  void Extrait(const std::string& clip) {
    x_.Click(*principale_, Bloc(662 + 40, 71 + 15));
    const auto dialogue = Nouvelle("Enregistrer sous");  // the save dialog's own title
    ASSERT_TRUE(dialogue.has_value()) << "no save dialog";
    ASSERT_TRUE(x_.WaitForFocus(*dialogue));
    x_.Type(*dialogue, clip);
    x_.Key(*dialogue, XSession::kReturn);
    ASSERT_TRUE(Disparue(*dialogue));
    FermeCompletion();
  }

  // Answers the program's message box with Return (its default button).
  void RepondBoite() {
    const auto boite = Nouvelle(kTitre);
    ASSERT_TRUE(boite.has_value()) << "no message box";
    ASSERT_TRUE(x_.WaitForFocus(*boite));
    x_.Key(*boite, XSession::kReturn);
    ASSERT_TRUE(Disparue(*boite));
  }

  // ---- Through the test driver ----
  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!testing_support::WaitUntil([&] { return std::filesystem::exists(reponse); },
                                    std::chrono::milliseconds(60'000)))
      return {};
    return testing_support::ReadAll(reponse);
  }
  // The screen rectangle of a visible control (empty when it is hidden).
  QRect Place(const std::string& nom) {
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(Commande("place " + nom).c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4)
      return {};
    return QRect(x, y, w, h);
  }
  // What a control shows (UTF-8).
  std::string Texte(const std::string& nom) {
    const std::string r = Commande("texte " + nom);
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : "<" + r + ">";
  }
  // The boxes the program showed, "caption|text" (UTF-8) a line.
  std::string Boites() {
    return std::filesystem::exists(pilote_ + "/boites") ? dossier_.ReadFile("pilote/boites")
                                                         : std::string();
  }
  // A left click at a point of the screen, given to the window on top there, as the mouse
  // gives it (a window laid over the main window takes the click).
  void ClicEcran(QPoint global) {
    const std::vector<FenetreX> fenetres = x_.TopLevels();
    for (auto it = fenetres.rbegin(); it != fenetres.rend(); ++it) {
      if (it->popup || !it->viewable || !it->geometry.contains(global)) continue;
      x_.Click(*it, global - it->geometry.topLeft());
      return;
    }
  }
  // A click at the centre of a visible control, as the mouse gives it.
  bool Clique(const std::string& nom) {
    QRect r;
    if (!testing_support::WaitUntil([&] { return !(r = Place(nom)).isEmpty(); },
                                    std::chrono::milliseconds(60'000)))
      return false;
    ClicEcran(r.center());
    return true;
  }
  // The position second of the title "(hh:mm:ss / hh:mm:ss)"; -1 when there is none.
  int SecondeTitre() {
    const std::string t = Texte("NomDeLaSequence1");
    const std::size_t p = t.rfind('(');
    int h = 0, m = 0, sec = 0;
    if (p == std::string::npos || std::sscanf(t.c_str() + p, "(%d:%d:%d", &h, &m, &sec) != 3)
      return -1;
    return h * 3600 + m * 60 + sec;
  }
  void Garde(const char* nom) {
    if (const char* d = std::getenv("KP_PLAYER_GRAB_DIR")) {
      x_.Grab().copy(x_.Refresh(principale_->id)->geometry).save(QString(d) + "/" + nom);
    }
  }

  XSession x_;
  TempInstallation dossier_{TempInstallation::Options{true, true, "LecteurKP9"}};
  QProcess programme_;
  std::optional<FenetreX> principale_;
  std::string pilote_;
  int numero_ = 0;
  std::string erreurs_;  // a file for the program's error stream ("": the test's own)
};

class Programme : public ProgrammeEcran {
 protected:
  Programme() : ProgrammeEcran(1280, 900) {}
};

// A screen 796 pixels wide: the maximised window is as narrow.
class ProgrammeEtroit : public ProgrammeEcran {
 protected:
  ProgrammeEtroit() : ProgrammeEcran(796, 600) {}
};

// Counts the pixels of a part of the screen that satisfy pred.
int Compte(const QImage& ecran, const QRect& zone, const std::function<bool(QRgb)>& pred) {
  int n = 0;
  const QRect r = zone.intersected(ecran.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) n += pred(ecran.pixel(x, y)) ? 1 : 0;
  }
  return n;
}

TEST_F(Programme, MeasureLinesShowAboveTheirBackdropOverThePicture) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "mjp", 8);
  ASSERT_FALSE(flux.empty());
  dossier_.WriteFile("film.mjp", EnteteFilm(200, 8000) + flux);
  dossier_.WriteFile("film.msr",
                     "100;1;TEMPERATURE SALLE 21.5 C;\r\n"
                     "200;2;HUMIDITE 40 %;\r\n"
                     "300;3;PORTE NORD FERMEE;\r\n");
  Lance();
  Selectionne(dossier_.Path("film.mjp"));
  // The two measure windows: the same rectangle over the picture.
  const QRect fenetre = principale_->geometry;
  const std::vector<FenetreX> mesures = FenetresMesures();
  ASSERT_EQ(mesures.size(), 2u) << "the measure windows are not shown";
  EXPECT_EQ(mesures[0].geometry, mesures[1].geometry);
  const QRect zone = mesures[0].geometry;
  // Over the bottom third of the picture, down to its bottom edge and not over the bottom
  // panel with the title and the time.
  const QRect pied(fenetre.left(), fenetre.bottom() - kPied + 1, fenetre.width(), kPied);
  EXPECT_FALSE(zone.intersects(pied)) << "the measures cover the bottom panel";
  EXPECT_GE(zone.bottom(), pied.top() - 3);  // a third of the height, rounded down

  // The lines are read on the screen: light text over the backdrop, not a plain grey box.
  QImage ecran;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  auto texte = [](QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; };
  auto gris = [](QRgb p) { return qRed(p) == 0xdf && qGreen(p) == 0xdf && qBlue(p) == 0xdf; };
  int lumineux = 0, grisBoite = 0;
  // Play, where the Play button shows (its triangle covers its centre; the pause bars leave
  // it clear). Pressed while the player still shows the first picture of the film, playback
  // can stop at once: the button then shows again and is pressed again.
  const QPoint play = Bloc(60 + 22, 64 + 22);
  auto lecture = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < fin) {
    ecran = x_.Grab();
    lumineux = Compte(ecran, zone, texte);
    grisBoite = Compte(ecran, zone, gris);
    if (lumineux > 200 && grisBoite < zone.width() * zone.height() / 2) break;
    const QRgb centre = ecran.pixel(fenetre.topLeft() + play);
    if (qGray(centre) < 100 &&
        std::chrono::steady_clock::now() - lecture > std::chrono::seconds(2)) {
      x_.Click(*principale_, play);
      lecture = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (const char* copie = std::getenv("KP_PLAYER_OVERLAY_GRAB")) ecran.copy(fenetre).save(copie);
  EXPECT_GT(lumineux, 200) << "no measure text on the screen";
  EXPECT_LT(grisBoite, zone.width() * zone.height() / 2) << "the backdrop hides the lines";
}

// A clip typed over the open film is refused and the film kept; a clip over another file is
// written after Yes; on a full disk the file it would replace stays as it was and nothing is
// left behind.
TEST_F(Programme, ClipsNeverDestroyTheFilmNorTheFileTheyWouldReplace) {
  std::string film = EnteteFilm(1500, 60'000);
  film.resize(300'000);
  for (std::size_t i = 8; i < film.size(); ++i) film[i] = static_cast<char>(i * 31 + 7);
  dossier_.WriteFile("films/film.mp4", film);
  dossier_.WriteFile("films/film.msr", "100;1;PORTE NORD FERMEE;\r\n");
  dossier_.WriteFile("clips/.garde", "");
  Lance(80'000);  // every write past 80,000 bytes of a file fails
  Selectionne(dossier_.Path("films/film.mp4"));
  ASSERT_EQ(FenetresMesures().size(), 2u);                     // the film is open
  const int barre = principale_->geometry.width() - 249 - 20;  // width of the position bar
  auto marqueFin = [&](int x) {
    x_.Click(*principale_, Bloc(10 + x, 26 + 15));    // a click on the bar moves its handle
    x_.Click(*principale_, Bloc(586 + 35, 71 + 15));  // "Fin"
  };

  marqueFin(barre / 8);
  Extrait(dossier_.Path("films/film.mp4"));
  RepondBoite();  // refused
  EXPECT_EQ(dossier_.ReadFile("films/film.mp4"), film);

  Extrait(dossier_.Path("clips/clip.mp4"));
  RepondBoite();  // "Le fichier est genere"
  const std::string clip = dossier_.ReadFile("clips/clip.mp4");
  ASSERT_GE(clip.size(), 8u);
  // From second 0 to the end mark: the header, then the film's first bytes, 5,000 a second.
  const std::uint32_t fin =
      (static_cast<std::uint8_t>(clip[4]) | (static_cast<std::uint8_t>(clip[5]) << 8)) / 1000;
  ASSERT_GT(fin, 0u);
  EXPECT_EQ(clip, EnteteFilm(25 * fin, 1000 * fin) + film.substr(0, 5000 * fin));

  marqueFin(barre * 7 / 8);
  Extrait(dossier_.Path("clips/clip.mp4"));
  RepondBoite();  // replace it? Yes
  RepondBoite();  // the write failed
  EXPECT_EQ(dossier_.ReadFile("clips/clip.mp4"), clip);
  EXPECT_EQ(Fichiers(dossier_.Path("clips")), (std::vector<std::string>{".garde", "clip.mp4"}));
  EXPECT_EQ(dossier_.ReadFile("films/film.mp4"), film);
}

// Full screen, then Escape: the bottom panel comes back with the measure windows above it,
// over the picture only, and its controls take the clicks again (Play plays).
TEST_F(Programme, LeavingFullScreenGivesTheBottomPanelItsClicksBack) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "264", 8);
  ASSERT_FALSE(flux.empty());
  dossier_.WriteFile("demo.264", EnteteFilm(200, 8000) + flux);
  dossier_.WriteFile("demo.msr", "1000;1;Compteur 1;\r\n2000;1;Compteur 2;\r\n");
  Lance(-1, true);
  Selectionne(dossier_.Path("demo.264"));
  ASSERT_EQ(FenetresMesures().size(), 2u);
  const QRect fenetre = principale_->geometry;
  const QRect pied(fenetre.left(), fenetre.bottom() - kPied + 1, fenetre.width(), kPied);
  auto mesures = [&] {
    std::vector<QRect> r;
    for (const FenetreX& w : x_.TopLevels()) {
      if (w.viewable && w.id != principale_->id && fenetre.contains(w.geometry) &&
          w.geometry.width() > 50 && w.geometry.height() < fenetre.height() / 2)
        r.push_back(w.geometry);
    }
    return r;
  };
  auto surLePied = [&] {
    for (const QRect& m : mesures())
      if (m.intersects(pied)) return true;
    return false;
  };
  EXPECT_FALSE(surLePied());

  ASSERT_TRUE(Clique("BoutonMasquer"));  // "Plein ecran": the measures go down to the bottom
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Place("Pied").isEmpty() && surLePied(); },
                                         std::chrono::milliseconds(60'000)));
  x_.Key(*principale_, 0xff1b);  // Escape
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Place("Pied").isEmpty(); },
                                         std::chrono::milliseconds(60'000)));
  // The picture and its measures are laid out in the room the panel leaves now.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return !surLePied() && mesures().size() == 2; },
                                         std::chrono::milliseconds(30'000)))
      << "the measure windows lie over the bottom panel";
  const QRect image = Place("Scroll");
  for (const QRect& m : mesures()) {
    EXPECT_EQ(m.left(), image.left());
    EXPECT_EQ(m.width(), image.width());
    EXPECT_LE(m.bottom(), image.bottom() + 1);
  }
  // Play, clicked where it shows: the film plays (Stop takes its place, the time moves on).
  ASSERT_TRUE(Clique("BoutonPlay1"));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return SecondeTitre() >= 1; },
                                         std::chrono::milliseconds(60'000)))
      << "Play did not play: " << Texte("NomDeLaSequence1");
  Garde("apres-plein-ecran.png");
}

// A film of which no picture can be read, opened after a film that played to its end: Play
// finds nothing and stops where the film starts, not at the position the other film reached.
TEST_F(Programme, AFilmWithoutPicturesStopsAtItsStartAfterOneThatPlayed) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "mp4", 4);
  ASSERT_FALSE(flux.empty());
  dossier_.WriteFile("joue.mp4", EnteteFilm(100, 4000) + flux);
  // 600,000 bytes without a start code: the thread skips through them for a while.
  dossier_.WriteFile("vide.mp4", EnteteFilm(100, 4000) + std::string(600'000, 'U'));
  Lance(-1, true);
  Selectionne(dossier_.Path("joue.mp4"));
  ASSERT_TRUE(Clique("BoutonPlay1"));
  // It plays to its end and stops there.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return SecondeTitre() >= 3 && !Place("BoutonPlay1").isEmpty(); },
      std::chrono::milliseconds(60'000)))
      << Texte("NomDeLaSequence1");

  Selectionne(dossier_.Path("vide.mp4"));
  const std::string titre = plat::text::Cp1252ToUtf8(dossier_.Path("vide.mp4")) +
                            " (00:00:00 / 00:00:04)";
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Texte("NomDeLaSequence1") == titre; },
                                         std::chrono::milliseconds(30'000)));
  Commande("clic BoutonPlay1");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Place("BoutonStop1").isEmpty(); },
                                         std::chrono::milliseconds(30'000)))
      << "Play did not start";
  // Until playback has stopped again, the title never leaves the start.
  bool arrete = false;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!arrete && std::chrono::steady_clock::now() < fin) {
    ASSERT_EQ(Texte("NomDeLaSequence1"), titre);
    arrete = !Place("BoutonPlay1").isEmpty();
  }
  ASSERT_TRUE(arrete);
  EXPECT_EQ(Texte("NomDeLaSequence1"), titre);
}

// The speed raised to "x 2" while the film plays: the film runs faster than the clock, at most
// twice as fast. How close to twice it comes depends on the machine's load; that the pace
// keeps its period is checked against late waits by the player's own test of relative pacing
// (RelativePacingDoesNotAddLateWaitsToEveryPeriod).
TEST_F(Programme, ASpeedChangeWhilePlayingKeepsItsPace) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "264", 70);
  ASSERT_FALSE(flux.empty());
  dossier_.WriteFile("film.264", EnteteFilm(1750, 70'000) + flux);
  Lance(-1, true);
  Selectionne(dossier_.Path("film.264"));
  ASSERT_TRUE(Clique("BoutonPlay1"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return SecondeTitre() >= 1; },
                                         std::chrono::milliseconds(60'000)));
  // A click on the gauge gives it the focus; Home takes it to 0 ("x 0.1"), six steps to the
  // right to 6 ("x 2").
  ClicEcran(Place("JaugeVitesse").center());
  x_.Key(*principale_, 0xff50);  // Home
  for (int i = 0; i < 6; ++i) x_.Key(*principale_, 0xff53);  // Right
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Texte("LabelVitesse") == "x 2"; },
                                         std::chrono::milliseconds(30'000)))
      << Texte("LabelVitesse");
  // The film's seconds against the clock's, from one change of the title to another.
  auto change = [&](int apres, int& seconde) {
    return testing_support::WaitUntil(
        [&] {
          seconde = SecondeTitre();
          return seconde > apres;
        },
        std::chrono::milliseconds(60'000));
  };
  int s0 = SecondeTitre(), s1 = 0, s2 = 0;
  ASSERT_TRUE(change(s0, s1));
  const auto t1 = std::chrono::steady_clock::now();
  ASSERT_TRUE(change(s1 + 49, s2));
  const double secondes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  const double rythme = (s2 - s1) / secondes;
  EXPECT_GT(rythme, 1.3) << (s2 - s1) << " s of film in " << secondes << " s";
  EXPECT_LT(rythme, 2.15) << (s2 - s1) << " s of film in " << secondes << " s";
}

// "Film AVI": a damaged header (4,294,967,295 frames over 4 s) gives a rate no AVI can hold:
// an error, no file. An H.264 film with B pictures keeps all its pictures but the last one.
TEST_F(Programme, AviExportsOfADamagedHeaderAndOfAFilmWithBPictures) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string mp4 = Flux(dossier_, "mp4", 4);
  ASSERT_FALSE(mp4.empty());
  dossier_.WriteFile("abime.mp4", EnteteFilm(0xFFFFFFFFu, 4000) + mp4);
  const auto octets = testing_support::FfmpegStream(
      KP_FFMPEG, dossier_.Dir(), "b.h264", "testsrc=size=160x120:rate=25",
      {"-t", "6", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bf", "3", "-f", "h264"});
  ASSERT_FALSE(octets.empty());
  dossier_.WriteFile("b.264", EnteteFilm(150, 6000) + std::string(octets.begin(), octets.end()));
  dossier_.WriteFile("sortie/.garde", "");
  Lance(-1, true);

  auto exporte = [&](const std::string& film, const std::string& avi) {
    Selectionne(dossier_.Path(film));
    ASSERT_TRUE(Clique("BoutonAvi"));
    const auto dialogue = Nouvelle("Enregistrer sous");
    ASSERT_TRUE(dialogue.has_value()) << "no save dialog";
    ASSERT_TRUE(x_.WaitForFocus(*dialogue));
    x_.Type(*dialogue, dossier_.Path(avi));
    x_.Key(*dialogue, XSession::kReturn);
    ASSERT_TRUE(Disparue(*dialogue));
    FermeCompletion();
  };
  const std::string titre = std::string(kTitre) + "|";
  exporte("abime.mp4", "sortie/abime.avi");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Boites().find(titre + "Erreur de cr\xC3\xA9" "ation\n") != std::string::npos; },
      std::chrono::milliseconds(60'000)))
      << Boites();
  EXPECT_EQ(Boites().find("enregistr"), std::string::npos) << Boites();
  EXPECT_EQ(Fichiers(dossier_.Path("sortie")), std::vector<std::string>{".garde"});

  exporte("b.264", "sortie/b.avi");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        return Boites().find(titre + "Le film est enregistr\xC3\xA9\n") != std::string::npos;
      },
      std::chrono::milliseconds(120'000)))
      << Boites();
  const std::string avi = dossier_.ReadFile("sortie/b.avi");
  // The index holds one entry a picture: 16 bytes each.
  const std::size_t idx = avi.rfind("idx1");
  ASSERT_NE(idx, std::string::npos);
  const std::uint32_t index = static_cast<std::uint8_t>(avi[idx + 4]) |
                              (static_cast<std::uint8_t>(avi[idx + 5]) << 8) |
                              (static_cast<std::uint8_t>(avi[idx + 6]) << 16);
  EXPECT_EQ(index / 16, 149u) << "pictures in the AVI";
}

// A film played in a loop: at its end the display tick stops the playback and starts it
// again from the start after two pauses that leave the window free. The window closed through
// its close box in one of those pauses (the test driver tells when the tick is there): the
// close waits for the tick's end, then stops the playback and ends the program, which exits
// with 0 and says nothing on its error stream (no sanitizer report, no warning of a timer or
// a window used while the program ends).
TEST_F(Programme, ClosedWhileTheLoopRestartsTheFilmTheProgramEndsWhole) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "mp4", 2);
  ASSERT_FALSE(flux.empty());
  dossier_.WriteFile("boucle.mp4", EnteteFilm(50, 2000) + flux);
  erreurs_ = dossier_.Path("erreurs.txt");
  Lance(-1, true);
  Selectionne(dossier_.Path("boucle.mp4"));
  ASSERT_TRUE(Clique("FlagBoucle"));  // "Lire en boucle"
  ASSERT_TRUE(Clique("BoutonPlay1"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Place("BoutonStop1").isEmpty(); },
                                         std::chrono::milliseconds(60'000)))
      << "Play did not play";
  // The film's end: the tick between its steps (a 2 s film loops every few seconds).
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Commande("sequence") == "ok 1"; },
                                         std::chrono::milliseconds(120'000)))
      << "the film never looped: " << Texte("NomDeLaSequence1");
  x_.CloseBox(*principale_);
  ASSERT_TRUE(programme_.waitForFinished(60'000)) << "the player did not end";
  EXPECT_EQ(programme_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(programme_.exitCode(), 0);
  const std::string erreurs = dossier_.ReadFile("erreurs.txt");
  EXPECT_EQ(erreurs, "") << erreurs;
}

// "Selectionner" opens "Choix d'une séquence vidéo" in French, whatever the machine's
// language: its captions and buttons, and its list of the program's folder (a folder is a
// "Dossier", a film's size and date are written the French way).
TEST_F(Programme, TheFilmDialogSpeaksFrench) {
  dossier_.WriteFile("film.mp4", std::string(5000, 'f'));
  Lance(-1, true);
  x_.Click(*principale_, Pied(180, 25));
  const auto dialogue = Nouvelle(plat::text::Cp1252ToUtf8("Choix d'une s\xE9quence vid\xE9o"));
  ASSERT_TRUE(dialogue.has_value()) << "no open dialog";
  std::string lignes;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        lignes = Commande("lignes treeView");
        return lignes.find("DONNEES|") != std::string::npos &&
               lignes.find("film.mp4|") != std::string::npos;
      },
      std::chrono::milliseconds(60'000)))
      << lignes;
  testing_support::VerifieDialogueFichiersFr(Commande("textes"), lignes, dossier_.Path("DONNEES"),
                                             "film.mp4", 5000, "");
  EXPECT_EQ(Commande("boutons buttonBox"), "ok\nOuvrir\nAnnuler");
  if (const char* d = std::getenv("KP_PLAYER_GRAB_DIR")) {
    if (const auto w = x_.Refresh(dialogue->id))
      x_.Grab().copy(w->geometry).save(QString(d) + "/choix-film.png");
  }
  Commande("ferme QFileDialog");
  EXPECT_TRUE(Disparue(*dialogue));
}

// On a screen 796 pixels wide: the window takes it, every control of the bottom panel stands
// whole inside it and none over another; disabled buttons look disabled (a pale face, a grey
// picture) until a film makes them usable.
TEST_F(ProgrammeEtroit, TheBottomPanelFitsANarrowWindowAndDisabledButtonsLookIt) {
  Lance(-1, true);
  // Maximised on that screen (there is no window manager to do it: the test does).
  x_.Configure(*principale_, QRect(0, 0, 796, 600));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Place("LecteurKP9_Principale").size() == QSize(796, 600); },
      std::chrono::milliseconds(30'000)))
      << "the window cannot be made as narrow as the screen";
  principale_ = x_.Refresh(principale_->id);
  EXPECT_EQ(Commande("hors Pied"), "ok");
  EXPECT_EQ(Commande("hors BlocLecture1"), "ok");
  const char* const rangee[] = {"BoutonDebut1", "BoutonPlay1", "BoutonAvi", "JaugeVitesse",
                                "QSBouton1",    "QSBouton2",   "QSBouton3"};
  std::vector<QRect> places;
  for (const char* nom : rangee) {
    places.push_back(Place(nom));
    EXPECT_FALSE(places.back().isEmpty()) << nom;
  }
  for (std::size_t i = 0; i < places.size(); ++i)
    for (std::size_t j = i + 1; j < places.size(); ++j)
      EXPECT_FALSE(places[i].intersects(places[j])) << rangee[i] << " " << rangee[j];

  // Pixels of a button: how many of its picture's dark strokes show, and how light its face.
  auto sombres = [](const QImage& ecran, const QRect& r) {
    int n = 0;
    for (int y = r.top() + 4; y < r.bottom() - 3; ++y)
      for (int x = r.left() + 4; x < r.right() - 3; ++x) n += qGray(ecran.pixel(x, y)) < 90;
    return n;
  };
  auto face = [](const QImage& ecran, const QRect& r) {
    return qGray(ecran.pixel(r.left() + 6, r.top() + 6));
  };
  const QRect play = Place("BoutonPlay1"), avi = Place("BoutonAvi"), debut = Place("BoutonDebut1");
  QImage ecran = x_.Grab();
  Garde("sans-film-796.png");
  EXPECT_GT(sombres(ecran, avi), 20) << "the enabled AVI button shows its picture";
  EXPECT_EQ(sombres(ecran, play), 0) << "Play is disabled without a film";
  EXPECT_EQ(sombres(ecran, debut), 0);
  EXPECT_GT(face(ecran, play), face(ecran, avi) + 40) << "a disabled face is paler";

  if (std::string(KP_FFMPEG).empty()) return;
  const std::string flux = Flux(dossier_, "mp4", 2);
  dossier_.WriteFile("film.mp4", EnteteFilm(50, 2000) + flux);
  Selectionne(dossier_.Path("film.mp4"));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return sombres(x_.Grab(), play) > 20 && sombres(x_.Grab(), debut) > 20; },
      std::chrono::milliseconds(30'000)))
      << "Play and back to the start enabled by the film";
  ecran = x_.Grab();
  EXPECT_EQ(face(ecran, play), face(ecran, avi));
  EXPECT_EQ(Commande("hors BlocLecture1"), "ok");
  Garde("film-796.png");
}

}  // namespace

#endif  // KP_HAVE_X11