// The rotary knob: a face picture and a needle whose angle (degrees clockwise from the
// top) follows an integer Position between Mini and Maxi; the user turns it by dragging
// vertically (down increases the value).
#pragma once

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "suite/controls/qs_bouton.h"

class TQSPot : public QWidget {
 public:
  explicit TQSPot(QWidget* parent = nullptr);
  ~TQSPot() override;

  int Position() const { return position_; }
  // Above Maxi becomes Maxi, then below Mini becomes Mini; a change fires OnChange.
  void SetPosition(int value);
  int Mini() const { return mini_; }
  int Maxi() const { return maxi_; }
  void SetMini(int value);  // Position is not re-clamped
  void SetMaxi(int value);  // Position is not re-clamped

  // Face picture; the knob takes its size.
  const QImage& GlyphButton() const { return glyphButton_; }
  void SetBouton(const QImage& bitmap);
  void SetGlyphButton(const QImage& bitmap) { SetBouton(bitmap); }

  // Another knob whose face is borrowed while the own one is empty; any other control (or
  // none) clears the link.
  QWidget* Image() const { return image_.data(); }
  void SetImage(QWidget* control);

  TColor LineColor1() const { return lineColor1_; }  // needle, one pixel lower right
  TColor LineColor2() const { return lineColor2_; }  // needle highlight
  void SetColorLine1(TColor color);
  void SetColorLine2(TColor color);
  void SetLineColor1(TColor color) { SetColorLine1(color); }
  void SetLineColor2(TColor color) { SetColorLine2(color); }

  bool Dragging() const { return dragging_; }
  bool PositionChanged() const { return positionChanged_; }

  // The needle's end point for the current Position and size.
  QPoint NeedleEnd() const { return NeedleOf(width(), height(), position_).End; }

  // The needle of a W x H knob at a position, worked out without a control: the centre, the
  // end point, the shadow line (one pixel lower right, LineColor1) and the highlight line
  // (LineColor2, drawn only when it differs from LineColor1); both pens are 2 wide.
  struct TNeedle {
    QPoint Centre;
    int Radius = 0;
    QPoint End;
    QLine Shadow;
    QLine Highlight;
  };
  static TNeedle NeedleOf(int W, int H, int position);

  TNotifyEvent OnChange;   // every change of Position
  TNotifyEvent OnChanged;  // release of a mouse button after a change

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int position_ = 0;
  int downPosition_ = 0;
  QPointer<TQSPot> image_;
  int mini_ = 0;
  int maxi_ = 350;
  int downY_ = 0;
  QImage glyphButton_;
  QImage workBitmap_;
  TColor lineColor1_ = 0xC0C0C0;
  TColor lineColor2_ = 0xFFFFFF;
  bool dragging_ = false;
  bool positionChanged_ = false;
};
