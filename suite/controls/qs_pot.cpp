/*
 * Turns a vertical mouse drag into a clamped integer position and paints it as a needle over a
 * face picture. A press stores the starting row and position; moves then go through SetPosition,
 * the same path that callers use, which clamps, fires OnChange and repaints. A release fires
 * OnChanged if the position changed since the press.
 */
#include "suite/controls/qs_pot.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

TQSPot::TQSPot(QWidget* parent) : QWidget(parent) {}

TQSPot::~TQSPot() = default;

void TQSPot::SetPosition(int value) {
  if (value > maxi_) value = maxi_;
  if (value < mini_) value = mini_;
  if (value == position_) return;
  position_ = value;
  positionChanged_ = true;
  // The new position is already stored, so the handler reads it; the copy keeps the function alive
  // even if the handler reassigns OnChange.
  if (OnChange) {
    auto handler = OnChange;
    handler(this);
  }
  repaint();
}

void TQSPot::SetMini(int value) {
  mini_ = value;
  repaint();
}

void TQSPot::SetMaxi(int value) {
  maxi_ = value;
  repaint();
}

void TQSPot::SetBouton(const QImage& bitmap) {
  glyphButton_ = bitmap;
  resize(bitmap.width(), bitmap.height());
  repaint();
}

void TQSPot::SetImage(QWidget* control) {
  if (auto* pot = dynamic_cast<TQSPot*>(control)) {
    image_ = pot;
    resize(pot->GlyphButton().width(), pot->GlyphButton().height());
  } else {
    image_ = nullptr;
  }
  repaint();
}

void TQSPot::SetColorLine1(TColor color) {
  SwitchOnDoubleBuffering(this, true);
  lineColor1_ = color;
  repaint();
}

void TQSPot::SetColorLine2(TColor color) {
  lineColor2_ = color;
  repaint();
}

// Position 0 points up and 90 points right; the sine is subtracted because y grows downward. A 64
// x 64 knob has centre (32, 32) and radius 22, so position 90 ends at (54, 32).
TQSPot::TNeedle TQSPot::NeedleOf(int W, int H, int position) {
  // Worked out in single precision; Round halves to even.
  const float theta = static_cast<float>(90 - position) / 180.0f * std::numbers::pi_v<float>;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  TNeedle needle;
  needle.Centre = QPoint(W / 2, H / 2);
  needle.Radius = H / 2 - 10;
  const auto r = static_cast<float>(needle.Radius);
  needle.End = QPoint(needle.Centre.x() + static_cast<int>(std::nearbyint(r * c)),
                      needle.Centre.y() - static_cast<int>(std::nearbyint(r * s)));
  needle.Shadow = QLine(needle.Centre + QPoint(1, 1), needle.End + QPoint(1, 1));
  needle.Highlight = QLine(needle.Centre, needle.End);
  return needle;
}

void TQSPot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The own face is assigned last and so wins; with neither source, workBitmap_ keeps the face
  // painted before.
  if (image_) workBitmap_ = image_->GlyphButton();
  if (!glyphButton_.isNull()) workBitmap_ = glyphButton_;
  DrawTransparent(painter, 0, 0, workBitmap_);

  const TNeedle needle = NeedleOf(width(), height(), position_);
  QPen pen(ColorToQColor(lineColor1_));
  pen.setWidth(2);
  painter.setPen(pen);
  painter.drawLine(needle.Shadow);
  if (lineColor2_ != lineColor1_) {
    pen.setColor(ColorToQColor(lineColor2_));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(needle.Highlight);
  }
}

void TQSPot::mousePressEvent(QMouseEvent* event) {
  dragging_ = true;
  downY_ = event->position().toPoint().y();
  downPosition_ = position_;
  positionChanged_ = false;
}

void TQSPot::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || height() == 0) return;
  const int y = event->position().toPoint().y();
  // Counted from the press, not the previous move: a range of 350 over height 64 gives 5 per
  // pixel, so 10 pixels down adds 50.
  SetPosition(downPosition_ + ((maxi_ - mini_) / height()) * (y - downY_));
}

void TQSPot::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  if (positionChanged_ && OnChanged) {
    auto handler = OnChanged;
    handler(this);
  }
}
