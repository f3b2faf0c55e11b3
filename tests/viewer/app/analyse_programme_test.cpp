// The motion analysis of a recording in the built viewer, as an operator runs it: the program
// runs on a virtual X screen of its own against the simulated recorder, whose recorded camera
// films a white square moving along the top left of a still black picture; the test chooses
// the camera and the start in the search dialog's "Analyse de mouvements" page, draws a
// rectangle on its picture with the mouse, starts the run, and reads the result lines.
//
// With KP_VIEWER_GRAB_DIR set, the screen of the run is kept there
// (viewer-motion-analysis.png).
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WaitUntil;
using testing_support::XSession;

constexpr std::chrono::milliseconds kLong{90'000};
constexpr std::uint32_t kEnd = 0xff57, kBackSpace = 0xff08, kDown = 0xff54;

// The recorded day: one H.264 camera, 10 pictures a second, 10:00 to 10:02.
peers::RecordedDay SquareDay(const std::string& day) {
  peers::RecordedDay d;
  d.day = day;
  d.cameras = {{"Porche", "D:\\rec\\Porche", 2, 10}};
  d.sources["Porche"] = peers::MovingSquareSource(10);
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

class MotionAnalysisProgram : public programme_x11::ProgrammeViewer {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    std::string why;
    if (!peers::MakeRecordedStreams(KP_FFMPEG, KP_PEER_CACHE, SquareDay(jour_), flux_, why))
      GTEST_SKIP() << why;
    lecture_ = std::make_unique<peers::RecorderPlayback>(peer_, SquareDay(jour_), flux_);
    Installation({{101, "Porche", 2, "D:\\rec\\Porche"}});
  }

  std::vector<std::string> Lines(const std::string& list) {
    std::vector<std::string> lines;
    std::string t = Texte(list);
    if (t.empty() || t[0] == '<') return lines;
    for (std::size_t at = 0;;) {
      const std::size_t nl = t.find('\n', at);
      lines.push_back(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      if (nl == std::string::npos) return lines;
      at = nl + 1;
    }
  }
  void Keys(const std::string& widget, std::initializer_list<std::uint32_t> keys) {
    const auto w = FenetreEn(Position(widget).center());
    ASSERT_TRUE(w.has_value());
    for (std::uint32_t k : keys) screen_.Key(*w, k);
  }
  // Replaces a two-digit field's text and leaves it with Return.
  void TypeField(const std::string& widget, const std::string& digits) {
    ASSERT_TRUE(Clic(widget));
    Keys(widget, {kEnd, kBackSpace, kBackSpace});
    const auto w = FenetreEn(Position(widget).center());
    ASSERT_TRUE(w.has_value());
    screen_.Type(*w, digits);
    screen_.Key(*w, XSession::kReturn);
    ASSERT_TRUE(WaitUntil([&] { return Texte(widget) == digits; }, kLong)) << Texte(widget);
  }
  // Draws a rectangle on the analysis picture, from and to points in picture pixels (320 x
  // 240 shown in the control).
  void DrawRectangle(QPoint from, QPoint to) {
    const QRect r = Position("ImageD");
    ASSERT_FALSE(r.isEmpty());
    auto on = [&](QPoint p) { return r.topLeft() + QPoint(p.x() * r.width() / 320, p.y() * r.height() / 240); };
    const auto w = FenetreEn(r.center());
    ASSERT_TRUE(w.has_value());
    screen_.Drag(*w, on(from) - w->geometry.topLeft(), on(to) - w->geometry.topLeft());
    ASSERT_TRUE(WaitUntil([&] { return !Position("RectangleD").isEmpty(); }, kLong));
  }
  // The cursor's moment in the page's date label ("dd-mm-yyyy hh:mm:ss") in seconds, -1 before
  // it shows.
  int LabelSeconds() {
    const std::string t = Texte("LabelDateD");
    if (t.size() < 19) return -1;
    return std::atoi(t.substr(11, 2).c_str()) * 3600 + std::atoi(t.substr(14, 2).c_str()) * 60 +
           std::atoi(t.substr(17, 2).c_str());
  }
};

TEST_F(MotionAnalysisProgram, DrawnRectangleListsOneLinePerSecondWithMotionAndStopsAtTheEnd) {
  Lance();
  OuvreMagneto();
  ASSERT_TRUE(Clic("BoutonRecherche"));
  ASSERT_TRUE(screen_.WaitForTitle("Recherche d'\xC3\xA9v\xC3\xA9nements", 60000));
  ASSERT_TRUE(Clic("OngletBarre", QPoint(90 + 180, 12)));
  ASSERT_TRUE(WaitUntil([&] { return !Position("BoutonOKD").isEmpty(); }, kLong));
  EXPECT_EQ(Texte("BoutonOKD"), "Lancer la recherche");

  // From 10:00 to 10:01 today; the camera chosen: it shows alone at 10:00 on the main window.
  TypeField("HeureDebD", "10");
  TypeField("MinuteDebD", "00");
  TypeField("HeureFinD", "10");
  TypeField("MinuteFinD", "01");
  ASSERT_TRUE(Clic("ListeCameraD"));
  Keys("ListeCameraD", {kDown, XSession::kReturn});
  ASSERT_TRUE(WaitUntil([&] { return Texte("ListeCameraD") == "Porche"; }, kLong)) << Texte("ListeCameraD");
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kLong)) << Texte("LabelHeure");

  // A rectangle over the square's path: a line for each second of the run, each second once.
  DrawRectangle({4, 20}, {230, 110});
  ASSERT_TRUE(Clic("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("BoutonOKD") == "Arr\xC3\xAAter la recherche"; }, kLong))
      << Texte("BoutonOKD");
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitUntil([&] { return (lines = Lines("ListeResD")).size() >= 5; }, std::chrono::minutes(3)))
      << Texte("ListeResD");
  std::set<int> seconds;
  for (const std::string& l : lines) {
    SCOPED_TRACE(l);
    const std::string head = "Le " + jour_ + " \xC3\xA0 10:00:";
    ASSERT_EQ(l.rfind(head, 0), 0u);
    EXPECT_EQ(l.substr(head.size() + 2), " : Porche->Mouvement d\xC3\xA9tect\xC3\xA9");
    seconds.insert(std::atoi(l.substr(head.size(), 2).c_str()));
  }
  EXPECT_EQ(seconds.size(), lines.size()) << "a second listed twice";
  // The areas found are drawn as red circles on the picture.
  const QRect picture = Position("ImageD");
  EXPECT_TRUE(WaitUntil([&] { return RedDisc(screen_.Grab(), picture); }, kLong));
  Garde(screen_.Grab(), "viewer-motion-analysis.png");
  ASSERT_TRUE(Clic("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("BoutonOKD") == "Lancer la recherche"; }, kLong));

  // A click on the rectangle takes it away; one drawn where nothing moves finds nothing while
  // the recording plays on (the earlier lines are kept: the clearing question is answered No).
  ASSERT_TRUE(Clic("RectangleD", QPoint(1, 1)));
  ASSERT_TRUE(WaitUntil([&] { return Position("RectangleD").isEmpty(); }, kLong));
  DrawRectangle({200, 140}, {310, 230});
  const std::size_t before = Lines("ListeResD").size();
  ASSERT_TRUE(Clic("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("BoutonOKD") == "Arr\xC3\xAAter la recherche"; }, kLong));
  int first = -1;
  ASSERT_TRUE(WaitUntil([&] { return (first = LabelSeconds()) >= 36000; }, kLong)) << Texte("LabelDateD");
  ASSERT_TRUE(WaitUntil([&] { return LabelSeconds() >= first + 6; }, std::chrono::minutes(3)))
      << Texte("LabelDateD");
  EXPECT_EQ(Lines("ListeResD").size(), before) << Texte("ListeResD");
  ASSERT_TRUE(Clic("BoutonOKD"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("BoutonOKD") == "Lancer la recherche"; }, kLong));

  // An end already reached stops the run by itself at its first look at the cursor (back at
  // 10:00:00, before where the last run stopped).
  const int last = LabelSeconds();
  TypeField("MinuteFinD", "00");
  ASSERT_TRUE(Clic("BoutonOKD"));
  EXPECT_TRUE(WaitUntil([&] {
    const int s = LabelSeconds();
    return s >= 36000 && s < last && Texte("BoutonOKD") == "Lancer la recherche";
  }, kLong)) << Texte("LabelDateD") << " " << Texte("BoutonOKD");
}

}  // namespace
