#include "suite/controls/qs_bouton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Channel value of a grey 0x00GGGGGG pixel, or -1 when the pixel is not grey.
int Grey(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return c.red() == c.green() && c.green() == c.blue() ? c.red() : -1;
}

void SendEnter(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(w, &e);
}

void SendLeave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// A form holding a panel holding the button, shown offscreen.
class BoutonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->resize(200, 100);
    panel = new QFrame(form.get());
    panel->setGeometry(0, 0, 200, 100);
    button = new TQSBouton(panel);
    button->setGeometry(10, 10, 80, 25);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  QImage Grab() { return button->grab().toImage(); }

  std::unique_ptr<QWidget> form;
  QFrame* panel = nullptr;
  TQSBouton* button = nullptr;
};

TEST(BoutonConstruction, HoldsThePlatformDefaults) {
  TQSBouton b;
  EXPECT_EQ(b.width(), 65);
  EXPECT_EQ(b.height(), 65);
  EXPECT_EQ(b.ColorFrom(), 0x808080);
  EXPECT_EQ(b.ColorTo(), 0xC0C0C0);
  EXPECT_EQ(b.DisabledColorFrom(), 0x7F7F7F);
  EXPECT_EQ(b.DisabledColorTo(), 0xFFFFFF);
  EXPECT_EQ(b.OverColorFrom(), 0x808080);
  EXPECT_EQ(b.OverColorTo(), 0xC0C0C0);
  EXPECT_EQ(b.CurrentColorFrom(), 0x808080);
  EXPECT_EQ(b.CurrentColorTo(), 0xC0C0C0);
  EXPECT_EQ(b.ShadowColor(), 0xC0C0C0);
  EXPECT_EQ(b.TextShadowColor(), 0xFFFFFF);
  EXPECT_EQ(b.BorderColor(), 0x666666);
  EXPECT_EQ(b.TextShadowStyle(), bsLowered);
  EXPECT_FALSE(b.TextShadow());
  EXPECT_EQ(b.DisabledFont().Color, 0xC0C0C0);
  EXPECT_EQ(b.Font().Font, QApplication::font());
  EXPECT_EQ(b.CurrentFont(), b.Font());
  EXPECT_TRUE(b.Caption().empty());
  EXPECT_TRUE(b.Image().isNull());
  EXPECT_EQ(b.ImageTop(), 0);
  EXPECT_EQ(b.ImageLeft(), 0);
  EXPECT_EQ(b.About(), "version 1.2 By QSB");
  EXPECT_TRUE(b.Enabled());
  EXPECT_EQ(b.PressDepth(), 0);
  EXPECT_FALSE(b.OnClick);
}

TEST(ColorToQColor, DecodesRgbAndSystemColours) {
  EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(ColorToQColor(0x00FF00), QColor(0, 255, 0));
  EXPECT_EQ(ColorToQColor(0x123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(ColorToQColor(12632256), QColor(192, 192, 192));
  const QPalette pal = QGuiApplication::palette();
  struct Case {
    TColor value;
    QPalette::ColorRole role;
  } cases[] = {{-16777201, QPalette::Button},     {-16777200, QPalette::Dark},
               {-16777211, QPalette::Base},       {-16777208, QPalette::WindowText},
               {-16777203, QPalette::Highlight},  {-16777202, QPalette::HighlightedText},
               {-16777198, QPalette::ButtonText}, {-16777196, QPalette::Light}};
  for (const Case& c : cases) {
    QColor expected = pal.color(QPalette::Active, c.role);
    expected.setAlpha(255);
    EXPECT_EQ(ColorToQColor(c.value), expected) << c.value;
  }
  EXPECT_EQ(ColorToQColor(static_cast<TColor>(0xFF0000FF)), QColor(0, 0, 0));  // unknown number

  // Back from Qt: red + 256 * green + 65536 * blue, the look file's numbers.
  EXPECT_EQ(ColorFromQColor(QColor(0x56, 0x34, 0x12)), 0x123456);
  EXPECT_EQ(ColorFromQColor(QColor(252, 199, 37)), 2476028);
  EXPECT_EQ(ColorFromQColor(QColor(255, 255, 255, 0)), 16777215);  // alpha dropped
  for (TColor v : {0, 255, 8421504, 12632256, 2396927, 12582911, 4019795})
    EXPECT_EQ(ColorFromQColor(ColorToQColor(v)), v) << v;
}

// The geometry of one paint, worked out without a screen.
std::vector<TEdges> Rects(const std::vector<TQSBoutonStrip>& strips) {
  std::vector<TEdges> r;
  for (const auto& s : strips) r.push_back(s.Rect);
  return r;
}

std::vector<int> Greys(const std::vector<TQSBoutonStrip>& strips) {
  std::vector<int> g;
  for (const auto& s : strips) g.push_back(s.Colour.red() == s.Colour.blue() ? s.Colour.red() : -1);
  return g;
}

const QColor kGris(0x80, 0x80, 0x80);
const QColor kArgent(0xC0, 0xC0, 0xC0);

TEST(BoutonGeometry, EightyByTwentyFiveAtRest) {
  const TQSBoutonGeometry g = QSBoutonGeometry(80, 25, 0, kGris, kArgent);
  EXPECT_EQ(g.N, 7);
  EXPECT_EQ(g.M, 8);
  EXPECT_EQ(g.K, 4);
  EXPECT_EQ(g.Outline, (TEdges{2, 2, 78, 24}));
  // Upper strips i = 0..7 on rows 1..9, two rows each.
  EXPECT_EQ(Rects(g.Upper), (std::vector<TEdges>{{2, 1, 74, 3},
                                                 {2, 2, 76, 4},
                                                 {2, 3, 76, 5},
                                                 {1, 4, 77, 6},
                                                 {1, 5, 77, 7},
                                                 {1, 6, 77, 8},
                                                 {1, 7, 77, 9},
                                                 {1, 8, 77, 10}}));
  EXPECT_EQ(Greys(g.Upper), (std::vector<int>{128, 137, 146, 155, 164, 173, 182, 192}));
  // Lower strips i = 0..5 from rows 9-11 to rows 19-21; the last one (i > k) with L = 2 and
  // R = 74.
  EXPECT_EQ(Rects(g.Lower), (std::vector<TEdges>{{1, 9, 76, 12},
                                                 {1, 11, 76, 14},
                                                 {1, 13, 76, 16},
                                                 {1, 15, 76, 18},
                                                 {1, 17, 76, 20},
                                                 {2, 19, 74, 22}}));
  EXPECT_EQ(Greys(g.Lower), (std::vector<int>{192, 184, 176, 168, 160, 152}));
  EXPECT_EQ(g.Closing.Rect, (TEdges{2, 18, 75, 22}));
  EXPECT_EQ(g.Closing.Colour, QColor(152, 152, 152));
  EXPECT_EQ(g.Border, (TEdges{0, 0, 77, 23}));
  EXPECT_EQ(g.ContentShift, 0);
}

TEST(BoutonGeometry, EightyByTwentyFivePressed) {
  const TQSBoutonGeometry g = QSBoutonGeometry(80, 25, 3, kGris, kArgent);
  EXPECT_EQ(g.N, 4);
  EXPECT_EQ(g.M, 5);
  EXPECT_EQ(g.K, 4);
  ASSERT_EQ(g.Upper.size(), 5u);
  EXPECT_EQ(g.Upper.back().Rect, (TEdges{1, 5, 77, 7}));
  EXPECT_EQ(Greys(g.Upper), (std::vector<int>{128, 144, 160, 176, 192}));
  // Lower strips i = 0..5, all with L = 1 and R = 76, two rows apart from row 6.
  ASSERT_EQ(g.Lower.size(), 6u);
  for (std::size_t i = 0; i < g.Lower.size(); ++i) {
    const int top = 6 + 2 * static_cast<int>(i);
    EXPECT_EQ(g.Lower[i].Rect, (TEdges{1, top, 76, top + 3})) << i;
  }
  EXPECT_EQ(Greys(g.Lower), (std::vector<int>{192, 180, 167, 154, 141, 128}));
  EXPECT_EQ(g.Closing.Rect, (TEdges{1, 18, 75, 22}));
  EXPECT_EQ(g.Closing.Colour, QColor(128, 128, 128));
  EXPECT_EQ(g.ContentShift, 0);  // 3 div 4: the picture and caption keep their place
}

TEST(BoutonGeometry, ChannelsBlendSeparatelyAndTinyHeightsNeedNoDivision) {
  // Red falls, green rises, blue stays: each channel on its own.
  const TQSBoutonGeometry g = QSBoutonGeometry(80, 25, 0, QColor(200, 10, 50), QColor(4, 250, 50));
  EXPECT_EQ(g.Upper[1].Colour, QColor(200 + (1 * (4 - 200)) / 7, 10 + 240 / 7, 50));
  EXPECT_EQ(g.Upper[1].Colour, QColor(172, 44, 50));
  EXPECT_EQ(g.Lower[3].Colour, QColor(4 + (3 * 196) / 8, 250 - (3 * 240) / 8, 50));

  // Same colours: a flat fill.
  for (const auto& s : QSBoutonGeometry(33, 33, 0, kArgent, kArgent).Upper)
    EXPECT_EQ(s.Colour, kArgent);

  struct Case {
    int height;
    int n, m;
  } cases[] = {{10, 0, 1}, {11, 0, 1}, {8, -1, 0}, {9, -1, 0}, {4, -3, -2}};
  for (const Case& c : cases) {
    const TQSBoutonGeometry t = QSBoutonGeometry(80, c.height, 0, kGris, kArgent);
    EXPECT_EQ(t.N, c.n) << c.height;
    EXPECT_EQ(t.M, c.m) << c.height;
    EXPECT_EQ(t.Upper.size(), static_cast<std::size_t>(std::max(c.n + 1, 0))) << c.height;
    if (c.n == 0) {
      EXPECT_EQ(t.Upper[0].Colour, kGris);  // one strip of the start colour
    }
    ASSERT_FALSE(t.Lower.empty()) << c.height;
    EXPECT_EQ(t.Lower[0].Colour, kArgent) << c.height;
    if (c.m == 0) {
      for (const auto& s : t.Lower) EXPECT_EQ(s.Colour, kArgent) << c.height;
    }
  }
}

TEST(BoutonGeometry, CaptionPlaces) {
  struct Case {
    int tw, th, depth;
    TBevelStyle style;
    QPoint shadow, text;
  } cases[] = {
      // X0 = (80 - 20) div 2 = 30, Y0 = (25 - 14) div 2 = 5.
      {20, 14, 0, bsLowered, {30, 5}, {29, 4}},
      {20, 14, 0, bsRaised, {28, 3}, {29, 4}},
      {20, 14, 3, bsLowered, {30, 5}, {29, 4}},  // p = 0
      {20, 14, 4, bsLowered, {31, 4}, {30, 3}},  // p = 1
      {20, 14, 4, bsRaised, {29, 4}, {30, 3}},
      {90, 30, 0, bsLowered, {-5, -2}, {-6, -3}},  // larger than the button: div truncates
  };
  for (const Case& c : cases) {
    const TQSBoutonCaptionPlaces p = QSBoutonCaptionPlaces(80, 25, c.tw, c.th, c.depth, c.style);
    EXPECT_EQ(p.Shadow, c.shadow) << c.tw << " " << c.depth << " " << c.style;
    EXPECT_EQ(p.Text, c.text) << c.tw << " " << c.depth << " " << c.style;
  }
}

TEST_F(BoutonTest, EverySetterRepaintsAtOnce) {
  const std::vector<std::pair<const char*, std::function<void()>>> setters = {
      {"ColorFrom", [&] { button->SetColorFrom(1); }},
      {"ColorTo", [&] { button->SetColorTo(2); }},
      {"OverColorFrom", [&] { button->SetColorOverFrom(3); }},
      {"OverColorTo", [&] { button->SetColorOverTo(4); }},
      {"DisabledColorFrom", [&] { button->SetDisabledColorFrom(5); }},
      {"DisabledColorTo", [&] { button->SetDisabledColorTo(6); }},
      {"ShadowColor", [&] { button->SetShadowColor(7); }},
      {"TextShadowColor", [&] { button->SetTextShadowColor(8); }},
      {"BorderColor", [&] { button->SetBorderColor(9); }},
      {"Font", [&] { button->SetFontColor(10); }},
      {"OverFont", [&] { button->SetOverFontColor(11); }},
      {"DisabledFont", [&] { button->SetDisabledFontColor(12); }},
      {"Caption", [&] { button->SetCaption("OK"); }},
      {"TextShadow", [&] { button->SetShadow(true); }},
      {"TextShadowStyle", [&] { button->SetTextShadowStyle(bsRaised); }},
      {"Image", [&] { button->SetImage(QImage(4, 4, QImage::Format_RGB32)); }},
      {"ImageTop", [&] { button->SetImageTop(1); }},
      {"ImageLeft", [&] { button->SetImageLeft(1); }},
      {"Enabled", [&] { button->SetEnabled(false); }},
  };
  PaintCounter counter(button);
  for (const auto& [name, set] : setters) {
    const int before = counter.count;
    set();  // no event processing: the paint must be synchronous
    EXPECT_EQ(counter.count, before + 1) << name;
  }
  EXPECT_EQ(button->ColorFrom(), 1);
  EXPECT_EQ(button->ColorTo(), 2);
  EXPECT_EQ(button->OverColorTo(), 4);
  EXPECT_EQ(button->Font().Color, 10);
  EXPECT_EQ(button->OverFont().Color, 11);
  EXPECT_EQ(button->DisabledFont().Color, 12);
}

TEST_F(BoutonTest, GradientSettersDoubleBufferFormAndPanelOthersTheFormOnly) {
  button->SetShadowColor(1);
  EXPECT_TRUE(IsDoubleBuffered(form.get()));
  EXPECT_FALSE(IsDoubleBuffered(panel));
  button->SetColorTo(2);
  EXPECT_TRUE(IsDoubleBuffered(panel));

  // A parent that is no panel is left alone; a button without parent changes nothing.
  QWidget form2;
  QWidget plain(&form2);
  TQSBouton onPlain(&plain);
  onPlain.SetColorFrom(3);
  EXPECT_TRUE(IsDoubleBuffered(&form2));
  EXPECT_FALSE(IsDoubleBuffered(&plain));
  TQSBouton alone;
  alone.SetColorFrom(3);
  EXPECT_FALSE(IsDoubleBuffered(&alone));
}

TEST_F(BoutonTest, PaintsTheGradientStripsOfAn80By25Button) {
  const QImage img = Grab();
  QTemporaryDir dir;
  ASSERT_TRUE(img.save(dir.filePath("bouton.png")));
  // Upper band rows 1..8 (row 9 is covered by the lower band), lower band and closing strip.
  const int expected[] = {128, 137, 146, 155, 164, 173, 182, 192, 192, 192,
                          184, 184, 176, 176, 168, 168, 160, 152, 152, 152};
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(Grey(img, 40, row), expected[row - 1]) << row;
  EXPECT_EQ(Grey(img, 40, 0), 0x66);   // inner border, top edge
  EXPECT_EQ(Grey(img, 76, 12), 0x66);  // inner border, right edge (right = 77 exclusive)
  EXPECT_EQ(Grey(img, 77, 12), 0xC0);  // outer outline in the shadow colour
  EXPECT_EQ(Grey(img, 40, 22), 0x66);  // inner border, bottom edge (bottom = 23 exclusive)
  EXPECT_EQ(Grey(img, 40, 23), 0xC0);  // outer outline below it
}

TEST_F(BoutonTest, PressedButtonShortensTheUpperBandAndReleaseClicks) {
  int clicks = 0;
  std::vector<std::string> order;
  button->OnMouseDown = [&](QWidget* s, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    EXPECT_EQ(s, button);
    EXPECT_EQ(b, Qt::LeftButton);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 12);
    order.push_back("down");
  };
  button->OnClick = [&](QWidget*) {
    ++clicks;
    order.push_back("click");
  };
  button->OnMouseUp = [&](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    order.push_back("up");
  };
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_EQ(button->PressDepth(), 3);
  const QImage img = Grab();
  // n = 4: upper strips 128, 144, 160, 176, 192 on rows 1..5 (row 6 starts the lower band),
  // lower strips 192, 180, 167, 154, 141, 128 from row 6, two rows apart.
  const int expected[] = {128, 144, 160, 176, 192, 192, 192, 180, 180, 167, 167, 154, 154, 141};
  for (int row = 1; row <= 14; ++row) EXPECT_EQ(Grey(img, 40, row), expected[row - 1]) << row;
  EXPECT_EQ(Grey(img, 40, 19), 128);  // closing strip, colour of the last lower strip
  EXPECT_EQ(clicks, 0);

  // Released far outside the button: still a click.
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 80));
  EXPECT_EQ(button->PressDepth(), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"down", "click", "up"}));

  // Any mouse button clicks.
  button->OnMouseDown = nullptr;
  QTest::mouseClick(button, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 2);
}

TEST_F(BoutonTest, DoubleClickFiresOnDblClickBeforeOnMouseDown) {
  std::vector<std::string> order;
  button->OnDblClick = [&](QWidget*) { order.push_back("dbl"); };
  button->OnMouseDown = [&](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    order.push_back("down");
  };
  QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(order.empty());
  const auto dbl = std::find(order.begin(), order.end(), "dbl");
  ASSERT_NE(dbl, order.end());
  EXPECT_EQ(std::count(order.begin(), order.end(), "dbl"), 1);
  ASSERT_NE(dbl + 1, order.end());
  EXPECT_EQ(*(dbl + 1), "down");
}

// Disabled by its own setter or by Qt's (the windows use both): the disabled look, no click
// and no light under the pointer; enabled again by the same setter, the normal look.
TEST_F(BoutonTest, DisabledButtonNeitherClicksNorHovers) {
  const std::vector<std::pair<const char*, std::function<void(bool)>>> setters = {
      {"SetEnabled", [&](bool v) { button->SetEnabled(v); }},
      {"QWidget::setEnabled", [&](bool v) { button->setEnabled(v); }},
  };
  for (const auto& [name, setEnabled] : setters) {
    SCOPED_TRACE(name);
    int clicks = 0;
    button->OnClick = [&](QWidget*) { ++clicks; };
    button->SetColorOverFrom(0x0000FF);
    setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->Enabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);

    const QImage img = Grab();
    EXPECT_EQ(Grey(img, 40, 1), 0x7F);
    EXPECT_EQ(Grey(img, 40, 8), 0xFF);
    EXPECT_EQ(button->CurrentFont().Color, 0xC0C0C0);
    SendEnter(button);
    EXPECT_EQ(button->CurrentColorFrom(), 0x7F7F7F);
    EXPECT_EQ(Grey(Grab(), 40, 1), 0x7F) << "no light under the pointer";
    SendLeave(button);
    EXPECT_EQ(button->CurrentColorFrom(), 0x7F7F7F);

    // Enabling back returns the normal colours and font.
    setEnabled(true);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(button->CurrentColorFrom(), 0x808080);
    EXPECT_EQ(button->CurrentColorTo(), 0xC0C0C0);
    EXPECT_EQ(button->CurrentFont(), button->Font());
    EXPECT_EQ(Grey(Grab(), 40, 1), 0x80);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
  }
}

// A button on a disabled panel keeps its own look (the skin editor shows its samples so): it
// takes no click, but is painted with its normal colours, and with its disabled ones only
// when it is disabled itself.
TEST_F(BoutonTest, ButtonOfADisabledPanelKeepsItsOwnLook) {
  panel->setEnabled(false);
  EXPECT_TRUE(button->Enabled());
  EXPECT_EQ(Grey(Grab(), 40, 1), 0x80);
  button->SetEnabled(false);
  EXPECT_EQ(Grey(Grab(), 40, 1), 0x7F);
  button->setEnabled(true);
  EXPECT_EQ(Grey(Grab(), 40, 1), 0x80);
  panel->setEnabled(true);
  EXPECT_EQ(Grey(Grab(), 40, 1), 0x80);
}

TEST_F(BoutonTest, HoverSwapsColoursAndFontAndNewNormalColourShowsAtOnce) {
  TQSFont over = button->Font();
  over.Color = 0x00FFFF;
  button->SetOverFont(over);
  button->SetColorOverFrom(0x0000FF);  // red
  button->SetColorOverTo(0x0000FF);
  auto counter = std::make_unique<PaintCounter>(button);
  SendEnter(button);
  EXPECT_EQ(counter->count, 1);
  counter.reset();
  EXPECT_EQ(button->CurrentColorFrom(), 0x0000FF);
  EXPECT_EQ(button->CurrentFont().Color, 0x00FFFF);
  EXPECT_EQ(Grab().pixelColor(40, 5), QColor(255, 0, 0));

  // A new normal top colour while over is painted at once.
  button->SetColorFrom(0xFF0000);  // blue
  EXPECT_EQ(Grab().pixelColor(40, 1), QColor(0, 0, 255));
  counter = std::make_unique<PaintCounter>(button);
  SendLeave(button);
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(button->CurrentColorFrom(), 0xFF0000);
  EXPECT_EQ(button->CurrentColorTo(), 0xC0C0C0);
  EXPECT_EQ(button->CurrentFont(), button->Font());
  SendEnter(button);
  EXPECT_EQ(button->CurrentColorFrom(), 0x0000FF);
}

TEST_F(BoutonTest, FlatFillWhenBothColoursAreEqualAndTinyButtons) {
  button->SetColorFrom(0x336699);
  button->SetColorTo(0x336699);
  const QImage img = Grab();
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(img.pixelColor(40, row), QColor(0x99, 0x66, 0x33));

  // H = 10 gives n = 0, H = 8 gives m = 0: one strip of the start colour, no division by 0.
  button->SetColorFrom(0x404040);
  button->SetColorTo(0xA0A0A0);
  button->resize(80, 10);
  EXPECT_EQ(Grey(Grab(), 40, 1), 0x40);
  button->resize(80, 8);
  EXPECT_EQ(Grey(Grab(), 40, 2), 0xA0);
}

TEST_F(BoutonTest, CaptionAndPictureAreDrawn) {
  button->resize(25, 25);
  QImage pic(16, 16, QImage::Format_RGB32);
  pic.fill(QColor(0, 255, 0));       // transparent colour (bottom-left pixel)
  pic.setPixelColor(8, 8, Qt::red);  // one visible pixel
  button->SetImage(pic);
  EXPECT_EQ(button->ImageTop(), 4);
  EXPECT_EQ(button->ImageLeft(), 4);
  QImage img = Grab();
  EXPECT_EQ(img.pixelColor(12, 12), QColor(255, 0, 0));
  EXPECT_NE(img.pixelColor(6, 6), QColor(0, 255, 0));  // gradient shows through

  button->SetImage(QImage());
  button->resize(80, 25);
  button->SetFontColor(0xFF0000);  // blue caption
  button->SetTextShadowColor(0x0000FF);
  button->SetShadow(true);
  button->SetCaption("Acc\xE8s");
  img = Grab();
  QTemporaryDir dir;
  ASSERT_TRUE(img.save(dir.filePath("bouton_caption.png")));
  int blue = 0, red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;  // anti-aliased text
      if (c.red() > 200 && c.blue() < 80 && c.green() < 80) ++red;
    }
  EXPECT_GT(blue, 20);
  EXPECT_GT(red, 0);  // the shadow peeks out behind the caption
}

TEST(BoutonHint, KeepsCodePage1252Text) {
  TQSBouton b;
  b.SetHint(
      "Pr\xE9"
      "c\xE9"
      "dent");
  EXPECT_EQ(b.toolTip(), QString::fromUtf8("Précédent"));
  EXPECT_EQ(b.Hint(),
            "Pr\xE9"
            "c\xE9"
            "dent");
}

}  // namespace

namespace {

// A caption after a small picture at the button's left is drawn beside it, never under it,
// and a caption with room around a picture stays centred.
TEST_F(BoutonTest, CaptionBesideItsPictureIsNeverDrawnUnderIt) {
  QImage croix(16, 16, QImage::Format_RGB32);
  croix.fill(QColor(255, 0, 255));  // the transparent colour (bottom-left pixel)
  for (int i = 3; i < 13; ++i) croix.setPixelColor(i, i, QColor(192, 0, 0));
  button->setGeometry(10, 10, 150, 25);
  button->SetImage(croix);
  button->SetImageLeft(8);
  button->SetCaption("Ne pas enregistrer");
  QApplication::processEvents();
  const QImage img = Grab();
  const auto sombre = [&](int x, int y) {
    return qGray(img.pixel(x, y)) < 60 && qRed(img.pixel(x, y)) < 120;
  };
  int finImage = 0, premierTexte = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 3; y < img.height() - 3; ++y) {
      const QRgb p = img.pixel(x, y);
      if (qRed(p) > 150 && qGreen(p) < 60) finImage = std::max(finImage, x);
      if (sombre(x, y) && premierTexte < 0) premierTexte = x;
    }
  EXPECT_GE(finImage, 8);
  EXPECT_GT(premierTexte, finImage) << "the caption runs under the picture";
}

}  // namespace
