// The bitmap slider: draws only its thumb picture at a place proportional to a
// floating-point Position between Min and Max and lets the user drag it; the track is a
// separate picture placed behind it. 50 x 100 and vertical at construction.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "suite/controls/qs_bouton.h"

enum TSlideBarKind { sbVertical, sbHorizontal };

// State flags of the slider; TDrawState is a set of them (bit 1 << flag).
enum TDrawStateFlag {
  dsDisabled,
  dsPressed,
  dsHot,
  dsFocused,
  dsChecked,
  dsExpanded,
  dsDefaulted,
  dsThin,
  dsFlat
};
using TDrawState = std::uint32_t;
constexpr TDrawState DrawStateOf(TDrawStateFlag flag) {
  return TDrawState{1} << flag;
}

class TCustomSlide : public QWidget {
 public:
  explicit TCustomSlide(QWidget* parent = nullptr);
  ~TCustomSlide() override;

  TSlideBarKind Kind() const { return kind_; }
  void SetKind(TSlideBarKind kind);

  double Min() const { return min_; }
  double Max() const { return max_; }
  double Step() const { return step_; }
  double Position() const { return position_; }
  void SetMin(double value);  // never above Max; Position is not re-clamped
  void SetMax(double value);  // never below Min; Position is not re-clamped
  void SetStep(double value);
  // Clamped to Min..Max, then rounded to the step (halves to even) when Step > 0; a value
  // that differs from the current one fires OnChange, even when rounding gives it back.
  void SetPosition(double value);

  // Thumb picture; a horizontal slider takes its height, a vertical one its width.
  const QImage& Glyph() const { return glyph_; }
  void SetThumb(const QImage& bitmap);
  void SetGlyph(const QImage& bitmap) { SetThumb(bitmap); }

  // Another slider whose thumb is borrowed while the own one is empty; any other control
  // (or none) clears the link.
  QWidget* Image() const { return image_.data(); }
  void SetImage(QWidget* control);

  TDrawState DrawState() const { return drawState_; }
  void SetDrawState(TDrawState state);
  bool PositionChanged() const { return positionChanged_; }

  // The thumb's sensitive area in control coordinates (right and bottom exclusive).
  QRect GripRect() const;
  // Top-left corner where the thumb picture (the own one, else the linked slider's) is drawn.
  QPoint ThumbPlace() const;

  // The same geometry worked out without a control: f = |position - min| / (max - min), 0
  // when max = min; the grip rectangle of a W x H slider; the place of a w x h thumb.
  static double FractionOf(double position, double min, double max);
  static QRect GripRectOf(TSlideBarKind kind, int W, int H, double f);
  static QPoint ThumbPlaceOf(TSlideBarKind kind, int W, int H, int w, int h, double f);

  // The painter in use while OnDraw runs, else null.
  QPainter* Canvas() const { return canvas_; }

  TNotifyEvent OnDraw;     // replaces the thumb drawing
  TNotifyEvent OnChange;   // every change of Position (program or drag)
  TNotifyEvent OnChanged;  // release of a mouse button after a change

 protected:
  virtual void Change();
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  double Fraction() const { return FractionOf(position_, min_, max_); }
  // The picture a paint draws: the linked slider's thumb, then the own one when not empty.
  QImage Thumb() const;

  TSlideBarKind kind_ = sbVertical;
  double min_ = 0;
  double max_ = 100.0;
  QPointer<TCustomSlide> image_;
  bool positionChanged_ = false;
  QImage glyph_;
  QImage workBitmap_;
  double step_ = 1.0;
  double position_ = 0;
  int downX_ = 0;
  int downY_ = 0;
  double downPosition_ = 0;
  TDrawState drawState_ = 0;
  QPainter* canvas_ = nullptr;
};

class TQSSlide : public TCustomSlide {
 public:
  explicit TQSSlide(QWidget* parent = nullptr) : TCustomSlide(parent) {}
};
