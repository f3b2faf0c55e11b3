// The built LecteurKP9 on a virtual X screen of its own, used as its user would: a film chosen
// with "Selectionner" in the program's open dialog, the measure windows over the playing
// film, clips cut with "Debut", "Fin" and "Extraire" into files typed in the save dialog.
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <thread>

#include "platform/text/cp1252.h"
#include "tests/player/player_fixture.h"
#include "tests/support/x11_session.h"

#ifdef KP_HAVE_X11

namespace {

using namespace player_tests;
using testing_support::TempInstallation;
using testing_support::XSession;
using Fenetre = XSession::Window;

constexpr const char* kTitre = "orvaleKP9 : Lecteur autonome";
constexpr int kPied = 131;  // height of the bottom panel

class Programme : public ::testing::Test {
 protected:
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
  void Lance(long long limite = -1) {
    QProcessEnvironment env = x_.ProgramEnvironment();
    programme_.setProcessEnvironment(env);
    programme_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (limite > 0) {
      programme_.setChildProcessModifier([limite] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = static_cast<rlim_t>(limite);
        setrlimit(RLIMIT_FSIZE, &l);
      });
    }
    programme_.start(KP_LECTEUR, {});
    ASSERT_TRUE(programme_.waitForStarted(30000));
    principale_ = x_.WaitForTitle(kTitre);
    ASSERT_TRUE(principale_.has_value()) << "the window never appeared";
  }

  // A point of the bottom panel, from its top-left corner.
  QPoint Pied(int x, int y) const { return QPoint(x, principale_->geometry.height() - kPied + y); }
  // A point of the playback block (at 249, 4 in the bottom panel).
  QPoint Bloc(int x, int y) const { return Pied(249 + x, 4 + y); }

  // A new window of the program with this title (not the main window).
  std::optional<Fenetre> Nouvelle(const std::string& titre) {
    return x_.WaitFor(
        [&](const Fenetre& w) { return w.title == titre && w.id != principale_->id; });
  }
  // Waits until that window is no longer on the screen.
  bool Disparue(const Fenetre& w) {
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
  std::vector<Fenetre> FenetresMesures() {
    const QRect fenetre = principale_->geometry;
    std::vector<Fenetre> mesures;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mesures.size() < 2 && std::chrono::steady_clock::now() < fin) {
      mesures.clear();
      for (const Fenetre& w : x_.TopLevels()) {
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
    const auto dialogue = Nouvelle("Save As");  // the save dialog's own title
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

  XSession x_{1280, 900};
  TempInstallation dossier_{TempInstallation::Options{true, true, "LecteurKP9"}};
  QProcess programme_;
  std::optional<Fenetre> principale_;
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
  const std::vector<Fenetre> mesures = FenetresMesures();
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

}  // namespace

#endif  // KP_HAVE_X11
