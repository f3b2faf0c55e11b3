/*
 * Checks the knob control at three levels: the needle geometry as plain arithmetic, the painted
 * pixels, and its reaction to setters and mouse events. Most tests share a fixture that puts one
 * knob with a 100 x 100 face on a panel of a shown form and counts its two callbacks, OnChange for
 * each change of value and OnChanged for the commit at the end of a drag. Mouse events and setters
 * both end up in Position, which the tests read back together with those counts, the needle end or
 * a grabbed image.
 */
#include "suite/controls/qs_pot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLine>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A face picture: dark grey with a white bottom-left pixel (the transparent colour).
QImage Face(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(40, 40, 40));
  img.setPixelColor(0, h - 1, Qt::white);
  return img;
}

int Count(const QImage& img, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == colour) ++n;
  return n;
}

// The form owns the panel and the panel owns the knob, so the raw pointers stay valid as long as
// form lives. Both children exist before show(), since Qt does not show children added to an
// already visible parent.
class PotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->resize(200, 200);
    panel = new QFrame(form.get());
    panel->setGeometry(0, 0, 200, 200);
    pot = new TQSPot(panel);
    pot->move(10, 10);
    // Also gives the knob its size: 100 x 100, on which the needle ends and drag steps below
    // depend.
    pot->SetBouton(Face(100, 100));
    pot->OnChange = [this](QWidget* s) {
      EXPECT_EQ(s, pot);
      ++changes;
    };
    pot->OnChanged = [this](QWidget*) { ++committed; };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  std::unique_ptr<QWidget> form;
  QFrame* panel = nullptr;
  TQSPot* pot = nullptr;
  int changes = 0;
  int committed = 0;
};

TEST(PotConstruction, HoldsItsDefaults) {
  TQSPot p;
  EXPECT_EQ(p.Position(), 0);
  EXPECT_EQ(p.Mini(), 0);
  EXPECT_EQ(p.Maxi(), 350);
  EXPECT_EQ(p.LineColor1(), 0xC0C0C0);
  EXPECT_EQ(p.LineColor2(), 0xFFFFFF);
  EXPECT_FALSE(p.Dragging());
  EXPECT_TRUE(p.GlyphButton().isNull());
}

TEST(PotGeometry, NeedleOfAHundredPixelKnob) {
  const TQSPot::TNeedle up = TQSPot::NeedleOf(100, 100, 0);
  EXPECT_EQ(up.Centre, QPoint(50, 50));
  EXPECT_EQ(up.Radius, 40);
  EXPECT_EQ(up.End, QPoint(50, 10));
  // The shadow is the needle moved by (1, 1) at both ends.
  EXPECT_EQ(up.Shadow, QLine(51, 51, 51, 11));
  EXPECT_EQ(up.Highlight, QLine(50, 50, 50, 10));
  EXPECT_EQ(TQSPot::NeedleOf(100, 100, 90).End, QPoint(90, 50));  // theta = 0
  // Centre (W div 2, H div 2), radius H div 2 - 10: the height decides the length.
  const TQSPot::TNeedle wide = TQSPot::NeedleOf(61, 41, 90);
  EXPECT_EQ(wide.Centre, QPoint(30, 20));
  // 41 div 2 = 20, minus 10 leaves 10; the width of 61 only moves the centre.
  EXPECT_EQ(wide.Radius, 10);
  EXPECT_EQ(wide.End, QPoint(40, 20));
  EXPECT_EQ(wide.Shadow, QLine(31, 21, 41, 21));
}

TEST_F(PotTest, NeedleAngleFollowsThePosition) {
  EXPECT_EQ(pot->size(), QSize(100, 100));  // the face's size
  // Angles run clockwise from the top, one degree per unit of position. At 45, 40 * sin 45 =
  // 28.28, so the end is (50 + 28, 50 - 28) = (78, 22); at 350 it is (43.05, 10.61), rounded to
  // (43, 11).
  struct Case {
    int position;
    QPoint end;
  } cases[] = {{0, {50, 10}},   {90, {90, 50}}, {180, {50, 90}},
               {270, {10, 50}}, {45, {78, 22}}, {350, {43, 11}}};
  for (const Case& c : cases) {
    pot->SetPosition(c.position);
    EXPECT_EQ(pot->NeedleEnd(), c.end) << c.position;
  }
}

TEST_F(PotTest, PaintsFaceShadowLineAndHighlight) {
  // Colours are written blue-green-red, so the low byte is red.
  pot->SetColorLine1(0x0000FF);  // red
  pot->SetColorLine2(0xFF0000);  // blue
  QImage img = pot->grab().toImage();
  QTemporaryDir dir;
  ASSERT_TRUE(img.save(dir.filePath("pot.png")));
  EXPECT_EQ(img.pixelColor(20, 80), QColor(40, 40, 40));    // face
  EXPECT_NE(img.pixelColor(0, 99), QColor(255, 255, 255));  // transparent colour left out
  // Position 0: highlight from (50, 50) up to (50, 10), shadow one pixel lower right.
  EXPECT_EQ(img.pixelColor(50, 30), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(51, 30), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(53, 30), QColor(40, 40, 40));
  EXPECT_EQ(img.pixelColor(50, 5), QColor(40, 40, 40));  // the needle stops at r = 40

  // Equal colours: only the offset line.
  pot->SetColorLine2(0x0000FF);
  img = pot->grab().toImage();
  EXPECT_EQ(img.pixelColor(50, 30), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(51, 30), QColor(255, 0, 0));
  // The offset line covers columns 50 and 51 by itself; column 49 still shows the face.
  EXPECT_EQ(img.pixelColor(49, 30), QColor(40, 40, 40));
  EXPECT_EQ(Count(img, QColor(0, 0, 255)), 0);
}

TEST_F(PotTest, PositionIsClampedAndEveryChangeFiresOnChange) {
  pot->SetPosition(400);
  EXPECT_EQ(pot->Position(), 350);
  EXPECT_EQ(changes, 1);
  pot->SetPosition(350);
  EXPECT_EQ(changes, 1);
  pot->SetPosition(-5);
  EXPECT_EQ(pot->Position(), 0);
  EXPECT_EQ(changes, 2);
  // Mini above Maxi: Mini wins; the range change itself does not move the position.
  pot->SetMini(100);
  pot->SetMaxi(50);
  EXPECT_EQ(pot->Position(), 0);
  // 70 is cut to Maxi 50, then raised to Mini 100. Applying the limits in the other order would
  // end at 50.
  pot->SetPosition(70);
  EXPECT_EQ(pot->Position(), 100);
}

TEST_F(PotTest, DraggingDownTurnsInWholeStepsAndCommitsAtRelease) {
  pot->SetPosition(100);
  // Drops the change fired by SetPosition(100), so that only the drag is counted.
  changes = 0;
  QTest::mousePress(pot, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_TRUE(pot->Dragging());
  QTest::mouseMove(pot, QPoint(80, 30));  // 350 div 100 = 3 per pixel
  EXPECT_EQ(pot->Position(), 130);
  // Travel counts from the press point, not from the last move: 10 pixels above y = 20 gives 100 -
  // 10 * 3 = 70. The sideways shift from x = 50 to 80 plays no part.
  QTest::mouseMove(pot, QPoint(80, 10));
  EXPECT_EQ(pot->Position(), 70);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(committed, 0);
  QTest::mouseRelease(pot, Qt::LeftButton, {}, QPoint(80, 10));
  EXPECT_FALSE(pot->Dragging());
  EXPECT_EQ(committed, 1);

  // Any button drags; a release without a change commits nothing.
  QTest::mousePress(pot, Qt::RightButton, {}, QPoint(50, 20));
  QTest::mouseMove(pot, QPoint(50, 20));
  QTest::mouseRelease(pot, Qt::RightButton, {}, QPoint(50, 20));
  EXPECT_EQ(committed, 1);
  QTest::mousePress(pot, Qt::RightButton, {}, QPoint(50, 20));
  // 180 pixels of travel would give 70 + 180 * 3 = 610, hence the clamp.
  QTest::mouseMove(pot, QPoint(50, 200));  // far below: clamped to Maxi
  EXPECT_EQ(pot->Position(), 350);
  QTest::mouseRelease(pot, Qt::RightButton, {}, QPoint(50, 200));
  EXPECT_EQ(committed, 2);

  // Moves without a button held do nothing.
  QTest::mouseMove(pot, QPoint(50, 0));
  EXPECT_EQ(pot->Position(), 350);
}

TEST_F(PotTest, SettersRepaintAtOnceAndTheFirstLineColourDoubleBuffers) {
  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    // Returning false lets the event go on to the knob, so counting does not stop the painting.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  pot->installEventFilter(&counter);
  // Runs before the other setters to show that the second line colour leaves double buffering off;
  // this repaint is the one that expected starts from.
  pot->SetColorLine2(1);
  EXPECT_FALSE(IsDoubleBuffered(form.get()));
  const std::vector<std::function<void()>> setters = {
      [&] { pot->SetPosition(10); },  [&] { pot->SetMini(1); },
      [&] { pot->SetMaxi(300); },     [&] { pot->SetColorLine1(2); },
      [&] { pot->SetColorLine2(3); }, [&] { pot->SetBouton(Face(60, 80)); },
  };
  int expected = 1;
  for (const auto& set : setters) {
    set();
    // No event loop runs between the call and the check, so a repaint merely queued would not be
    // counted. Each setter must paint exactly once.
    EXPECT_EQ(paints, ++expected);
  }
  EXPECT_TRUE(IsDoubleBuffered(form.get()));
  EXPECT_TRUE(IsDoubleBuffered(panel));
  EXPECT_EQ(pot->size(), QSize(60, 80));
  pot->removeEventFilter(&counter);
}

TEST_F(PotTest, BorrowsTheFaceOfALinkedKnob) {
  // Lives on the stack although panel is its parent: it is destroyed at the end of the test body,
  // before the fixture's form, and so leaves the panel's children before the panel deletes them.
  TQSPot other(panel);
  other.SetImage(pot);
  EXPECT_EQ(other.Image(), pot);
  EXPECT_EQ(other.size(), QSize(100, 100));
  EXPECT_EQ(other.grab().toImage().pixelColor(20, 80), QColor(40, 40, 40));
  QWidget notAKnob;
  // A widget of another type clears the link instead of keeping the previous knob.
  other.SetImage(&notAKnob);
  EXPECT_EQ(other.Image(), nullptr);
}

}  // namespace
