// The motion analysis of a recording in the built viewer, as an operator runs it: the program
// runs on a virtual X screen of its own against the simulated recorder, whose recorded camera
// films a white square moving along the top left of a still black picture; the test chooses
// the camera and the start in the search dialog's "Analyse de mouvements" page, draws a
// rectangle on its picture with the mouse, starts the run, and reads the result lines.
//
// With KP_VIEWER_GRAB_DIR set, the screen of the run is kept there
// (viewer-motion-analysis.png).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>

#include "recorder_peer.h"
#include "recorder_playback.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"
#include "tests/viewer/core/sites_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WaitUntil;
using testing_support::XSession;

constexpr std::chrono::milliseconds kLong{90'000};
constexpr std::uint32_t kEnd = 0xff57, kBackSpace = 0xff08, kDown = 0xff54;

std::string Today() {
  const std::time_t t = std::time(nullptr);
  std::tm d{};
  ::localtime_r(&t, &d);
  char text[16];
  std::strftime(text, sizeof text, "%d-%m-%Y", &d);
  return text;
}

// The recorded day: one H.264 camera, 10 pictures a second, 10:00 to 10:02.
peers::RecordedDay SquareDay(const std::string& day) {
  peers::RecordedDay d;
  d.day = day;
  d.cameras = {{"Porche", "D:\\rec\\Porche", 2, 10, peers::MovingSquareSource(10)}};
  d.minutes = {{{10, 0, true, false, false, false}, {10, 1, true, false, false, false},
                {10, 2, true, false, false, false}}};
  return d;
}

// A solid red block of 5 x 5 pixels somewhere in the area: a detection circle (the rectangle's
// red border is 2 pixels wide).
bool RedDisc(const QImage& screen, const QRect& area) {
  auto red = [&](int x, int y) {
    const QColor c = screen.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  };
  for (int y = area.top(); y + 5 <= area.bottom(); ++y)
    for (int x = area.left(); x + 5 <= area.right(); ++x) {
      bool all = true;
      for (int j = 0; j < 5 && all; ++j)
        for (int i = 0; i < 5 && all; ++i) all = red(x + i, y + j);
      if (all) return true;
    }
  return false;
}

class MotionAnalysisProgram : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KP_HAVE_X11
    GTEST_SKIP() << "no X client library";
#else
    if (!x_.Ok()) GTEST_SKIP() << x_.Why();
    std::string why;
    if (!peers::MakeRecordedStreams(KP_FFMPEG, KP_PEER_CACHE, SquareDay(day_), streams_, why))
      GTEST_SKIP() << why;
    playback_ = std::make_unique<peers::RecorderPlayback>(peer_, SquareDay(day_), streams_);
    driver_ = inst_.Path("pilote");
    fs::create_directories(driver_);
    std::string recorder = sites_test::OctetsEnregistreur(1, "127.0.0.1", {101}, peer_.Port());
    recorder[2832] = 1;  // anonymous connections accepted
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", recorder);
    sites_test::Camera camera;
    camera.id = 101;
    camera.libelle = "Porche";
    camera.codec = 2;
    camera.adresse = "127.0.0.1";
    camera.stockage = "D:\\rec\\Porche";
    inst_.WriteFile("DONNEES/cameras_v1.dat", sites_test::OctetsCamera(camera));
    inst_.WriteFile("kp9_directx.ini", "0");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    inst_.WriteFile("Derevevuzed", "#!/bin/sh\nexit 0\n");
    ::chmod(inst_.Path("Derevevuzed").c_str(), 0755);
    inst_.WriteFile("stat", "cpu  100 0 100 10000 0 0 0 0 0 0\n");
#endif
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  void Start() {
    QProcessEnvironment env = x_.ProgramEnvironment();
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
    env.insert("KP9_CPU_STAT_FILE", QString::fromStdString(inst_.Path("stat")));
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
    env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(driver_));
    env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0:verify_asan_link_order=0");
    viewer_.setProcessEnvironment(env);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer_.start(KP_REDIRORURAZUR, {"DIRECT"});
    ASSERT_TRUE(viewer_.waitForStarted(30000));
    ASSERT_TRUE(x_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";
  }

  // One command of the test driver and its answer.
  std::string Ask(const std::string& command) {
    const std::string base = driver_ + "/commande-" + std::to_string(++asked_);
    testing_support::WriteAll(base + ".tmp", command);
    fs::rename(base + ".tmp", base);
    const std::string answer = driver_ + "/reponse-" + std::to_string(asked_);
    if (!WaitUntil([&] { return fs::exists(answer); }, kLong)) return {};
    return testing_support::ReadAll(answer);
  }
  QRect Where(const std::string& widget) {
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(Ask("position " + widget).c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return {};
    return {x, y, w, h};
  }
  std::string Text(const std::string& widget) {
    const std::string r = Ask("texte " + widget);
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : "<" + r + ">";
  }
  std::vector<std::string> Lines(const std::string& list) {
    std::vector<std::string> lines;
    std::string t = Text(list);
    if (t.empty() || t[0] == '<') return lines;
    for (std::size_t at = 0;;) {
      const std::size_t nl = t.find('\n', at);
      lines.push_back(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      if (nl == std::string::npos) return lines;
      at = nl + 1;
    }
  }
  // The window under a screen point, and the point in it.
  std::optional<XSession::Window> WindowAt(QPoint global) {
    const std::vector<XSession::Window> all = x_.TopLevels();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (!it->popup && it->viewable && it->geometry.contains(global)) return *it;
    return std::nullopt;
  }
  // Clicks a widget at a point of its own (its centre by default).
  bool Click(const std::string& widget, std::optional<QPoint> at = std::nullopt) {
    QRect r;
    if (!WaitUntil([&] { return !(r = Where(widget)).isEmpty(); }, kLong)) return false;
    const QPoint global = r.topLeft() + (at ? *at : r.center() - r.topLeft());
    const auto w = WindowAt(global);
    if (!w) return false;
    x_.Click(*w, global - w->geometry.topLeft());
    return true;
  }
  void Keys(const std::string& widget, std::initializer_list<std::uint32_t> keys) {
    const auto w = WindowAt(Where(widget).center());
    ASSERT_TRUE(w.has_value());
    for (std::uint32_t k : keys) x_.Key(*w, k);
  }
  // Replaces a two-digit field's text and leaves it with Return.
  void TypeField(const std::string& widget, const std::string& digits) {
    ASSERT_TRUE(Click(widget));
    Keys(widget, {kEnd, kBackSpace, kBackSpace});
    const auto w = WindowAt(Where(widget).center());
    ASSERT_TRUE(w.has_value());
    x_.Type(*w, digits);
    x_.Key(*w, XSession::kReturn);
    ASSERT_TRUE(WaitUntil([&] { return Text(widget) == digits; }, kLong)) << Text(widget);
  }
  // Draws a rectangle on the analysis picture, from and to points in picture pixels (320 x
  // 240 shown in the control).
  void DrawRectangle(QPoint from, QPoint to) {
    const QRect r = Where("ImageD");
    ASSERT_FALSE(r.isEmpty());
    auto on = [&](QPoint p) { return r.topLeft() + QPoint(p.x() * r.width() / 320, p.y() * r.height() / 240); };
    const auto w = WindowAt(r.center());
    ASSERT_TRUE(w.has_value());
    x_.Drag(*w, on(from) - w->geometry.topLeft(), on(to) - w->geometry.topLeft());
    ASSERT_TRUE(WaitUntil([&] { return !Where("RectangleD").isEmpty(); }, kLong));
  }
  // The cursor's seconds in the page's date label ("dd-mm-yyyy hh:mm:ss"), -1 before it shows.
  int LabelSeconds() {
    const std::string t = Text("LabelDateD");
    if (t.size() < 19) return -1;
    return std::atoi(t.substr(11, 2).c_str()) * 3600 + std::atoi(t.substr(14, 2).c_str()) * 60 +
           std::atoi(t.substr(17, 2).c_str());
  }
  void Keep(const char* name) {
    const char* dir = std::getenv("KP_VIEWER_GRAB_DIR");
    if (dir != nullptr) x_.Grab().save(QString(dir) + "/" + name);
  }

  XSession x_{1400, 1000};
  testing_support::TempInstallation inst_;
  peers::RecorderPeer peer_;
  std::string day_ = Today();
  std::map<std::string, peers::RecordedStream> streams_;
  std::unique_ptr<peers::RecorderPlayback> playback_;
  std::string driver_;
  int asked_ = 0;
  QProcess viewer_;
};

TEST_F(MotionAnalysisProgram, DrawnRectangleListsOneLinePerSecondWithMotionAndStopsAtTheEnd) {
  Start();
  ASSERT_TRUE(Click("BoutonMagneto"));
  ASSERT_TRUE(x_.WaitForTitle("Magn\xC3\xA9to", 60000));
  ASSERT_TRUE(Click("BoutonRecherche"));
  ASSERT_TRUE(x_.WaitForTitle("Recherche d'\xC3\xA9v\xC3\xA9nements", 60000));
  ASSERT_TRUE(Click("OngletBarre", QPoint(90 + 180, 12)));
  ASSERT_TRUE(WaitUntil([&] { return !Where("BoutonOKD").isEmpty(); }, kLong));
  EXPECT_EQ(Text("BoutonOKD"), "Lancer la recherche");

  // From 10:00 to 10:01 today; the camera chosen: it shows alone at 10:00 on the main window.
  TypeField("HeureDebD", "10");
  TypeField("MinuteDebD", "00");
  TypeField("HeureFinD", "10");
  TypeField("MinuteFinD", "01");
  ASSERT_TRUE(Click("ListeCameraD"));
  Keys("ListeCameraD", {kDown, XSession::kReturn});
  ASSERT_TRUE(WaitUntil([&] { return Text("ListeCameraD") == "Porche"; }, kLong)) << Text("ListeCameraD");
  ASSERT_TRUE(WaitUntil([&] { return Text("LabelHeure") == "10:00:00"; }, kLong)) << Text("LabelHeure");

  // A rectangle over the square's path: a line for each second of the run, each second once.
  DrawRectangle({4, 20}, {230, 110});
  ASSERT_TRUE(Click("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Text("BoutonOKD") == "Arr\xC3\xAAter la recherche"; }, kLong))
      << Text("BoutonOKD");
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitUntil([&] { return (lines = Lines("ListeResD")).size() >= 5; }, std::chrono::minutes(3)))
      << Text("ListeResD");
  std::set<int> seconds;
  for (const std::string& l : lines) {
    SCOPED_TRACE(l);
    const std::string head = "Le " + day_ + " \xC3\xA0 10:00:";
    ASSERT_EQ(l.rfind(head, 0), 0u);
    EXPECT_EQ(l.substr(head.size() + 2), " : Porche->Mouvement d\xC3\xA9tect\xC3\xA9");
    seconds.insert(std::atoi(l.substr(head.size(), 2).c_str()));
  }
  EXPECT_EQ(seconds.size(), lines.size()) << "a second listed twice";
  // The areas found are drawn as red circles on the picture.
  const QRect picture = Where("ImageD");
  EXPECT_TRUE(WaitUntil([&] { return RedDisc(x_.Grab(), picture); }, kLong));
  Keep("viewer-motion-analysis.png");
  ASSERT_TRUE(Click("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Text("BoutonOKD") == "Lancer la recherche"; }, kLong));

  // A click on the rectangle takes it away; one drawn where nothing moves finds nothing while
  // the recording plays on (the earlier lines are kept: the clearing question is answered No).
  ASSERT_TRUE(Click("RectangleD", QPoint(1, 1)));
  ASSERT_TRUE(WaitUntil([&] { return Where("RectangleD").isEmpty(); }, kLong));
  DrawRectangle({200, 140}, {310, 230});
  const std::size_t before = Lines("ListeResD").size();
  ASSERT_TRUE(Click("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Text("BoutonOKD") == "Arr\xC3\xAAter la recherche"; }, kLong));
  int first = -1;
  ASSERT_TRUE(WaitUntil([&] { return (first = LabelSeconds()) >= 36000; }, kLong)) << Text("LabelDateD");
  ASSERT_TRUE(WaitUntil([&] { return LabelSeconds() >= first + 6; }, std::chrono::minutes(3)))
      << Text("LabelDateD");
  EXPECT_EQ(Lines("ListeResD").size(), before) << Text("ListeResD");
  ASSERT_TRUE(Click("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Text("BoutonOKD") == "Lancer la recherche"; }, kLong));

  // An end already reached stops the run by itself at its first look at the cursor (back at
  // 10:00:00, before where the last run stopped).
  const int last = LabelSeconds();
  TypeField("MinuteFinD", "00");
  ASSERT_TRUE(Click("BoutonOKD"));
  EXPECT_TRUE(WaitUntil([&] {
    const int s = LabelSeconds();
    return s >= 36000 && s < last && Text("BoutonOKD") == "Lancer la recherche";
  }, kLong)) << Text("LabelDateD") << " " << Text("BoutonOKD");
}

}  // namespace
