/*
 * Maps a floating-point position to the place of a thumb picture, and mouse drags back to a
 * position. Position, Min and Max are reduced to one fraction, from which static functions derive
 * both the sensitive grip area and the drawing place. A left press sets the dsFocused flag, which
 * marks a drag until the left release; moves in between call SetPosition, which fires OnChange,
 * and a release fires OnChanged if anything changed since the last press.
 */
#include "suite/controls/qs_slide.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// The platform's Round: nearest integer, halves to the even neighbour (the default
// floating-point rounding mode).
int RoundEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// Rectangle from (left, top, right, bottom), right and bottom exclusive.
QRect FromEdges(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

TCustomSlide::TCustomSlide(QWidget* parent) : QWidget(parent) {
  resize(50, 100);
  drawState_ = isEnabled() ? 0 : DrawStateOf(dsDisabled);
  setMouseTracking(true);  // the hot state follows the pointer without a button held
}

TCustomSlide::~TCustomSlide() = default;

void TCustomSlide::SetKind(TSlideBarKind kind) {
  SwitchOnDoubleBuffering(this, true);
  if (kind == kind_) return;
  kind_ = kind;
  // Swapping the sides keeps the slider's length along its new direction; the resize that follows
  // fits the other side to workBitmap_, the thumb last used by a paint.
  resize(height(), width());
  if (kind_ == sbHorizontal)
    resize(width(), workBitmap_.height());
  else
    resize(workBitmap_.width(), height());
  update();
}

void TCustomSlide::SetMin(double value) {
  if (value == min_) return;
  min_ = max_ < value ? max_ : value;
  update();
}

void TCustomSlide::SetMax(double value) {
  if (value == max_) return;
  max_ = value < min_ ? min_ : value;
  update();
}

void TCustomSlide::SetStep(double value) {
  step_ = value;
}

void TCustomSlide::SetPosition(double value) {
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  if (value == position_) return;
  positionChanged_ = true;
  // Marks the grip's old area before position_ moves; the second update, after Change, marks the
  // new one.
  update(GripRect());
  // With step 5, 12.5 gives 2.5 steps, which rounds to the even 2 and stores 10. A step of 0 or
  // less keeps the value unrounded.
  position_ = step_ > 0 ? std::nearbyint(value / step_) * step_ : value;
  Change();
  update(GripRect());
}

void TCustomSlide::Change() {
  if (OnChange) {
    auto handler = OnChange;
    handler(this);
  }
}

void TCustomSlide::SetThumb(const QImage& bitmap) {
  glyph_ = bitmap;
  if (kind_ == sbHorizontal)
    resize(width(), bitmap.height());
  else
    resize(bitmap.width(), height());
  repaint();
}

void TCustomSlide::SetImage(QWidget* control) {
  if (auto* slide = dynamic_cast<TQSSlide*>(control)) {
    image_ = slide;
    if (kind_ == sbHorizontal)
      resize(width(), slide->Glyph().height());
    else
      resize(slide->Glyph().width(), height());
  } else {
    image_ = nullptr;
  }
  repaint();
}

void TCustomSlide::SetDrawState(TDrawState state) {
  if (state == drawState_) return;
  drawState_ = state;
  update();
}

double TCustomSlide::FractionOf(double position, double min, double max) {
  // An empty range would otherwise divide by zero.
  if (max == min) return 0;
  return std::fabs(position - min) / (max - min);
}

// The grip's centre stays 5 pixels inside both ends. A horizontal slider 110 wide at f = 0.5 has
// its centre at 50 + 5 = 55, so the grip spans 46 to 64. The vertical one measures from the
// bottom, where Min lies.
QRect TCustomSlide::GripRectOf(TSlideBarKind kind, int W, int H, double f) {
  if (kind == sbHorizontal) {
    const int cx = RoundEven(f * (W - 10)) + 5;
    const int cy = H / 2;
    return FromEdges(cx - 9, cy - 13, cx + 9, cy + 13);
  }
  const int cx = W / 2;
  const int cy = H - (RoundEven(f * (H - 10)) + 5);
  return FromEdges(cx - 13, cy - 9, cx + 13, cy + 9);
}

// The travel is the slider's length less the thumb's, so the picture touches the ends without
// crossing them. Vertical, H = 100, h = 20, f = 0.25: 100 - 20 - 20 puts its top at 60.
QPoint TCustomSlide::ThumbPlaceOf(TSlideBarKind kind, int W, int H, int w, int h, double f) {
  if (kind == sbVertical) return QPoint(0, H - RoundEven(f * (H - h)) - h);
  return QPoint(RoundEven(f * (W - w)), 0);
}

QRect TCustomSlide::GripRect() const {
  return GripRectOf(kind_, width(), height(), Fraction());
}

QImage TCustomSlide::Thumb() const {
  // Later assignments win: own picture, then the linked slider's, then the one last painted.
  QImage thumb = workBitmap_;
  if (image_) thumb = image_->Glyph();
  if (!glyph_.isNull()) thumb = glyph_;
  return thumb;
}

QPoint TCustomSlide::ThumbPlace() const {
  const QImage thumb = Thumb();
  return ThumbPlaceOf(kind_, width(), height(), thumb.width(), thumb.height(), Fraction());
}

void TCustomSlide::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (OnDraw) {
    canvas_ = &painter;
    auto handler = OnDraw;
    handler(this);
    // The painter is local to this paint, so the pointer must not outlive the handler.
    canvas_ = nullptr;
    return;
  }
  workBitmap_ = Thumb();
  // Drawn transparent: the track picture behind the slider shows through.
  const QPoint place = ThumbPlace();
  DrawTransparent(painter, place.x(), place.y(), workBitmap_);
}

void TCustomSlide::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetDrawState(drawState_ | DrawStateOf(dsFocused));
  const QPoint pos = event->position().toPoint();
  downX_ = pos.x();
  downY_ = pos.y();
  // Moves are measured from this position, so step rounding does not build up during a drag.
  downPosition_ = position_;
  positionChanged_ = false;
}

void TCustomSlide::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (GripRect().contains(pos))
    SetDrawState(drawState_ | DrawStateOf(dsHot));
  else
    SetDrawState(drawState_ & ~DrawStateOf(dsHot));
  // The drag offset is worked out in single precision, relative to the press point.
  float d = 0;
  const float range = static_cast<float>(max_ - min_);
  if (kind_ == sbHorizontal) {
    if (width() > 0) d = range / static_cast<float>(width()) * static_cast<float>(downX_ - pos.x());
  } else {
    if (height() > 0)
      d = range / static_cast<float>(height()) * static_cast<float>(pos.y() - downY_);
  }
  // d is subtracted, so dragging right or up raises the value: with range 100 and width 200, 30
  // pixels right give d = -15 and add 15. Mouse tracking also delivers moves without a button, and
  // those change only the hot state.
  if ((drawState_ & DrawStateOf(dsFocused)) != 0 && max_ > min_)
    SetPosition(downPosition_ - static_cast<double>(d));
  repaint();
}

void TCustomSlide::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetDrawState(drawState_ & ~DrawStateOf(dsFocused));
  if (positionChanged_ && OnChanged) {
    auto handler = OnChanged;
    handler(this);
  }
}

void TCustomSlide::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    if (isEnabled())
      SetDrawState(drawState_ & ~DrawStateOf(dsDisabled));
    else
      SetDrawState(drawState_ | DrawStateOf(dsDisabled));
  }
}

void TCustomSlide::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // No move inside the widget follows to clear the hot flag, so it is dropped here.
  SetDrawState(drawState_ & ~DrawStateOf(dsHot));
}
