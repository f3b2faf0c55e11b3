#include "suite/controls/qs_slide.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A thumb picture: a red body inside a one-pixel green frame; green is the transparent
// colour (bottom-left pixel).
QImage Thumb(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(0, 255, 0));
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) img.setPixelColor(x, y, Qt::red);
  return img;
}

bool IsRed(const QImage& img, int x, int y) {
  return img.pixelColor(x, y) == QColor(255, 0, 0);
}

// Leftmost red column of row y, -1 when none.
int ThumbLeft(const QImage& img, int y) {
  for (int x = 0; x < img.width(); ++x)
    if (IsRed(img, x, y)) return x - 1;  // minus the transparent frame
  return -1;
}

// The settings pages' slider: horizontal 160 x 19, thumb 20 x 19, range 1..100, step 1,
// on a panel of a shown form.
class SlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->resize(300, 200);
    panel = new QFrame(form.get());
    panel->setGeometry(0, 0, 300, 200);
    slide = new TQSSlide(panel);
    slide->SetKind(sbHorizontal);
    slide->SetThumb(Thumb(20, 19));
    slide->setGeometry(10, 10, 160, 19);
    slide->SetMin(1);
    slide->SetMax(100);
    slide->OnChange = [this](QWidget* s) {
      EXPECT_EQ(s, slide);
      ++changes;
    };
    slide->OnChanged = [this](QWidget*) { ++committed; };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  QImage Grab() { return slide->grab().toImage(); }

  std::unique_ptr<QWidget> form;
  QFrame* panel = nullptr;
  TQSSlide* slide = nullptr;
  int changes = 0;
  int committed = 0;
};

TEST(SlideConstruction, StartsVerticalWithTheDefaultRange) {
  TQSSlide s;
  EXPECT_EQ(s.width(), 50);
  EXPECT_EQ(s.height(), 100);
  EXPECT_EQ(s.Kind(), sbVertical);
  EXPECT_EQ(s.Min(), 0);
  EXPECT_EQ(s.Max(), 100.0);
  EXPECT_EQ(s.Step(), 1.0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.DrawState(), 0u);
  EXPECT_TRUE(s.Glyph().isNull());
  EXPECT_EQ(s.Image(), nullptr);
}

// (left, top, right, bottom), right and bottom exclusive.
QRect Edges(int l, int t, int r, int b) {
  return TEdges{l, t, r, b}.ToQRect();
}

TEST(SlideGeometry, GripAndThumbPlaces) {
  // The settings pages' slider: 160 x 19, thumb 20 wide, Min 1, Max 100.
  EXPECT_EQ(TQSSlide::FractionOf(50.5, 1, 100), 0.5);
  EXPECT_EQ(TQSSlide::FractionOf(7, 3, 3), 0.0);          // Max = Min
  EXPECT_EQ(TQSSlide::FractionOf(-1, 1, 100), 2.0 / 99);  // distance from Min, either side
  struct Case {
    TSlideBarKind kind;
    int W, H, w, h;
    double f;
    QPoint thumb;
    QRect grip;
  } cases[] = {
      {sbHorizontal, 160, 19, 20, 19, 0.5, {70, 0}, Edges(71, -4, 89, 22)},
      {sbHorizontal, 160, 19, 20, 19, 0.0, {0, 0}, Edges(-4, -4, 14, 22)},
      {sbHorizontal, 160, 19, 20, 19, 1.0, {140, 0}, Edges(146, -4, 164, 22)},
      // Round halves to even: grip 0.25 * 150 = 37.5 -> 38; with W = 161 the thumb
      // 0.5 * 141 = 70.5 -> 70 and the grip 0.5 * 151 = 75.5 -> 76.
      {sbHorizontal, 160, 19, 20, 19, 0.25, {35, 0}, Edges(34, -4, 52, 22)},
      {sbHorizontal, 161, 19, 20, 19, 0.5, {70, 0}, Edges(72, -4, 90, 22)},
      // Vertical: y = H - Round(f * (H - h)), drawn from y - h; cy = H - (Round(f (H - 10)) + 5).
      {sbVertical, 19, 160, 19, 20, 0.5, {0, 70}, Edges(-4, 71, 22, 89)},
      {sbVertical, 19, 160, 19, 20, 0.0, {0, 140}, Edges(-4, 146, 22, 164)},
      {sbVertical, 19, 160, 19, 20, 1.0, {0, 0}, Edges(-4, -4, 22, 14)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TQSSlide::ThumbPlaceOf(c.kind, c.W, c.H, c.w, c.h, c.f), c.thumb)
        << c.kind << " " << c.W << " " << c.f;
    EXPECT_EQ(TQSSlide::GripRectOf(c.kind, c.W, c.H, c.f), c.grip)
        << c.kind << " " << c.W << " " << c.f;
  }
}

TEST(SlidePosition, IsClampedThenRoundedToTheStep) {
  struct Case {
    double min, max, step, start, set, expected;
    bool fires;
  } cases[] = {
      {1, 100, 1, 50, 150, 100, true},         // clamped to Max
      {1, 100, 1, 50, -3, 1, true},            // clamped to Min
      {1, 100, 1, 50, 50, 50, false},          // same value: nothing
      {1, 100, 1, 100, 150, 100, false},       // clamped to the current value: nothing
      {1, 100, 1, 9, 10.5, 10, true},          // halves to even
      {1, 100, 1, 9, 11.5, 12, true},          // halves to even
      {1, 100, 1, 10, 10.3, 10, true},         // rounds back to the old value, still a change
      {1, 2000, 500, 1000, 1, 0, true},        // the stepped value may fall below Min
      {1, 2000, 500, 1000, 1300, 1500, true},  //
      {0, 10, 0, 5, 2.25, 2.25, true},         // no step: the value as given
      {0, 10, -1, 5, 7.75, 7.75, true},        // negative step: the value as given
  };
  for (const Case& c : cases) {
    TQSSlide s;
    s.SetStep(0);
    s.SetMin(-1e9);
    s.SetMax(1e9);
    s.SetPosition(c.start);
    s.SetMin(c.min);
    s.SetMax(c.max);
    s.SetStep(c.step);
    int changes = 0;
    double seen = -1;
    s.OnChange = [&](QWidget* sender) {
      ++changes;
      seen = static_cast<TQSSlide*>(sender)->Position();
    };
    s.SetPosition(c.set);
    EXPECT_EQ(s.Position(), c.expected) << c.set;
    EXPECT_EQ(changes, c.fires ? 1 : 0) << c.set;
    if (c.fires) {
      EXPECT_EQ(seen, c.expected) << "OnChange sees the new value";
    }
  }
}

TEST(SlideRange, MinAndMaxNeverCrossAndDoNotMoveThePosition) {
  TQSSlide s;
  s.SetPosition(50);
  s.SetMax(20);
  EXPECT_EQ(s.Max(), 20);
  EXPECT_EQ(s.Position(), 50);  // not re-clamped
  s.SetMin(30);
  EXPECT_EQ(s.Min(), 20);  // Min never above Max
  s.SetMin(5);
  s.SetMax(2);
  EXPECT_EQ(s.Max(), 5);  // Max never below Min
  EXPECT_EQ(s.Min(), 5);
}

TEST_F(SlideTest, ThumbSitsInProportionToThePosition) {
  EXPECT_EQ(slide->height(), 19);  // a horizontal slider takes the thumb's height
  slide->SetStep(0);
  slide->SetPosition(50.5);
  QImage img = Grab();
  QTemporaryDir dir;
  ASSERT_TRUE(img.save(dir.filePath("slide.png")));
  EXPECT_EQ(ThumbLeft(img, 9), 70);
  EXPECT_EQ(slide->ThumbPlace(), QPoint(70, 0));
  EXPECT_NE(img.pixelColor(70, 0), QColor(0, 255, 0));  // frame colour is transparent
  EXPECT_EQ(slide->GripRect(), QRect(QPoint(71, -4), QPoint(88, 21)));  // (71, -4, 89, 22)

  struct Case {
    double position;
    int left;
  } cases[] = {{1, 0}, {100, 140}, {-20, 0}, {25.75, 35}};
  for (const Case& c : cases) {
    slide->SetPosition(c.position);
    EXPECT_EQ(ThumbLeft(Grab(), 9), c.left) << c.position;
  }

  // Max brought down to Min: f = 0, the thumb at the start.
  slide->SetPosition(60);
  slide->SetMax(0);
  EXPECT_EQ(slide->Max(), 1);
  EXPECT_EQ(ThumbLeft(Grab(), 9), 0);
  EXPECT_EQ(slide->GripRect().left(), -4);
}

TEST(SlideVertical, ThumbRisesWithThePosition) {
  TQSSlide s;
  s.SetThumb(Thumb(19, 20));
  EXPECT_EQ(s.width(), 19);  // a vertical slider takes the thumb's width
  s.resize(19, 160);
  s.SetPosition(50);  // range 0..100: f = 0.5, y = 160 - 70, drawn from y - 20 = 70
  const QImage img = s.grab().toImage();
  int top = -1;
  for (int y = 0; y < img.height() && top < 0; ++y)
    if (IsRed(img, 9, y)) top = y - 1;
  EXPECT_EQ(top, 70);
  EXPECT_EQ(s.GripRect(), QRect(QPoint(-4, 71), QPoint(21, 88)));  // cy = 160 - 80
}

TEST_F(SlideTest, KindSwapsTheSizeAndDoubleBuffersFormAndPanel) {
  EXPECT_TRUE(IsDoubleBuffered(form.get()));
  EXPECT_TRUE(IsDoubleBuffered(panel));
  slide->update();
  QApplication::processEvents();  // the work picture is taken at paint time
  slide->SetKind(sbVertical);
  EXPECT_EQ(slide->height(), 160);
  EXPECT_EQ(slide->width(), 20);  // the work picture's width
  slide->SetKind(sbVertical);     // same kind: no change
  EXPECT_EQ(slide->width(), 20);
}

TEST_F(SlideTest, DraggingMovesByThePointerTravelAndCommitsAtRelease) {
  slide->SetPosition(50);
  changes = 0;
  QTest::mousePress(slide, Qt::LeftButton, {}, QPoint(30, 9));  // anywhere on the slider
  EXPECT_NE(slide->DrawState() & DrawStateOf(dsFocused), 0u);
  EXPECT_FALSE(slide->PositionChanged());
  QTest::mouseMove(slide, QPoint(46, 9));  // 16 px right: +99/160*16 = +9.9, step 1
  EXPECT_EQ(slide->Position(), 60);
  EXPECT_EQ(changes, 1);
  QTest::mouseMove(slide, QPoint(14, 9));  // relative to the press point: -9.9
  EXPECT_EQ(slide->Position(), 40);
  EXPECT_EQ(committed, 0);
  QTest::mouseRelease(slide, Qt::LeftButton, {}, QPoint(14, 9));
  EXPECT_EQ(slide->DrawState() & DrawStateOf(dsFocused), 0u);
  EXPECT_EQ(committed, 1);
  EXPECT_EQ(changes, 2);

  // A press and release without a change commits nothing.
  QTest::mouseClick(slide, Qt::LeftButton, {}, QPoint(14, 9));
  EXPECT_EQ(committed, 1);

  // Moving without the left button held does not drag.
  QTest::mousePress(slide, Qt::RightButton, {}, QPoint(30, 9));
  QTest::mouseMove(slide, QPoint(100, 9));
  EXPECT_EQ(slide->Position(), 40);
  QTest::mouseRelease(slide, Qt::RightButton, {}, QPoint(100, 9));
  EXPECT_EQ(committed, 1);
}

TEST_F(SlideTest, RoundBackToTheOldValueStillCountsAsAChange) {
  slide->SetPosition(10);
  QTest::mouseClick(slide, Qt::LeftButton, {}, QPoint(5, 5));  // resets PositionChanged
  EXPECT_FALSE(slide->PositionChanged());
  changes = 0;
  slide->SetPosition(10.3);
  EXPECT_EQ(slide->Position(), 10);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(slide->PositionChanged());
}

TEST_F(SlideTest, HotWhileThePointerIsOverTheGripAndDisabledFollowsEnabled) {
  slide->SetStep(0);
  slide->SetPosition(50.5);  // grip (71, -4, 89, 22)
  QTest::mouseMove(slide, QPoint(75, 9));
  EXPECT_NE(slide->DrawState() & DrawStateOf(dsHot), 0u);
  QTest::mouseMove(slide, QPoint(30, 9));
  EXPECT_EQ(slide->DrawState() & DrawStateOf(dsHot), 0u);
  QTest::mouseMove(slide, QPoint(88, 9));
  EXPECT_NE(slide->DrawState() & DrawStateOf(dsHot), 0u);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(slide, &leave);
  EXPECT_EQ(slide->DrawState() & DrawStateOf(dsHot), 0u);

  slide->setEnabled(false);
  EXPECT_EQ(slide->DrawState(), DrawStateOf(dsDisabled));
  slide->setEnabled(true);
  EXPECT_EQ(slide->DrawState(), 0u);
}

TEST_F(SlideTest, BorrowsTheThumbOfALinkedSlider) {
  TQSSlide other(panel);
  other.SetKind(sbHorizontal);
  other.resize(160, 5);
  other.SetImage(slide);
  EXPECT_EQ(other.Image(), slide);
  EXPECT_EQ(other.height(), 19);  // the linked thumb's height
  other.SetPosition(100);
  EXPECT_EQ(ThumbLeft(other.grab().toImage(), 9), 140);
  QWidget notASlide;
  other.SetImage(&notASlide);
  EXPECT_EQ(other.Image(), nullptr);
}

TEST_F(SlideTest, OnDrawReplacesTheThumb) {
  int draws = 0;
  slide->OnDraw = [&](QWidget* s) {
    ++draws;
    QPainter* canvas = static_cast<TQSSlide*>(s)->Canvas();
    ASSERT_NE(canvas, nullptr);
    canvas->fillRect(0, 0, 4, 4, Qt::blue);
  };
  const QImage img = Grab();
  EXPECT_GE(draws, 1);
  EXPECT_EQ(ThumbLeft(img, 9), -1);
  EXPECT_EQ(img.pixelColor(1, 1), QColor(0, 0, 255));
  EXPECT_EQ(slide->Canvas(), nullptr);
}

TEST_F(SlideTest, SetThumbRepaintsAtOnce) {
  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  slide->installEventFilter(&counter);
  slide->SetThumb(Thumb(10, 15));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(slide->height(), 15);
  slide->removeEventFilter(&counter);
}

}  // namespace
