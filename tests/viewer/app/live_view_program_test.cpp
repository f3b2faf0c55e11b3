// The live view of the built viewer while it changes what it shows, on a virtual X screen of
// its own against the simulated recorder: sixteen cameras sending moving pictures (ffmpeg's
// testsrc2, 25 pictures a second), the operator pressing the layout buttons and dropping a
// camera's thumbnail onto an empty tile.
//
// Between two changes of a channel's camera the live view pauses so that the channel's threads
// can leave it (up to 1.6 s for a layout change). The window must keep answering during those
// pauses and the tiles that stay live must keep moving: a window that sleeps through them
// takes no input, paints nothing, and freezes every other tile, since the tiles' pictures are
// painted by the window's thread.
//
// The window's answers are timed through the test driver preloaded into the program
// (tests/support/pilote): it reads its commands from a timer of the window's thread ("direct"
// ones even in the middle of a change, which the others wait for the end of), so a
// thread of the test that asks it back to back where each tile's picture is gets an answer at
// least every 50 ms or so from a window that runs its events, and none while it sleeps. The
// tiles' pictures are read from the screen: a live tile's picture changes from one grab to the
// next, a tile showing a logo, a connection picture or a frozen picture does not.
//
// The first two cases fail as long as the window's thread sleeps through the pauses of a drop
// and of a layout change (650 ms and 1.6 s without an answer then).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ffmpeg_streams.h"
#include "tests/viewer/app/programme_x11_fixture.h"

#ifdef KP_HAVE_X11

namespace {

using namespace programme_x11;
using Horloge = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing_support::WaitUntil;

// The longest the window may leave its events waiting, and a live tile go without a new
// picture, during a change: loose enough for a loaded machine and the sanitizers, far below
// the pauses (650 ms to 1.6 s) a sleeping window would show.
constexpr milliseconds kSilenceMax{450};
// How often the screen is looked at.
constexpr milliseconds kPeriodeCapture{50};

std::string NomCamera(int k) {
  char nom[16];
  std::snprintf(nom, sizeof nom, "Cam%02d", k + 1);
  return nom;
}

long long Ms(Horloge::duration d) {
  return std::chrono::duration_cast<milliseconds>(d).count();
}

// The longest interval between the moments of the list that fall from debut to fin, the
// intervals from debut to the first one and from the last one to fin included.
milliseconds PlusLongEcart(const std::vector<Horloge::time_point>& moments,
                           Horloge::time_point debut, Horloge::time_point fin) {
  Horloge::time_point avant = debut;
  Horloge::duration pire{};
  for (const Horloge::time_point t : moments) {
    if (t < debut || t > fin) continue;
    pire = std::max(pire, t - avant);
    avant = t;
  }
  return std::chrono::duration_cast<milliseconds>(std::max(pire, fin - avant));
}

// The test driver asked from a thread of the test, back to back, where the picture of each
// tile 1..n is ("direct place ImageN", in turn): the time of every answer, and each tile's latest
// place on the screen (empty while the tile is hidden). Other places are asked through it
// (Place); the fixture's own driver commands wait until it is stopped.
class Sonde {
 public:
  Sonde(std::function<std::string(const std::string&)> commande, int tuiles)
      : commande_(std::move(commande)), places_(static_cast<std::size_t>(tuiles)) {
    fil_ = std::thread([this] { Tourne(); });
  }
  ~Sonde() { Arrete(); }
  Sonde(const Sonde&) = delete;
  Sonde& operator=(const Sonde&) = delete;

  void Arrete() {
    arret_ = true;
    if (fil_.joinable()) fil_.join();
  }
  std::vector<QRect> Places() const {
    std::lock_guard<std::mutex> v(mutex_);
    return places_;
  }
  // The longest time without an answer from debut to fin (from debut to the first answer
  // and from the last one to fin included).
  milliseconds PlusLongSilence(Horloge::time_point debut, Horloge::time_point fin) const {
    std::lock_guard<std::mutex> v(mutex_);
    return PlusLongEcart(reponses_, debut, fin);
  }
  int Reponses() const {
    std::lock_guard<std::mutex> v(mutex_);
    return static_cast<int>(reponses_.size());
  }
  // Where a visible widget is now (empty when hidden), asked between two tiles.
  QRect Place(const std::string& nom) {
    std::unique_lock<std::mutex> v(mutex_);
    demande_ = nom;
    reponse_.reset();
    change_.wait(v, [&] { return reponse_.has_value() || arret_; });
    return reponse_.value_or(QRect());
  }

 private:
  static QRect Rectangle(const std::string& reponse) {
    int x = 0, y = 0, w = 0, h = 0;
    return std::sscanf(reponse.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) == 4 ? QRect(x, y, w, h)
                                                                               : QRect();
  }
  void Tourne() {
    for (std::size_t t = 0; !arret_; t = (t + 1) % places_.size()) {
      std::string demande;
      {
        std::lock_guard<std::mutex> v(mutex_);
        demande.swap(demande_);
      }
      const std::string r =
          commande_("direct place " + (demande.empty() ? "Image" + std::to_string(t + 1) : demande));
      const Horloge::time_point quand = Horloge::now();
      std::lock_guard<std::mutex> v(mutex_);
      if (!r.empty()) reponses_.push_back(quand);
      if (demande.empty()) {
        places_[t] = Rectangle(r);
      } else {
        reponse_ = Rectangle(r);
        change_.notify_all();
      }
    }
    std::lock_guard<std::mutex> v(mutex_);
    change_.notify_all();
  }

  std::function<std::string(const std::string&)> commande_;
  mutable std::mutex mutex_;
  std::condition_variable change_;
  std::string demande_;
  std::optional<QRect> reponse_;
  std::vector<QRect> places_;
  std::vector<Horloge::time_point> reponses_;
  std::atomic<bool> arret_{false};
  std::thread fil_;
};

// One tile's picture as the screen showed it: the grabs in which it had changed since the
// grab before. A new place (the layout changed) starts its history again.
struct Tuile {
  QRect place;
  QImage derniere;
  std::vector<Horloge::time_point> changements;

  void Regarde(const QImage& ecran, const QRect& zoneEcran, const QRect& ou,
               Horloge::time_point quand) {
    if (ou != place) {
      place = ou;
      derniere = QImage();
      changements.clear();
    }
    if (place.isEmpty() || !zoneEcran.contains(place)) return;
    // The picture inside its border (the tile's frame and title are not the camera's).
    const QImage image = ecran.copy(place.translated(-zoneEcran.topLeft()).adjusted(2, 2, -2, -2));
    if (!derniere.isNull() && image != derniere) changements.push_back(quand);
    derniere = image;
  }
  // Moving pictures: changes in most grabs of the last 1.5 s (a logo, a connection picture or a
  // layout change make one or two).
  bool Anime(Horloge::time_point maintenant) const {
    const auto n = std::count_if(changements.begin(), changements.end(),
                                 [&](auto t) { return maintenant - t <= milliseconds(1500); });
    return n >= 6;
  }
  // The longest time without a new picture from debut to fin.
  milliseconds PlusLongueAttente(Horloge::time_point debut, Horloge::time_point fin) const {
    return PlusLongEcart(changements, debut, fin);
  }
};

class VueLiveProgramme : public ProgrammeViewer {
 protected:
  void TearDown() override {
    // A failed case keeps the screen it failed on (KP_VIEWER_GRAB_DIR), to be looked at.
    if (HasFailure() && screen_.Ok())
      Garde(screen_.Grab(),
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png")
                .c_str());
    ProgrammeViewer::TearDown();
  }
  // n cameras Cam01.. on the recorder, each sending the same two seconds of moving pictures
  // over and over at their pace (a key picture every second), and the operator's saved screen:
  // the layouts' automatic filling from camera 1 on, a layout code and its tiles' cameras (-1
  // for none).
  void Cameras(int n, int code, const std::vector<int>& tuiles) {
    std::vector<CameraTest> cameras;
    for (int k = 0; k < n; ++k)
      cameras.push_back({101 + k, NomCamera(k), 2, "D:\\rec\\" + NomCamera(k)});
    Installation(cameras);
    const auto octets = testing_support::FfmpegStream(
        KP_FFMPEG, inst_.Dir(), "mouvement.h264", "testsrc2=size=320x240:rate=25",
        {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bf", "0", "-f",
         "h264"});
    if (octets.empty()) GTEST_SKIP() << "ffmpeg cannot encode the cameras' stream";
    auto flux = std::make_shared<const std::string>(octets.begin(), octets.end());
    // The handler holds the stream: the recorder's threads may still send while the fixture
    // is taken down, until the recorder (a member of the base) stops.
    peer_.SetHandler("XNC", [flux](peers::RecorderConnection& c, const std::string&) {
      while (EnvoieAuRythme(c, *flux)) {
      }
    });
    std::string ecran = "1\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n" + std::to_string(code) + "\r\n";
    for (int t = 0; t < 16; ++t) {
      const int k = t < static_cast<int>(tuiles.size()) ? tuiles[static_cast<std::size_t>(t)] : -1;
      ecran += k < 0 ? std::string("-1\r\n") : ":" + std::to_string(101 + k) + "\r\n";
    }
    inst_.WriteFile("DONNEES/all_visu.ini", ecran);
  }

  void Demarre() {
    ASSERT_NO_FATAL_FAILURE(Lance());
    principale_ = screen_.WaitForTitle("Monitoring", 60000);
    ASSERT_TRUE(principale_.has_value()) << "the main window never came up";
  }

  // A layout button of the "Mosaïques" panel clicked, its place asked through the probe just
  // before: the display timer rolls the panel up ten seconds after the last layout change, and
  // the operator's click on its caption unrolls it again.
  void ClicMosaique(Sonde& sonde, const std::string& bouton) {
    QRect r;
    for (const auto fin = Horloge::now() + kAttente; (r = sonde.Place(bouton)).isEmpty();) {
      ASSERT_LT(Horloge::now(), fin) << "no button " << bouton;
      const QRect titre = sonde.Place("PanelMosaiques");
      if (titre.isEmpty()) {
        std::this_thread::sleep_for(milliseconds(500));
        continue;
      }
      // Once clicked, the caption is left alone while the panel unrolls: a second click
      // would roll it up again.
      ClicEcran(titre.topLeft() + QPoint(60, 10));
      WaitUntil([&] { return !sonde.Place(bouton).isEmpty(); }, milliseconds(5000));
    }
    ClicEcran(r.center());
  }
  // A click at a point of the screen over the main window, through the X server (no driver
  // command: the probe may be running).
  void ClicEcran(QPoint global) {
    screen_.Click(*principale_, global - principale_->geometry.topLeft());
  }

  // Looks at the tiles every kPeriodeCapture, at the places the probe last gave, until the
  // tiles premiere..derniere move (true) or the time is up (false).
  bool Observe(Sonde& sonde, std::vector<Tuile>& tuiles, int premiere, int derniere) {
    const Horloge::time_point bout = Horloge::now() + kAttente;
    for (auto prochaine = Horloge::now(); Horloge::now() < bout;) {
      const std::vector<QRect> places = sonde.Places();
      QRect zone;
      for (const QRect& p : places) zone |= p;
      const Horloge::time_point quand = Horloge::now();
      const QImage ecran = zone.isEmpty() ? QImage() : screen_.Grab(zone);
      for (std::size_t t = 0; t < tuiles.size() && t < places.size() && !ecran.isNull(); ++t)
        tuiles[t].Regarde(ecran, zone, places[t], quand);
      bool animees = true;
      for (int k = premiere; k <= derniere; ++k)
        animees = animees && tuiles[static_cast<std::size_t>(k - 1)].Anime(quand);
      if (animees) return true;
      prochaine += kPeriodeCapture;
      std::this_thread::sleep_until(std::max(prochaine, Horloge::now()));
    }
    return false;
  }

  // What the operator does, timed: with the probe asking where the tiles 1..n are, once the
  // tiles 1..avant move the action runs, then the tiles are looked at until premiere..derniere
  // move. The probe has stopped when it returns (the fixture's driver commands may go on).
  struct Passage {
    std::vector<Tuile> tuiles;
    Horloge::time_point debut, fin;  // from the action to the tiles moving
    milliseconds silence{};          // the longest the window did not answer meanwhile
    int reponses = 0;
  };
  void Traverse(int n, int avant, const std::function<void(Sonde&)>& action, int premiere,
                int derniere, Passage& p) {
    Sonde sonde(Pilote(), n);
    p.tuiles.assign(static_cast<std::size_t>(n), Tuile());
    ASSERT_TRUE(Observe(sonde, p.tuiles, 1, avant))
        << "the tiles 1 to " << avant << " show no moving pictures:" << Etat(p.tuiles);
    p.debut = Horloge::now();
    ASSERT_NO_FATAL_FAILURE(action(sonde));
    // The screen as the operator sees it once the window has answered in the change (with
    // KP_VIEWER_GRAB_DIR set).
    const int avantAction = sonde.Reponses();
    if (WaitUntil([&] { return sonde.Reponses() > avantAction + 2; }, kAttente))
      Garde(screen_.Grab(),
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-during.png")
                .c_str());
    const bool animees = Observe(sonde, p.tuiles, premiere, derniere);
    p.fin = Horloge::now();
    sonde.Arrete();
    p.silence = sonde.PlusLongSilence(p.debut, p.fin);
    p.reponses = sonde.Reponses();
    ASSERT_TRUE(animees) << "the tiles " << premiere << " to " << derniere
                         << " show no moving pictures:" << Etat(p.tuiles);
  }

  std::function<std::string(const std::string&)> Pilote() {
    return [this](const std::string& c) { return Commande(c); };
  }
  // What the tiles showed, for a failure's message: each tile's changes in the last 1.5 s.
  static std::string Etat(const std::vector<Tuile>& tuiles) {
    std::ostringstream s;
    const Horloge::time_point t = Horloge::now();
    for (std::size_t k = 0; k < tuiles.size(); ++k) {
      const auto n = std::count_if(tuiles[k].changements.begin(), tuiles[k].changements.end(),
                                   [&](auto c) { return t - c <= milliseconds(1500); });
      s << " tile " << k + 1 << ": " << n;
    }
    return s.str();
  }

  std::optional<testing_support::XSession::Window> principale_;
};

// 4 live tiles, then the layout button of 16: while the viewer stops the channels, rebinds
// them and fills the 16 tiles, the window keeps answering, until every tile moves.
TEST_F(VueLiveProgramme, TheWindowAnswersThroughALayoutChange) {
  ASSERT_NO_FATAL_FAILURE(Cameras(16, 2, {0, 1, 2, 3}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Demarre());
  Passage p;
  ASSERT_NO_FATAL_FAILURE(Traverse(
      16, 4, [&](Sonde& s) { ClicMosaique(s, "BoutonMosaique16"); }, 1, 16, p));
  EXPECT_LE(p.silence.count(), kSilenceMax.count())
      << "ms without an answer of the window during the layout change (" << p.reponses
      << " answers over " << Ms(p.fin - p.debut) << " ms)";
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// Two live tiles of 4, a camera's thumbnail dragged onto the third, empty: while the viewer
// stops that tile's channel and binds the camera to it, the window keeps answering and the two
// live tiles keep moving, until the dropped camera moves in its tile.
TEST_F(VueLiveProgramme, TheWindowAnswersAndLiveTilesMoveThroughADrop) {
  ASSERT_NO_FATAL_FAILURE(Cameras(4, 2, {0, 1}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Demarre());
  std::optional<testing_support::XSession::Window> vignette;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string r = Commande("element Tree " + NomCamera(2));
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(r.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return false;
        ClicEcran(QRect(x, y, w, h).center());
        vignette = screen_.WaitFor(
            [](const auto& f) { return f.title == "Vignette" && f.viewable; }, 5000);
        return vignette.has_value();
      },
      kAttente))
      << "no thumbnail of " << NomCamera(2);
  const QRect cible = Position("Panel3");
  ASSERT_FALSE(cible.isEmpty());
  auto depose = [&](Sonde&) {
    const auto w = screen_.Refresh(vignette->id);
    ASSERT_TRUE(w.has_value() && w->viewable) << "the thumbnail closed";
    screen_.Drag(*w, QPoint(w->geometry.width() / 2, w->geometry.height() / 2),
                 cible.center() - w->geometry.topLeft());
  };
  Passage p;
  ASSERT_NO_FATAL_FAILURE(Traverse(4, 2, depose, 3, 3, p));
  EXPECT_LE(p.silence.count(), kSilenceMax.count())
      << "ms without an answer of the window during the drop (" << p.reponses << " answers over "
      << Ms(p.fin - p.debut) << " ms)";
  for (int k : {0, 1}) {
    EXPECT_LE(p.tuiles[static_cast<std::size_t>(k)].PlusLongueAttente(p.debut, p.fin).count(),
              kSilenceMax.count())
        << "ms without a new picture in live tile " << k + 1 << " during the drop";
  }
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// One tile, then 16, a few times over: each time every one of the 16 tiles comes up with
// moving pictures (a tile whose channel lost its first key picture, or whose sequence was cut
// short by the next one, would stay still). Holds beside stress-ng --cpu on every core.
TEST_F(VueLiveProgramme, EveryTileComesUpAtEachLayoutChangeFromOneToSixteen) {
  ASSERT_NO_FATAL_FAILURE(Cameras(16, 5, {0}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Demarre());
  for (int tour = 1; tour <= 4; ++tour) {
    SCOPED_TRACE("change " + std::to_string(tour));
    Passage p;
    ASSERT_NO_FATAL_FAILURE(Traverse(
        16, 1, [&](Sonde& s) { ClicMosaique(s, "BoutonMosaique16"); }, 1, 16, p));
    ASSERT_NO_FATAL_FAILURE(Traverse(
        16, 16, [&](Sonde& s) { ClicMosaique(s, "BoutonMosaique1"); }, 1, 1, p));
  }
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

}  // namespace

#endif  // KP_HAVE_X11
