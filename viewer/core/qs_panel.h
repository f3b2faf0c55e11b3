// The roll-up panel of the viewer's side groups, with its gradient drawing helpers and its
// size animator.
//
// TQSPanel is a panel with a rounded caption bar: a click on the caption rolls it up to the
// caption (children hidden) or unrolls it to UnrollHeight, optionally animated; caption and
// body are filled with a solid colour or a gradient; a triangle shows the roll state and an
// optional grip along the bottom edge lets the user resize it.
//
// Colours are the platform's signed 32-bit colour values (see suite/controls/
// qs_bouton.h). The caption is code page 1252 text.
//
// The animation runs on the main thread from a timer (the panel is a widget, and widgets are
// touched on the main thread only): each tick computes the size from the time elapsed since
// the start, the last tick sets the target size and notifies the animator's owner. The tick
// period is a parameter so that tests run short animations.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "suite/controls/qs_bouton.h"  // TColor, TQSFont, ColorToQColor

class QPainter;

// Colour and gradient drawing used by the panel. Colours are first resolved from system
// colours to red/green/blue; results are rounded to the nearest integer.
namespace VyrGraphTools {

// A platform colour resolved to its 0x00BBGGRR value.
TColor ColorToRGB(TColor colour);
// A line from (x1, y1) to (x2, y2), end pixel included, in the painter's pen colour.
void line(QPainter& canvas, int x1, int y1, int x2, int y2);
// (value - low) * 100 / (high - low); 0 for an empty range (a band one pixel wide).
int percent(int low, int value, int high);
// Per channel: c1 + (c2 - c1) * percent / 100.
TColor Shade(TColor colour1, TColor colour2, int percent);
// Per channel: c + (255 - c) * percent / 100.
TColor Brighten(TColor colour, int percent);
// For every x from left to right, a vertical line from (x, top) to (x, bottom) in
// Shade(from, to, percent(left, x, right)).
void VGradient(QPainter& canvas, TColor from, TColor to, int left, int top, int right, int bottom);
void VGradient(QPainter& canvas, TColor from, TColor to, const QRect& rect);
void VGradient(QPainter& canvas, TColor from, TColor to, const QPoint& topLeft,
               const QPoint& bottomRight);
// For every y from top to bottom, a horizontal line from (left, y) to (right, y) in
// Shade(from, to, percent(top, y, bottom)).
void HGradient(QPainter& canvas, TColor from, TColor to, int left, int top, int right, int bottom);
void HGradient(QPainter& canvas, TColor from, TColor to, const QRect& rect);
void HGradient(QPainter& canvas, TColor from, TColor to, const QPoint& topLeft,
               const QPoint& bottomRight);

}  // namespace VyrGraphTools

// What an animation changes and how.
struct TAnimationOptions {
  enum TAnimatedProperty { apLeft = 0, apTop = 1, apWidth = 2, apHeight = 3 };
  int Duration = 500;  // ms
  int AnimatedProperty = apWidth;
  bool Accelerated = true;  // quadratic easing
  bool Decelerate = false;  // with Accelerated: fast start, slow end
  QWidget* Control = nullptr;
  void assign(const TAnimationOptions& source) { *this = source; }
};

// Animates one size or position property of a control. At most one animation at a time.
class TVyrAnimator {
 public:
  TVyrAnimator();
  ~TVyrAnimator();  // stops a running animation without notifying
  TVyrAnimator(const TVyrAnimator&) = delete;
  TVyrAnimator& operator=(const TVyrAnimator&) = delete;

  TAnimationOptions Options;
  std::function<void()> OnFinish;  // called on the main thread once the target is set

  // Milliseconds between two steps (0: as often as the event loop allows).
  int Period() const { return period_; }
  void SetPeriod(int ms) { period_ = ms < 0 ? 0 : ms; }

  bool CanAnimate() const { return !running_; }
  // False when an animation runs; otherwise starts one with a copy of Options.
  bool animate(int from, int to);

  // The value for the elapsed share of the animation, p in percent (0..100).
  static int ValueAt(const TAnimationOptions& options, int from, int to, int p);

 private:
  void Step();
  void Finish();
  void DoSetSize(int value);

  QTimer timer_;
  QElapsedTimer clock_;
  TAnimationOptions running_options_;
  bool running_ = false;
  int period_ = 10;
  int from_ = 0;
  int to_ = 0;
  int current_ = 0;
};

enum TRollMode { rmUnroll = 0, rmRoll = 1 };
enum TGradientMode { gmNone = 0, gmUser = 1, gmAuto = 2 };
enum TGradientType { gtVertical = 0, gtHorizontal = 1 };
// The platform's control alignment inside its parent; the panel reads it only to decide
// whether a caption click may roll it (a panel aligned to a side or the whole client is
// never rolled).
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TQSPanel : public QWidget {
 public:
  explicit TQSPanel(QWidget* parent = nullptr);
  ~TQSPanel() override;

  // Properties. Every setter stores the value and repaints, except SetUnrollHeight, which
  // only stores.
  int UnrollHeight() const { return unrollHeight_; }
  void SetUnrollHeight(int value) { unrollHeight_ = value; }
  int Margin() const { return margin_; }
  void SetMargin(int value);
  TColor MarginColor() const { return marginColor_; }
  void SetMarginColor(TColor value);
  int CaptionHeight() const { return captionHeight_; }
  void SetCaptionHeight(int value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  bool AllowResize() const { return allowResize_; }
  void SetAllowResize(bool value);
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  bool HideChildren() const { return hideChildren_; }
  void SetHideChildren(bool value);
  TRollMode RollMode() const { return rollMode_; }
  void SetRollMode(TRollMode mode);
  // As a number: 1 rolls up, any other value unrolls.
  void SetRollMode(int mode) { SetRollMode(mode == rmRoll ? rmRoll : rmUnroll); }
  TGradientMode CaptionGradientMode() const { return captionGradientMode_; }
  void SetCaptionGradientMode(TGradientMode value);
  TColor CaptionColorFrom() const { return captionColorFrom_; }
  void SetCaptionColorFrom(TColor value);
  TColor CaptionColorTo() const { return captionColorTo_; }
  void SetCaptionColorTo(TColor value);
  TGradientType CaptionGradientType() const { return captionGradientType_; }
  void SetCaptionGradientType(TGradientType value);
  TGradientMode PanelGradientMode() const { return panelGradientMode_; }
  void SetPanelGradientMode(TGradientMode value);
  TColor PanelColorFrom() const { return panelColorFrom_; }
  void SetPanelColorFrom(TColor value);
  TColor PanelColorTo() const { return panelColorTo_; }
  void SetPanelColorTo(TColor value);
  TGradientType PanelGradientType() const { return panelGradientType_; }
  void SetPanelGradientType(TGradientType value);
  TColor ArrowColor() const { return arrowColor_; }
  void SetArrowColor(TColor value);

  // Inherited panel properties.
  TColor Color() const { return color_; }  // fills what the rounded shapes leave
  void SetColor(TColor value);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value) { align_ = value; }
  const std::string& Caption() const { return caption_; }  // code page 1252
  void SetCaption(const std::string& cp1252);
  const TQSFont& Font() const { return font_; }
  void SetFont(const TQSFont& value);
  // Height of the panel; it is kept fixed so that a parent layout honours it.
  void SetHeight(int value);

  // Height when rolled up: 2 x Margin + CaptionHeight + 2.
  int RolledHeight() const { return 2 * margin_ + captionHeight_ + 2; }
  // Shortest height the resize grip allows: 2 x Margin + CaptionHeight + 12.
  int MinimumResizeHeight() const { return 2 * margin_ + captionHeight_ + 12; }
  // Where children go: the client rectangle shrunk by 4 on the left, right and bottom, its
  // top moved down by 4 + Margin + CaptionHeight. Kept as the contents margins, so that a
  // layout set on the panel places the children there.
  QRect ChildArea() const;

  TVyrAnimator& Animator() { return animator_; }
  bool Resizing() const { return resizing_; }

  void HideComponents();
  void ShowComponents();
  void OnFinishAnimation();

  // Paints the whole panel on a painter whose origin is the panel's top-left corner.
  void PaintPanel(QPainter& canvas);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void MyOnLMouseButtonUp(int x, int y);
  void MyOnMouseMove(int x, int y, int screenY, bool leftDown);
  void DrawFleche(QPainter& canvas);
  void AlignControls();
  void Changed();

  int unrollHeight_ = 0;
  int margin_ = 2;
  TColor marginColor_ = 13353659;
  int captionHeight_ = 25;
  TColor borderColor_ = 7630182;
  bool allowResize_ = false;
  bool animate_ = true;
  bool hideChildren_ = true;
  TRollMode rollMode_ = rmUnroll;
  TGradientMode captionGradientMode_ = gmNone;
  TColor captionColorFrom_ = 13353659;
  TColor captionColorTo_ = 13353659;
  TGradientType captionGradientType_ = gtVertical;
  TGradientMode panelGradientMode_ = gmNone;
  TColor panelColorFrom_ = 13353659;
  TColor panelColorTo_ = 13353659;
  TGradientType panelGradientType_ = gtVertical;
  TColor arrowColor_ = 0;
  TColor color_ = 11116180;
  TAlign align_ = alTop;
  std::string caption_;
  TQSFont font_;

  bool resizing_ = false;  // FResizing
  int resizeOffset_ = 0;   // FResizeOffset
  TVyrAnimator animator_;  // FAnimator
};
