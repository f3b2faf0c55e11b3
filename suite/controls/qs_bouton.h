// The gradient push button of every window of the suite, and the helpers that the suite's
// own light controls (button, slider, knob) share.
//
// Colours are the platform's signed 32-bit colour values: a value of 0 or more is
// red + 256 * green + 65536 * blue (0x00BBGGRR); a negative value whose high byte is 0xFF
// names a system colour by its low byte (-16777201 = 0xFF00000F is the button face,
// -16777200 = 0xFF000010 the button shadow). ColorToQColor resolves both kinds; it and
// ColorFromQColor are the one conversion between colour values and Qt colours.
//
// Events are plain std::function members named like the platform's events (OnClick...);
// an empty one is "not assigned". Each handler gets the control as its sender.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

using TColor = std::int32_t;

// A few platform colour constants the controls and their callers use.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);

// A platform colour value as a QColor.
//  - 0 or more: red = bits 0-7, green = bits 8-15, blue = bits 16-23 (bits 24-31 ignored).
//  - negative with high byte 0xFF: system colour number (low byte), taken from the
//    application palette (active group):
//      0 scroll bar -> Button            1 desktop -> Dark
//      2 active caption -> Highlight     3 inactive caption -> Mid
//      4 menu -> Window                  5 window (edit background) -> Base
//      6 window frame -> Shadow          7 menu text -> WindowText
//      8 window text -> WindowText       9 caption text -> HighlightedText
//     10 active border -> Window        11 inactive border -> Window
//     12 application workspace -> Mid   13 highlight -> Highlight
//     14 highlight text -> HighlightedText
//     15 button face -> Button          16 button shadow -> Dark
//     17 grey text -> Text of the disabled group
//     18 button text -> ButtonText      19 inactive caption text -> WindowText (disabled)
//     20 button highlight -> Light      21 3-D dark shadow -> Shadow
//     22 3-D light -> Midlight          23 tooltip text -> ToolTipText
//     24 tooltip background -> ToolTipBase
//     26 hot light -> Link              27 gradient active caption -> Highlight
//     28 gradient inactive caption -> Mid
//     29 menu highlight -> Highlight    30 menu bar -> Window
//    any other number -> black.
//  - any other negative value: its low 24 bits as red/green/blue.
QColor ColorToQColor(TColor color);
// The other way, for colour pickers: red + 256 * green + 65536 * blue (alpha dropped).
TColor ColorFromQColor(const QColor& colour);

// The colour setters of the light controls switch on double buffering of the form holding
// the control (its top-level window; nothing when the control has no parent) and, when
// withPanel is set, of its direct parent when that parent is a panel (a QFrame that is not
// the form itself). Qt paints every widget through a back buffer already, so the switch is
// recorded as the dynamic property "DoubleBuffered" (true) of those widgets, which forms
// may read; IsDoubleBuffered reads it back.
void SwitchOnDoubleBuffering(QWidget* control, bool withPanel);
bool IsDoubleBuffered(const QWidget* widget);

// Draws a bitmap "transparent" as the platform does: the colour of its bottom-left pixel
// is left out. Nothing for an empty image.
void DrawTransparent(QPainter& painter, int x, int y, const QImage& image);

// Notify event of the platform: the sender only.
using TNotifyEvent = std::function<void(QWidget* Sender)>;
// Mouse button event: sender, button, shift state (keyboard modifiers), pointer x, y.
using TMouseEvent = std::function<void(QWidget* Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
// Mouse-move event: sender, shift state, pointer x, y.
using TMouseMoveEvent =
    std::function<void(QWidget* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

// The platform's font object as these controls use it: a Qt font and the text colour.
struct TQSFont {
  QFont Font;
  TColor Color = clWindowText;
  bool operator==(const TQSFont& other) const = default;
};

enum TBevelStyle { bsLowered, bsRaised };

// A rectangle as the platform gives it: (left, top, right, bottom), right and bottom
// exclusive.
struct TEdges {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TEdges& other) const = default;
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

// One strip of the button's gradient, filled without an outline.
struct TQSBoutonStrip {
  TEdges Rect;
  QColor Colour;
};

// Everything the button paints, in paint order, for a size, a press depth and the two
// current colours (already resolved to red, green and blue). The upper band runs from the
// top colour to the bottom colour in strips two rows high, the lower band back toward the
// top colour in strips three rows high; the closing strip takes the last lower colour.
struct TQSBoutonGeometry {
  int N = 0;       // (H - 6) div 2 - press depth - 2: last index of the upper band
  int M = 0;       // N + 1: the lower band's divisor
  int K = 0;       // (M + press depth) div 2: the lower band runs from 0 to K + 1
  TEdges Outline;  // outer rounded outline, pen width 2, shadow colour
  std::vector<TQSBoutonStrip> Upper;
  std::vector<TQSBoutonStrip> Lower;
  TQSBoutonStrip Closing;
  TEdges Border;         // inner rounded border, pen width 1, border colour
  int ContentShift = 0;  // p = press depth div 4: picture and caption move by it
};
TQSBoutonGeometry QSBoutonGeometry(int width, int height, int pressDepth, const QColor& top,
                                   const QColor& bottom);

// Where the caption of a text of tw x th pixels is drawn (its top-left corner): the shadow
// first, when it is on, then the caption itself.
struct TQSBoutonCaptionPlaces {
  QPoint Shadow;
  QPoint Text;
};
TQSBoutonCaptionPlaces QSBoutonCaptionPlaces(int width, int height, int tw, int th, int pressDepth,
                                             TBevelStyle shadowStyle);

// The gradient button: a vertical colour gradient with rounded borders, an optional
// picture and a centred caption (code page 1252), with its own colours and font while the
// pointer is over it and while it is disabled. Every setter repaints the button at once.
// Size 65 x 65 at construction. The button's own Enabled flag decides the disabled look
// (the disabled colours and font, no light when the pointer enters) and is the Qt state set
// on the button itself, by SetEnabled or by QWidget::setEnabled alike (a disabled widget
// receives no mouse events, hence no clicks). A button whose parent alone is disabled keeps
// its normal look, as the platform's graphic controls do (the skin editor's samples).
class TQSBouton : public QWidget {
 public:
  explicit TQSBouton(QWidget* parent = nullptr);
  ~TQSBouton() override;

  // Colours. SetColorFrom/SetColorTo also set the pair being painted; the six gradient
  // setters double-buffer the form and a panel parent, the shadow, text-shadow and border
  // setters the form only.
  TColor ColorFrom() const { return colorFrom_; }
  TColor ColorTo() const { return colorTo_; }
  TColor OverColorFrom() const { return overColorFrom_; }
  TColor OverColorTo() const { return overColorTo_; }
  TColor DisabledColorFrom() const { return disabledColorFrom_; }
  TColor DisabledColorTo() const { return disabledColorTo_; }
  TColor CurrentColorFrom() const { return currentColorFrom_; }
  TColor CurrentColorTo() const { return currentColorTo_; }
  TColor ShadowColor() const { return shadowColor_; }
  TColor TextShadowColor() const { return textShadowColor_; }
  TColor BorderColor() const { return borderColor_; }
  void SetColorFrom(TColor value);
  void SetColorTo(TColor value);
  void SetColorOverFrom(TColor value);  // OverColorFrom
  void SetColorOverTo(TColor value);    // OverColorTo
  void SetOverColorFrom(TColor value) { SetColorOverFrom(value); }
  void SetOverColorTo(TColor value) { SetColorOverTo(value); }
  void SetDisabledColorFrom(TColor value);
  void SetDisabledColorTo(TColor value);
  void SetShadowColor(TColor value);
  void SetTextShadowColor(TColor value);
  void SetBorderColor(TColor value);

  // Fonts. SetFont also makes the painted font a copy of the new Font. The colour setters
  // are SetFont / SetOverFont / SetDisabledFont with only the colour changed.
  const TQSFont& Font() const { return font_; }
  const TQSFont& OverFont() const { return overFont_; }
  const TQSFont& DisabledFont() const { return disabledFont_; }
  const TQSFont& CurrentFont() const { return currentFont_; }
  void SetFont(const TQSFont& value);
  void SetOverFont(const TQSFont& value);
  void SetDisabledFont(const TQSFont& value);
  void SetFontColor(TColor color);
  void SetOverFontColor(TColor color);
  void SetDisabledFontColor(TColor color);

  // Caption, code page 1252.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& cp1252);

  bool TextShadow() const { return textShadow_; }
  void SetShadow(bool value);  // TextShadow
  void SetTextShadow(bool value) { SetShadow(value); }
  TBevelStyle TextShadowStyle() const { return textShadowStyle_; }
  void SetTextShadowStyle(TBevelStyle value);

  // Picture: SetImage takes a copy and centres it ((size - picture size) div 2).
  const QImage& Image() const { return image_; }
  void SetImage(const QImage& bitmap);
  int ImageTop() const { return imageTop_; }
  int ImageLeft() const { return imageLeft_; }
  void SetImageTop(int value);
  void SetImageLeft(int value);

  // Enabling back returns the painted colours and font to the normal ones.
  bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
  void SetEnabled(bool value);

  // Hint (tool tip), code page 1252.
  std::string Hint() const;
  void SetHint(const std::string& cp1252);

  int PressDepth() const { return pressDepth_; }
  const std::string& About() const { return about_; }

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick;  // every release of any mouse button pressed on the button
  TNotifyEvent OnDblClick;

  // Paints the whole button on a painter whose origin is the button's top-left corner.
  void DoVertical(QPainter& canvas);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void StyleChanged();  // repaint at once
  void NormalColours();  // the painted pair and font back to the normal ones
  void MouseDown(QMouseEvent* event, bool doubleClick);

  TQSFont font_;
  TQSFont overFont_;
  TQSFont disabledFont_;
  TQSFont currentFont_;
  std::string caption_;
  TColor colorFrom_ = 0x808080;
  TColor colorTo_ = 0xC0C0C0;
  TColor overColorFrom_ = 0x808080;
  TColor overColorTo_ = 0xC0C0C0;
  TColor disabledColorFrom_ = 0x7F7F7F;
  TColor disabledColorTo_ = 0xFFFFFF;
  TColor currentColorFrom_ = 0x808080;
  TColor currentColorTo_ = 0xC0C0C0;
  TColor shadowColor_ = 0xC0C0C0;
  bool textShadow_ = false;
  int pressDepth_ = 0;
  QImage image_;
  std::string about_ = "version 1.2 By QSB";
  int imageTop_ = 0;
  int imageLeft_ = 0;
  bool disabledPainted_ = false;  // the last paint took the disabled colours
  bool settingEnabled_ = false;   // inside SetEnabled, which repaints once itself
  TColor textShadowColor_ = 0xFFFFFF;
  TColor borderColor_ = 0x666666;
  TBevelStyle textShadowStyle_ = bsLowered;
};
