#include "viewer/core/qs_panel.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <vector>

namespace {

QColor Rgb(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Records every height the panel takes.
class HeightRecorder : public QObject {
 public:
  explicit HeightRecorder(QWidget* w) : widget_(w) { w->installEventFilter(this); }
  std::vector<int> heights;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget_ && e->type() == QEvent::Resize) heights.push_back(widget_->height());
    return false;
  }

 private:
  QWidget* widget_;
};

// Runs the event loop until the panel's animation has ended (generous deadline).
bool WaitForAnimation(TQSPanel& panel) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (panel.Animator().CanAnimate()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(testing_support::kLongWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return panel.Animator().CanAnimate();
}

// A 200 x 120 panel with two children, one hidden by its owner.
struct PanelWithChildren {
  TQSPanel panel;
  QLabel* shown;
  QLabel* hiddenBefore;
  PanelWithChildren() {
    panel.resize(200, 120);
    panel.SetHeight(120);
    panel.SetUnrollHeight(120);
    shown = new QLabel("a", &panel);
    hiddenBefore = new QLabel("b", &panel);
    hiddenBefore->hide();
  }
};

TEST(QSPanel, ConstructorValues) {
  TQSPanel p;
  EXPECT_EQ(p.UnrollHeight(), 0);
  EXPECT_EQ(p.Margin(), 2);
  EXPECT_EQ(p.MarginColor(), 13353659);
  EXPECT_EQ(p.CaptionHeight(), 25);
  EXPECT_EQ(p.BorderColor(), 7630182);
  EXPECT_FALSE(p.AllowResize());
  EXPECT_TRUE(p.Animate());
  EXPECT_TRUE(p.HideChildren());
  EXPECT_EQ(p.RollMode(), rmUnroll);
  EXPECT_EQ(p.CaptionGradientMode(), gmNone);
  EXPECT_EQ(p.CaptionColorFrom(), 13353659);
  EXPECT_EQ(p.CaptionColorTo(), 13353659);
  EXPECT_EQ(p.CaptionGradientType(), gtVertical);
  EXPECT_EQ(p.PanelGradientMode(), gmNone);
  EXPECT_EQ(p.PanelColorFrom(), 13353659);
  EXPECT_EQ(p.PanelColorTo(), 13353659);
  EXPECT_EQ(p.PanelGradientType(), gtVertical);
  EXPECT_EQ(p.ArrowColor(), 0);
  EXPECT_EQ(p.Color(), 11116180);
  EXPECT_EQ(p.Align(), alTop);
  EXPECT_TRUE(p.Font().Font.bold());
  EXPECT_EQ(p.Animator().Options.Duration, 100);
  EXPECT_EQ(p.Animator().Options.AnimatedProperty, TAnimationOptions::apHeight);
  EXPECT_TRUE(p.Animator().Options.Accelerated);
  EXPECT_EQ(p.Animator().Options.Control, &p);
  EXPECT_EQ(p.RolledHeight(), 31);
  // Children go below the caption, 4 pixels in from the other edges.
  p.resize(200, 120);
  EXPECT_EQ(p.ChildArea(), QRect(QPoint(4, 31), QPoint(195, 115)));
  EXPECT_EQ(p.contentsMargins(), QMargins(4, 31, 4, 4));
}

TEST(QSPanel, RollsAtOnceWithoutAnimationAndShowsEveryChildBack) {
  PanelWithChildren f;
  f.panel.SetAnimate(false);

  f.panel.SetRollMode(rmRoll);
  EXPECT_EQ(f.panel.RollMode(), rmRoll);
  EXPECT_EQ(f.panel.height(), 31);
  EXPECT_TRUE(f.shown->isHidden());
  EXPECT_TRUE(f.hiddenBefore->isHidden());

  // Already rolled up: nothing moves.
  f.panel.SetHeight(40);
  f.panel.SetRollMode(rmRoll);
  EXPECT_EQ(f.panel.height(), 40);
  f.panel.SetHeight(31);

  f.panel.SetRollMode(7);  // any value but 1 unrolls
  EXPECT_EQ(f.panel.RollMode(), rmUnroll);
  EXPECT_EQ(f.panel.height(), 120);
  EXPECT_FALSE(f.shown->isHidden());
  EXPECT_FALSE(f.hiddenBefore->isHidden());  // every child comes back

  // Already unrolled: neither the height nor the children change.
  f.panel.SetUnrollHeight(200);
  f.shown->hide();
  f.panel.SetRollMode(rmUnroll);
  EXPECT_EQ(f.panel.height(), 120);
  EXPECT_TRUE(f.shown->isHidden());
}

TEST(QSPanel, ChildrenStayAsTheyAreWhenHideChildrenIsOff) {
  PanelWithChildren f;
  f.panel.SetAnimate(false);
  f.panel.SetHideChildren(false);
  f.panel.SetRollMode(rmRoll);
  EXPECT_EQ(f.panel.height(), 31);
  EXPECT_FALSE(f.shown->isHidden());
  f.panel.SetRollMode(rmUnroll);
  EXPECT_TRUE(f.hiddenBefore->isHidden());
}

TEST(QSPanel, RolledHeightFollowsMarginAndCaption) {
  TQSPanel p;
  p.SetAnimate(false);
  p.SetMargin(5);
  p.SetCaptionHeight(20);
  p.SetRollMode(rmRoll);
  EXPECT_EQ(p.height(), 2 * 5 + 20 + 2);
}

TEST(QSPanel, AnimatesTheHeightAndIgnoresRequestsWhileRunning) {
  PanelWithChildren f;
  // Long enough that a busy machine's event loop still ticks inside it: the intermediate
  // heights are what the test looks for.
  f.panel.Animator().Options.Duration = 1500;
  f.panel.Animator().SetPeriod(1);
  f.panel.show();  // resize events reach a shown widget only
  HeightRecorder rec(&f.panel);

  f.panel.SetRollMode(rmRoll);
  EXPECT_EQ(f.panel.RollMode(), rmRoll);
  EXPECT_TRUE(f.shown->isHidden());  // hidden before the animation starts
  EXPECT_FALSE(f.panel.Animator().CanAnimate());
  EXPECT_TRUE(f.panel.Animator().Options.Decelerate);
  f.panel.SetRollMode(rmUnroll);  // ignored: the animation runs
  EXPECT_EQ(f.panel.RollMode(), rmRoll);

  ASSERT_TRUE(WaitForAnimation(f.panel));
  EXPECT_EQ(f.panel.height(), 31);
  ASSERT_FALSE(rec.heights.empty());
  EXPECT_EQ(rec.heights.back(), 31);
  bool intermediate = false;
  for (std::size_t i = 0; i < rec.heights.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(rec.heights[i], rec.heights[i - 1]);
    }
    if (rec.heights[i] > 31 && rec.heights[i] < 120) intermediate = true;
  }
  EXPECT_TRUE(intermediate);

  // Unrolling: the children come back only once the panel has its full height.
  rec.heights.clear();
  bool childShownEarly = false;
  f.panel.Animator().OnFinish = [&] {
    childShownEarly = !f.shown->isHidden();
    f.panel.OnFinishAnimation();
  };
  f.panel.SetRollMode(rmUnroll);
  EXPECT_TRUE(f.shown->isHidden());
  ASSERT_TRUE(WaitForAnimation(f.panel));
  EXPECT_FALSE(childShownEarly);
  EXPECT_EQ(f.panel.height(), 120);
  EXPECT_FALSE(f.shown->isHidden());
  EXPECT_FALSE(f.hiddenBefore->isHidden());
  for (std::size_t i = 1; i < rec.heights.size(); ++i) {
    EXPECT_GE(rec.heights[i], rec.heights[i - 1]);
  }
}

TEST(QSPanel, AnimationCurves) {
  TAnimationOptions linear;
  linear.Accelerated = false;
  TAnimationOptions accelerated;  // quadratic, fast end
  TAnimationOptions decelerated;
  decelerated.Decelerate = true;
  struct Case {
    const TAnimationOptions* options;
    int from, to, p, expected;
  } cases[] = {
      {&linear, 120, 31, 0, 120},      {&linear, 120, 31, 50, 76},       // -44.5 cut to -44
      {&linear, 120, 31, 100, 31},     {&accelerated, 120, 31, 50, 98},  // 120 - 22.25
      {&accelerated, 31, 120, 10, 31},                                   // 0.89 cut to 0
      {&decelerated, 120, 31, 50, 54},  // 120 - 89 + 22.25 = 53.25 -> -66.75 cut to -66
      {&decelerated, 31, 120, 0, 31},  {&decelerated, 31, 120, 100, 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TVyrAnimator::ValueAt(*c.options, c.from, c.to, c.p), c.expected)
        << c.from << "->" << c.to << " at " << c.p;
  }
  TVyrAnimator animator;
  QWidget target;
  target.resize(50, 50);
  animator.Options.Control = &target;
  animator.Options.Duration = 5;
  animator.SetPeriod(1);
  int finished = 0;
  animator.OnFinish = [&] { ++finished; };
  EXPECT_TRUE(animator.animate(50, 80));  // Width by default
  EXPECT_FALSE(animator.animate(50, 10));
  QElapsedTimer t;
  t.start();
  while (!animator.CanAnimate() && t.elapsed() < testing_support::kLongWaitMs) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(target.width(), 80);
  EXPECT_EQ(target.height(), 50);
}

void ClickAt(QWidget* w, int x, int y) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(x, y));
}

TEST(QSPanel, CaptionClickRollsOnlyTopBottomOrFreePanels) {
  struct Case {
    TAlign align;
    bool rolls;
  } cases[] = {{alNone, true},  {alTop, true},    {alBottom, true},
               {alLeft, false}, {alRight, false}, {alClient, false}};
  for (const Case& c : cases) {
    PanelWithChildren f;
    f.panel.SetAnimate(false);
    f.panel.SetAlign(c.align);
    f.panel.show();
    ClickAt(&f.panel, 100, 10);
    EXPECT_EQ(f.panel.RollMode(), c.rolls ? rmRoll : rmUnroll) << c.align;
    EXPECT_EQ(f.panel.height(), c.rolls ? 31 : 120) << c.align;
  }
  PanelWithChildren f;
  f.panel.SetAnimate(false);
  f.panel.show();
  // Strictly inside the caption only: m < x < width - m - 1 and m < y < m + c.
  for (QPoint p :
       {QPoint(2, 10), QPoint(197, 10), QPoint(100, 2), QPoint(100, 27), QPoint(100, 60)}) {
    ClickAt(&f.panel, p.x(), p.y());
    EXPECT_EQ(f.panel.RollMode(), rmUnroll) << p.x() << "," << p.y();
  }
  QTest::mouseClick(&f.panel, Qt::RightButton, {}, QPoint(100, 10));
  EXPECT_EQ(f.panel.RollMode(), rmUnroll);
  ClickAt(&f.panel, 3, 3);
  EXPECT_EQ(f.panel.RollMode(), rmRoll);
  ClickAt(&f.panel, 196, 26);
  EXPECT_EQ(f.panel.RollMode(), rmUnroll);
  EXPECT_EQ(f.panel.height(), 120);
}

void Move(QWidget* w, int x, int y, int screenY, bool leftDown) {
  QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(500 + x, screenY), Qt::NoButton,
                leftDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(QSPanel, ResizeGripDragsTheBottomEdgeButNotBelowTheMinimum) {
  PanelWithChildren f;
  f.panel.SetAnimate(false);
  f.panel.SetAllowResize(true);
  // Grip band: height - m - 4 <= y < height - m, that is 114..117.
  Move(&f.panel, 100, 113, 613, true);  // above the band: no drag
  EXPECT_FALSE(f.panel.Resizing());
  EXPECT_EQ(f.panel.cursor().shape(), Qt::ArrowCursor);
  Move(&f.panel, 100, 115, 615, false);
  EXPECT_EQ(f.panel.cursor().shape(), Qt::SizeVerCursor);
  Move(&f.panel, 100, 115, 615, true);  // drag starts: offset = 615 - 120
  EXPECT_TRUE(f.panel.Resizing());
  EXPECT_EQ(f.panel.height(), 120);
  Move(&f.panel, 100, 150, 650, true);
  EXPECT_EQ(f.panel.height(), 155);
  Move(&f.panel, 100, 0, 300, true);  // far up: the minimum 2m + c + 12
  EXPECT_EQ(f.panel.height(), 41);
  Move(&f.panel, 100, 0, 300, false);  // button up: the drag ends
  EXPECT_FALSE(f.panel.Resizing());
  Move(&f.panel, 100, 0, 800, false);
  EXPECT_EQ(f.panel.height(), 41);

  // The chosen height is the one an unroll comes back to.
  f.panel.SetRollMode(rmRoll);
  f.panel.SetRollMode(rmUnroll);
  EXPECT_EQ(f.panel.height(), 41);
}

TEST(QSPanel, NoResizeWhenNotAllowedOrRolledUp) {
  PanelWithChildren f;
  f.panel.SetAnimate(false);
  Move(&f.panel, 100, 115, 615, true);
  Move(&f.panel, 100, 150, 650, true);
  EXPECT_EQ(f.panel.height(), 120);
  f.panel.SetAllowResize(true);
  f.panel.SetRollMode(rmRoll);
  Move(&f.panel, 100, 27, 527, true);
  Move(&f.panel, 100, 80, 580, true);
  EXPECT_EQ(f.panel.height(), 31);
  EXPECT_FALSE(f.panel.Resizing());
}

TEST(VyrGraphTools, PercentShadeBrighten) {
  using namespace VyrGraphTools;
  EXPECT_EQ(percent(10, 10, 20), 0);
  EXPECT_EQ(percent(10, 15, 20), 50);
  EXPECT_EQ(percent(0, 1, 3), 33);
  EXPECT_EQ(percent(0, 2, 3), 67);
  EXPECT_EQ(percent(5, 5, 5), 0);  // a band one pixel wide
  EXPECT_EQ(Brighten(0x000000, 40), 0x666666);
  EXPECT_EQ(Brighten(0x0000FF, 40), 0x6666FF);
  EXPECT_EQ(Shade(0x000000, 0x0000FF, 50), 0x000080);  // 127.5 rounds up
  EXPECT_EQ(Shade(0x102030, 0x102030, 77), 0x102030);
  EXPECT_EQ(Shade(0xFF0000, 0x00FF00, 0), 0xFF0000);
  EXPECT_EQ(Shade(0xFF0000, 0x00FF00, 100), 0x00FF00);
  // System colours are resolved first.
  EXPECT_EQ(ColorToRGB(clBtnFace), ColorToRGB(clBtnFace) & 0xFFFFFF);
  EXPECT_GE(ColorToRGB(clBtnFace), 0);
}

TEST(QSPanelPaint, SolidCaptionBodyArrowAndText) {
  TQSPanel p;
  p.resize(200, 120);
  p.SetHeight(120);
  p.SetCaptionColorFrom(0x800000);  // dark blue caption
  p.SetPanelColorFrom(0x00C0FF);
  p.SetArrowColor(0x0000FF);
  TQSFont font = p.Font();
  font.Color = clWhite;
  p.SetFont(font);
  p.SetCaption("Mosa\xEFques");
  QImage img = p.grab().toImage();
  img.save("/tmp/qs_panel_unrolled.png");
  EXPECT_EQ(img.pixelColor(180, 14), Rgb(0x800000));  // caption, right of the text
  EXPECT_EQ(img.pixelColor(100, 80), Rgb(0x00C0FF));  // body
  EXPECT_EQ(img.pixelColor(100, 27), Rgb(7630182));   // line under the caption (top + c)
  EXPECT_EQ(img.pixelColor(0, 60), Rgb(11116180));    // the margin shows the panel colour
  EXPECT_EQ(img.pixelColor(16, 16), Rgb(0x0000FF));   // arrow pointing down
  EXPECT_EQ(img.pixelColor(11, 10), Rgb(0x800000));   // not the rolled-up arrow
  bool text = false;
  for (int x = 32; x < 150 && !text; ++x) {
    for (int y = 4; y < 26 && !text; ++y) text = img.pixelColor(x, y).lightness() > 200;
  }
  EXPECT_TRUE(text);

  p.SetAnimate(false);
  p.SetRollMode(rmRoll);
  img = p.grab().toImage();
  img.save("/tmp/qs_panel_rolled.png");
  EXPECT_EQ(img.height(), 31);
  EXPECT_EQ(img.pixelColor(11, 10), Rgb(0x0000FF));  // arrow pointing right
  EXPECT_EQ(img.pixelColor(20, 18), Rgb(0x800000));
}

TEST(QSPanelPaint, Gradients) {
  TQSPanel p;
  p.resize(200, 120);
  p.SetHeight(120);
  p.SetCaptionGradientMode(gmUser);
  p.SetCaptionColorFrom(0x0000FF);  // red
  p.SetCaptionColorTo(0xFF0000);    // blue
  p.SetPanelGradientMode(gmAuto);
  p.SetPanelColorFrom(0x000000);
  p.SetPanelGradientType(gtHorizontal);
  QImage img = p.grab().toImage();
  img.save("/tmp/qs_panel_gradient.png");
  // Caption from x = 3 (red) towards x = 196 (blue), colour changing from left to right.
  EXPECT_EQ(img.pixelColor(3, 20), Rgb(0x0000FF));
  EXPECT_EQ(img.pixelColor(195, 20), QColor(3, 0, 252));  // 99 % of the way
  EXPECT_EQ(img.pixelColor(196, 20), Rgb(7630182));       // the body outline drawn over it
  EXPECT_EQ(img.pixelColor(3, 5), img.pixelColor(3, 22));
  // Body from y = top + c + 2 = 29 (black) to bottom - 1 = 116 (grey 102), top to bottom.
  EXPECT_EQ(img.pixelColor(100, 29), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(100, 116), QColor(102, 102, 102));
  EXPECT_EQ(img.pixelColor(10, 116), img.pixelColor(190, 116));

  p.SetCaptionGradientMode(gmAuto);
  p.SetCaptionGradientType(gtHorizontal);
  img = p.grab().toImage();
  EXPECT_EQ(img.pixelColor(100, 3), Rgb(0x0000FF));
  EXPECT_EQ(img.pixelColor(100, 27), Rgb(0x6666FF));  // red brightened by 40 %
}

}  // namespace
