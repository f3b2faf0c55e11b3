/*
 * Paints a panel with a caption bar and an arrow, and changes its height on a caption click or a
 * drag of the bottom band. Mouse events end in SetRollMode or SetHeight. A roll either sets the
 * height at once or hands it to the animator, whose timer feeds heights back through SetHeight
 * until the target is set and the panel is notified. The roll state changes before the animation
 * starts, so painting and the end notification already see the new one. Gradients are laid down as
 * one-pixel lines in colours mixed per channel.
 */
#include "viewer/core/qs_panel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "platform/text/cp1252.h"

namespace VyrGraphTools {

namespace {

// Red is the lowest byte, then green, then blue: 33023 (0x0080FF) reads as red 255, green 128,
// blue 0.
int Red(TColor c) {
  return c & 0xFF;
}
int Green(TColor c) {
  return (c >> 8) & 0xFF;
}
int Blue(TColor c) {
  return (c >> 16) & 0xFF;
}
TColor Rgb(int r, int g, int b) {
  return r | (g << 8) | (b << 16);
}

// std::lround takes halves away from zero, so 127.5 becomes 128; a plain cast would give 127.
int Round(double value) {
  return static_cast<int>(std::lround(value));
}

// Reads the bytes as they stand, so it expects a colour already resolved, such as a result of
// Shade.
QColor Q(TColor c) {
  return QColor(Red(c), Green(c), Blue(c));
}

}  // namespace

// A system colour does not hold channel bytes, so it goes through ColorToQColor before Shade and
// Brighten take it apart.
TColor ColorToRGB(TColor colour) {
  const QColor q = ColorToQColor(colour);
  return Rgb(q.red(), q.green(), q.blue());
}

void line(QPainter& canvas, int x1, int y1, int x2, int y2) {
  const QColor colour = canvas.pen().color();
  if (x1 == x2 || y1 == y2) {
    // Straight lines as filled one-pixel bands: both ends are then surely included.
    canvas.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                          QPoint(std::max(x1, x2), std::max(y1, y2))),
                    colour);
    return;
  }
  // The extra one-pixel fill makes the end point certain on a slanted line, whatever drawLine does
  // with it.
  canvas.drawLine(x1, y1, x2, y2);
  canvas.fillRect(QRect(x2, y2, 1, 1), colour);
}

int percent(int low, int value, int high) {
  // An empty range would divide by zero below. Values outside the range are not clamped: 75 in
  // 0..50 gives 150.
  if (high == low) return 0;
  return Round(static_cast<double>(value - low) * 100.0 / static_cast<double>(high - low));
}

TColor Shade(TColor colour1, TColor colour2, int percent) {
  const TColor a = ColorToRGB(colour1);
  const TColor b = ColorToRGB(colour2);
  // Dividing by 100.0 keeps the fraction for Round: from 0 to 255 at 50 percent gives 127.5, so
  // 128.
  auto channel = [percent](int c1, int c2) { return Round(c1 + (c2 - c1) * percent / 100.0); };
  return Rgb(channel(Red(a), Red(b)), channel(Green(a), Green(b)), channel(Blue(a), Blue(b)));
}

TColor Brighten(TColor colour, int percent) {
  const TColor a = ColorToRGB(colour);
  // Moves each channel toward 255 by the given share: 100 at 40 percent gives 100 + 62 = 162, and
  // 255 stays 255.
  auto channel = [percent](int c) { return Round(c + (255 - c) * percent / 100.0); };
  return Rgb(channel(Red(a)), channel(Green(a)), channel(Blue(a)));
}

void VGradient(QPainter& canvas, TColor from, TColor to, int left, int top, int right, int bottom) {
  // The pen carries the colour to line(), so the caller's pen is saved here and put back at the
  // end. Both edges are painted: from left 1 to right 5, x = 3 gets the 50 percent mix. With right
  // below left nothing is drawn.
  const QPen saved = canvas.pen();
  for (int x = left; x <= right; ++x) {
    canvas.setPen(Q(Shade(from, to, percent(left, x, right))));
    line(canvas, x, top, x, bottom);
  }
  canvas.setPen(saved);
}

void VGradient(QPainter& canvas, TColor from, TColor to, const QRect& rect) {
  VGradient(canvas, from, to, rect.left(), rect.top(), rect.right(), rect.bottom());
}

void VGradient(QPainter& canvas, TColor from, TColor to, const QPoint& topLeft,
               const QPoint& bottomRight) {
  VGradient(canvas, from, to, topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
}

void HGradient(QPainter& canvas, TColor from, TColor to, int left, int top, int right, int bottom) {
  // Same scheme by rows. A band one row high takes the from colour, since percent() returns 0 for
  // it.
  const QPen saved = canvas.pen();
  for (int y = top; y <= bottom; ++y) {
    canvas.setPen(Q(Shade(from, to, percent(top, y, bottom))));
    line(canvas, left, y, right, y);
  }
  canvas.setPen(saved);
}

void HGradient(QPainter& canvas, TColor from, TColor to, const QRect& rect) {
  HGradient(canvas, from, to, rect.left(), rect.top(), rect.right(), rect.bottom());
}

void HGradient(QPainter& canvas, TColor from, TColor to, const QPoint& topLeft,
               const QPoint& bottomRight) {
  HGradient(canvas, from, to, topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
}

}  // namespace VyrGraphTools

// ---------------------------------------------------------------------------------------
// Animator

TVyrAnimator::TVyrAnimator() {
  timer_.setSingleShot(false);
  // The timer is a member, so the connection ends with the animator and the captured pointer does
  // not outlive it.
  QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
}

TVyrAnimator::~TVyrAnimator() {
  timer_.stop();
}

bool TVyrAnimator::animate(int from, int to) {
  if (running_) return false;
  // The run works on this copy, so a change to Options takes effect at the next animate() only. No
  // size is set here: the first one comes with the first timer tick.
  running_options_.assign(Options);
  from_ = from;
  to_ = to;
  current_ = from;
  running_ = true;
  clock_.start();
  timer_.start(period_);
  return true;
}

// Linear motion covers range * p / 100; the accelerated forms use squares. From 31 to 131 at p =
// 50, linear gives 81, accelerated 31 + 25 = 56, and accelerated with Decelerate 31 + (100 - 25) =
// 106.
int TVyrAnimator::ValueAt(const TAnimationOptions& options, int from, int to, int p) {
  const double range = to - from;
  double value = p * range / 100.0;
  if (options.Accelerated) {
    const double k = range / 10000.0;
    value = options.Decelerate ? range - k * (p - 100) * (p - 100) : k * p * p;
  }
  // Truncation goes toward zero, so the value errs on the side of from: from 200 to 31 at p = 50
  // with Decelerate, the change of -126.75 becomes -126 and the value is 74.
  return from + static_cast<int>(std::trunc(value));
}

// The position comes from the clock, not from a count of ticks, so late ticks make larger jumps
// without lengthening the run. A zero or negative Duration finishes at the first tick, before the
// division by it.
void TVyrAnimator::Step() {
  const qint64 elapsed = clock_.elapsed();
  const int duration = running_options_.Duration;
  if (duration <= 0 || elapsed >= duration) {
    Finish();
    return;
  }
  // Elapsed is below duration here, so p is at most 99; reaching the exact target is left to
  // Finish.
  const int p = static_cast<int>(elapsed * 100 / duration);
  current_ = ValueAt(running_options_, from_, to_, p);
  DoSetSize(current_);
}

// running_ is cleared before OnFinish is called, so the handler may start another animation.
void TVyrAnimator::Finish() {
  timer_.stop();
  current_ = to_;
  DoSetSize(current_);
  running_ = false;
  if (OnFinish) OnFinish();
}

void TVyrAnimator::DoSetSize(int value) {
  QWidget* control = running_options_.Control;
  // Without a control the run still keeps its time and notifies at the end.
  if (control == nullptr) return;
  switch (running_options_.AnimatedProperty) {
    case TAnimationOptions::apLeft:
      control->move(value, control->y());
      break;
    case TAnimationOptions::apTop:
      control->move(control->x(), value);
      break;
    case TAnimationOptions::apWidth:
      control->resize(value, control->height());
      break;
    case TAnimationOptions::apHeight:
      // The panel's height is held by setFixedHeight, and Qt bounds resize() by the minimum and
      // maximum sizes, so a plain resize would not move it. SetHeight changes those limits too.
      if (auto* panel = dynamic_cast<TQSPanel*>(control)) {
        panel->SetHeight(value);
      } else {
        control->resize(control->width(), value);
      }
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Panel

TQSPanel::TQSPanel(QWidget* parent) : QWidget(parent) {
  font_.Font.setBold(true);
  animator_.Options.Duration = 100;
  animator_.Options.AnimatedProperty = TAnimationOptions::apHeight;
  animator_.Options.Accelerated = true;
  // The animator drives this panel's own height. As a member it is destroyed before the QWidget
  // base, so its timer cannot reach a widget that is gone.
  animator_.Options.Control = this;
  animator_.OnFinish = [this] { OnFinishAnimation(); };
  setMouseTracking(true);  // the resize cursor follows the pointer without a button down
  AlignControls();
}

TQSPanel::~TQSPanel() = default;

// update() only queues a repaint, so several setters in a row normally cost one paint.
void TQSPanel::Changed() {
  update();
}

void TQSPanel::SetMargin(int value) {
  margin_ = value;
  // Margin and caption height enter into the top contents margin, so these two setters must move
  // the children's area as well as repaint.
  AlignControls();
  Changed();
}
void TQSPanel::SetMarginColor(TColor value) {
  marginColor_ = value;
  Changed();
}
void TQSPanel::SetCaptionHeight(int value) {
  captionHeight_ = value;
  AlignControls();
  Changed();
}
void TQSPanel::SetBorderColor(TColor value) {
  borderColor_ = value;
  Changed();
}
void TQSPanel::SetAllowResize(bool value) {
  allowResize_ = value;
  Changed();
}
void TQSPanel::SetAnimate(bool value) {
  animate_ = value;
  Changed();
}
void TQSPanel::SetHideChildren(bool value) {
  hideChildren_ = value;
  Changed();
}
void TQSPanel::SetCaptionGradientMode(TGradientMode value) {
  captionGradientMode_ = value;
  Changed();
}
void TQSPanel::SetCaptionColorFrom(TColor value) {
  captionColorFrom_ = value;
  Changed();
}
void TQSPanel::SetCaptionColorTo(TColor value) {
  captionColorTo_ = value;
  Changed();
}
void TQSPanel::SetCaptionGradientType(TGradientType value) {
  captionGradientType_ = value;
  Changed();
}
void TQSPanel::SetPanelGradientMode(TGradientMode value) {
  panelGradientMode_ = value;
  Changed();
}
void TQSPanel::SetPanelColorFrom(TColor value) {
  panelColorFrom_ = value;
  Changed();
}
void TQSPanel::SetPanelColorTo(TColor value) {
  panelColorTo_ = value;
  Changed();
}
void TQSPanel::SetPanelGradientType(TGradientType value) {
  panelGradientType_ = value;
  Changed();
}
void TQSPanel::SetArrowColor(TColor value) {
  arrowColor_ = value;
  Changed();
}
void TQSPanel::SetColor(TColor value) {
  color_ = value;
  Changed();
}
void TQSPanel::SetCaption(const std::string& cp1252) {
  caption_ = cp1252;
  Changed();
}
void TQSPanel::SetFont(const TQSFont& value) {
  font_ = value;
  Changed();
}

// Animation steps, direct rolls and drags all set the height here. A negative value becomes 0.
void TQSPanel::SetHeight(int value) {
  if (value < 0) value = 0;
  setFixedHeight(value);
  Changed();
}

// Must stay in step with the margins set in AlignControls. A 200 x 150 panel with margin 2 and
// caption 25 gives left 4, top 31, right 195, bottom 145, as QRect's right and bottom are
// inclusive.
QRect TQSPanel::ChildArea() const {
  QRect r = rect();
  r.setLeft(r.left() + 4);
  r.setRight(r.right() - 4);
  r.setBottom(r.bottom() - 4);
  r.setTop(r.top() + 4 + margin_ + captionHeight_);
  return r;
}

void TQSPanel::AlignControls() {
  setContentsMargins(4, 4 + margin_ + captionHeight_, 4, 4);
}

// Direct children are enough: Qt takes deeper widgets off the screen and back with their parent.
void TQSPanel::HideComponents() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->hide();
}

void TQSPanel::ShowComponents() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
}

// Called at the end of both directions; the test on rollMode_ keeps the children hidden after a
// roll-up.
void TQSPanel::OnFinishAnimation() {
  if (hideChildren_ && rollMode_ == rmUnroll) ShowComponents();
}

// A request for the current state, or one made while an animation runs, is dropped and not queued.
// Rolling up does not record the current height: unrolling goes to unrollHeight_, which comes from
// SetUnrollHeight or a drag and is 0 until then. When animated, the children reappear through
// OnFinishAnimation, so rollMode_ has to be set before the animation starts.
void TQSPanel::SetRollMode(TRollMode mode) {
  if (mode != rmRoll) mode = rmUnroll;
  if (mode == rollMode_) return;
  if (!animator_.CanAnimate()) return;
  if (mode == rmUnroll) {
    rollMode_ = rmUnroll;
    if (animate_) {
      animator_.Options.Decelerate = true;
      animator_.animate(height(), unrollHeight_);
    } else {
      SetHeight(unrollHeight_);
      if (hideChildren_) ShowComponents();
    }
  } else {
    // Children disappear before the height shrinks, and on the way back they appear only once the
    // full height is set.
    if (hideChildren_) HideComponents();
    rollMode_ = rmRoll;
    if (animate_) {
      animator_.Options.Decelerate = true;
      animator_.animate(height(), RolledHeight());
    } else {
      SetHeight(RolledHeight());
    }
  }
  Changed();
}

void TQSPanel::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  PaintPanel(canvas);
}

namespace {

QColor Q(TColor c) {
  return ColorToQColor(c);
}

// The platform's round rectangle (left, top, right, bottom), right and bottom exclusive,
// corners of 5 x 5, outlined with the painter's pen and filled with its brush.
void RoundRect(QPainter& canvas, int left, int top, int right, int bottom) {
  // A one-pixel outline covers one more column and row than its rectangle, hence the - 1 below.
  // From left 2 to right 197, both the fill and the outline end on column 196.
  if (canvas.pen().style() == Qt::NoPen) {
    canvas.drawRoundedRect(QRectF(left, top, right - left, bottom - top), 2.5, 2.5);
  } else {
    canvas.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), 2.5, 2.5);
  }
}

void Gradient(QPainter& canvas, TGradientType type, TColor from, TColor to, int left, int top,
              int right, int bottom) {
  if (type == gtVertical) {
    VyrGraphTools::VGradient(canvas, from, to, left, top, right, bottom);
  } else {
    VyrGraphTools::HGradient(canvas, from, to, left, top, right, bottom);
  }
}

}  // namespace

void TQSPanel::PaintPanel(QPainter& canvas) {
  const int m = margin_;
  const int c = captionHeight_;
  const int left = m;
  const int top = m;
  // Right and bottom are pixel positions inside the margin: a 200 x 150 panel with margin 2 gives
  // 197 and 147.
  const int right = width() - 1 - m;
  const int bottom = height() - 1 - m;

  canvas.fillRect(rect(), Q(color_));  // what the platform's erase leaves around the shapes

  // Caption outline, then its fill.
  canvas.setBrush(Qt::NoBrush);
  canvas.setPen(QPen(Q(borderColor_), 1));
  RoundRect(canvas, left, top, right, top + c + 1);
  switch (captionGradientMode_) {
    case gmNone:
      canvas.setPen(Qt::NoPen);
      canvas.setBrush(Q(captionColorFrom_));
      RoundRect(canvas, left + 1, top + 1, right - 1, top + c + 1);
      break;
    case gmUser:
      Gradient(canvas, captionGradientType_, captionColorFrom_, captionColorTo_, left + 1, top + 1,
               right - 1, top + c);
      break;
    case gmAuto:
      Gradient(canvas, captionGradientType_, captionColorFrom_,
               VyrGraphTools::Brighten(captionColorFrom_, 40), left + 1, top + 1, right - 1,
               top + c);
      break;
  }

  // Caption text.
  canvas.setFont(font_.Font);
  canvas.setPen(Q(font_.Color));
  canvas.setBrush(Qt::NoBrush);
  const QFontMetrics metrics(font_.Font);
  const int h = metrics.ascent() + metrics.descent();  // height of "Wy": the cell height
  // Starts the text to the right of the arrow: with margin 2 and caption 25 it begins at 32, while
  // the open arrow ends at 22.
  const int x = c + 5 + left;
  const int y = top + 1 + (c - h) / 2;
  // drawText wants the baseline, so the ascent is added to the top of the centred cell. Margin 2,
  // caption 25 and a cell of 15 put that top at 2 + 1 + 5 = 8.
  canvas.drawText(QPoint(x, y + metrics.ascent()), plat::text::ToQString(caption_));

  // Body, when the panel is taller than its rolled-up caption.
  if (2 * m + c + 2 < height()) {
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(Q(borderColor_), 1));
    RoundRect(canvas, left, top, right, bottom);
    switch (panelGradientMode_) {
      case gmNone:
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(Q(panelColorFrom_));
        // The fill starts three rows above the separator and covers its row, so the separator must
        // be drawn afterwards.
        RoundRect(canvas, left + 1, top + c - 3, right, bottom);
        canvas.setPen(QPen(Q(borderColor_), 1));
        VyrGraphTools::line(canvas, left + 1, top + c, right - 1, top + c);
        break;
      case gmUser:
        Gradient(canvas, panelGradientType_, panelColorFrom_, panelColorTo_, left + 1, top + c + 2,
                 right - 1, bottom - 1);
        break;
      case gmAuto:
        Gradient(canvas, panelGradientType_, panelColorFrom_,
                 VyrGraphTools::Brighten(panelColorFrom_, 40), left + 1, top + c + 2, right - 1,
                 bottom - 1);
        break;
    }
  }

  // Comes last, since the caption fill would cover the arrow.
  DrawFleche(canvas);
}

void TQSPanel::DrawFleche(QPainter& canvas) {
  const int c = captionHeight_;
  // The even size lets s / 2 put the tip exactly in the middle. A caption of 25 gives s = 12 and o
  // = 6 + 2 = 8; a caption of 27 also gives s = 12.
  const int s = (c / 2) & ~1;  // half the caption, rounded down to an even number
  const int o = (c - s) / 2 + 2;
  QPolygon triangle;
  // Rolled up, the arrow points right: (10, 8), (10, 20), (16, 14) for a caption of 25. Open, it
  // points down: (10, 14), (22, 14), (16, 20).
  if (rollMode_ == rmRoll) {
    triangle << QPoint(10, o) << QPoint(10, o + s) << QPoint(10 + s / 2, o + s / 2);
  } else {
    triangle << QPoint(10, o + s / 2) << QPoint(10 + s, o + s / 2) << QPoint(10 + s / 2, o + s);
  }
  canvas.setPen(QPen(Q(arrowColor_), 1));
  canvas.setBrush(Q(arrowColor_));
  canvas.drawPolygon(triangle);
}

void TQSPanel::mousePressEvent(QMouseEvent* event) {
  // Left button pressed: the default handling only.
  QWidget::mousePressEvent(event);
}

void TQSPanel::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // On a release, buttons() no longer holds the button that went up. The drag below therefore ends
  // with the left button and survives the release of another one.
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    MyOnLMouseButtonUp(p.x(), p.y());
  }
  // The drag ends with the button.
  if (!(event->buttons() & Qt::LeftButton)) resizing_ = false;
}

void TQSPanel::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint p = event->position().toPoint();
  // A move event has no button of its own, so the held state is read from buttons().
  MyOnMouseMove(p.x(), p.y(), static_cast<int>(event->globalPosition().y()),
                (event->buttons() & Qt::LeftButton) != 0);
}

void TQSPanel::MyOnLMouseButtonUp(int x, int y) {
  const int m = margin_;
  // The limits are exclusive: margin 2 and caption 25 accept y from 3 to 26.
  const bool inCaption = m < x && x < width() - m - 1 && m < y && y < m + captionHeight_;
  if (!inCaption) return;
  if (align_ != alNone && align_ != alTop && align_ != alBottom) return;
  SetRollMode(rollMode_ == rmUnroll ? rmRoll : rmUnroll);
}

void TQSPanel::MyOnMouseMove(int x, int y, int screenY, bool leftDown) {
  if (rollMode_ != rmUnroll || !allowResize_) return;
  const int m = margin_;
  // The grip is four rows high, just inside the margin: height 150 and margin 2 give y from 144 to
  // 147.
  const bool inBand = height() - m - 4 <= y && y < height() - m;
  if (m < x && x < width() - m - 1 && inBand) {
    setCursor(Qt::SizeVerCursor);
  } else {
    unsetCursor();
  }
  // Ends a drag once the button is seen up, even if its release event did not come to this panel.
  if (!leftDown) resizing_ = false;
  if (inBand && leftDown && !resizing_) {
    resizing_ = true;
    // The offset is fixed when the drag starts. Height 200 with the pointer at screen row 650
    // gives 450, so moving to 680 sets 230. This assumes the panel's top stays in place on the
    // screen.
    resizeOffset_ = screenY - height();
  }
  if (resizing_) {
    int h = screenY - resizeOffset_;
    // With margin 2 and caption 25 the limit is 41, ten more than the rolled height of 31.
    if (h < MinimumResizeHeight()) h = MinimumResizeHeight();
    SetHeight(h);
    // The height the user chose is the one the next unroll comes back to.
    unrollHeight_ = h;
  }
}
