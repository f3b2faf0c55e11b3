/*
 * Draws a gradient button by hand, turns Qt mouse events into callbacks, and converts between
 * platform colour numbers and QColor. The setters and the enter, leave and enable events choose
 * what the current colours and font hold, the mouse events set pressDepth_, and DoVertical paints
 * from that state. The positions of strips and caption come from two free functions that work on
 * plain numbers and do not touch the widget. Painting a disabled button overwrites the current
 * colours, so they have to be restored once it is enabled again.
 */
#include "suite/controls/qs_bouton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <algorithm>

#include "platform/text/cp1252.h"

namespace {

// Between a picture and a caption moved beside it.
constexpr int kEcartImageLegende = 4;

// One row of the table below, where the position is the colour number: even a number without a
// colour needs its row, or the later ones would shift.
struct SystemColour {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// System colour numbers 0..30 of the platform, in order, as palette entries.
constexpr SystemColour kSystemColours[] = {
    {QPalette::Active, QPalette::Button},           // 0 scroll bar
    {QPalette::Active, QPalette::Dark},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Active, QPalette::Mid},              // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::WindowText},       // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Active, QPalette::Window},           // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlight text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Disabled, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 tooltip background
    {QPalette::Active, QPalette::NoRole},           // 25 (none)
    {QPalette::Active, QPalette::Link},             // 26 hot light
    {QPalette::Active, QPalette::Highlight},        // 27 gradient active caption
    {QPalette::Active, QPalette::Mid},              // 28 gradient inactive caption
    {QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    {QPalette::Active, QPalette::Window},           // 30 menu bar
};

// Name of the dynamic property that SwitchOnDoubleBuffering sets and IsDoubleBuffered reads; a
// widget that never received it reads as false.
constexpr const char* kDoubleBuffered = "DoubleBuffered";

// The platform's rounded rectangle (right and bottom exclusive, 10 x 10 corners). A one-pixel
// pen is laid on the pixel centres, so that its corners pass over the ends of the strips as
// the platform's do; the two-pixel shadow outline straddles the pixel edges.
void RoundRect(QPainter& canvas, const TEdges& e) {
  // With a one-pixel pen, Left 0 and Right 62 give lines at 0.5 and 61.5, which fill pixel columns
  // 0 and 61: Right stays exclusive.
  const double middle = canvas.pen().width() <= 1 ? 0.5 : 0.0;
  canvas.drawRoundedRect(
      QRectF(e.Left + middle, e.Top + middle, e.Right - e.Left - 1, e.Bottom - e.Top - 1), 5, 5);
}

void FillStrip(QPainter& canvas, const TQSBoutonStrip& strip) {
  // Small buttons give empty or reversed strips, which are skipped: at W = 6 the first upper strip
  // runs from 2 to 0.
  const TEdges& e = strip.Rect;
  if (e.Right > e.Left && e.Bottom > e.Top) canvas.fillRect(e.ToQRect(), strip.Colour);
}

// Channel from + (i * (to - from)) div steps; the start channel itself when steps is 0.
int Blend(int from, int to, int i, int steps) {
  // Steps of 0 do occur: a button 10 high at rest has N = 0. Otherwise the division truncates, so
  // 100 to 200 at step 1 of 3 gives 133.
  return steps == 0 ? from : from + (i * (to - from)) / steps;
}

QColor BlendColour(const QColor& from, const QColor& to, int i, int steps) {
  return QColor(Blend(from.red(), to.red(), i, steps), Blend(from.green(), to.green(), i, steps),
                Blend(from.blue(), to.blue(), i, steps));
}

}  // namespace

// A top byte of 0xFF marks a system colour whose number is the low byte: -16777196 is 0xFF000014,
// number 20. Other values hold red in the low byte, then green, then blue, so 0x0000FF is red;
// their top byte is ignored.
QColor ColorToQColor(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  if (color < 0 && (bits >> 24) == 0xFF) {
    const std::uint32_t index = bits & 0xFF;
    // Numbers past the end of the table, and those without a role, come out black.
    if (index >= std::size(kSystemColours) || kSystemColours[index].role == QPalette::NoRole)
      return QColor(0, 0, 0);
    // Read at each call, so a changed application palette shows at the next painting.
    const QPalette palette = QGuiApplication::palette();
    QColor c = palette.color(kSystemColours[index].group, kSystemColours[index].role);
    c.setAlpha(255);
    return c;
  }
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

// Alpha is dropped and the result is a plain colour: a system colour that went through
// ColorToQColor does not get its number back.
TColor ColorFromQColor(const QColor& colour) {
  return static_cast<TColor>(static_cast<std::uint32_t>(colour.red()) |
                             (static_cast<std::uint32_t>(colour.green()) << 8) |
                             (static_cast<std::uint32_t>(colour.blue()) << 16));
}

// Marks the control's window and, with withPanel, also the direct parent when that is a QFrame
// other than the window. A control without a parent marks nothing, so a colour set before
// parenting leaves no mark.
void SwitchOnDoubleBuffering(QWidget* control, bool withPanel) {
  if (control == nullptr) return;
  QWidget* parent = control->parentWidget();
  if (parent == nullptr) return;
  QWidget* form = control->window();
  form->setProperty(kDoubleBuffered, true);
  if (withPanel && parent != form && qobject_cast<QFrame*>(parent) != nullptr)
    parent->setProperty(kDoubleBuffered, true);
}

bool IsDoubleBuffered(const QWidget* widget) {
  return widget != nullptr && widget->property(kDoubleBuffered).toBool();
}

// The colour of the bottom-left pixel counts as transparent wherever it occurs in the picture, not
// only around the edge. The work is done on a copy: writing through scanLine detaches it, so the
// caller's image keeps its pixels.
void DrawTransparent(QPainter& painter, int x, int y, const QImage& image) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return;
  QImage copy = image.convertToFormat(QImage::Format_ARGB32);
  // Alpha is masked off here and in the comparison, so pixels of the same colour match whatever
  // their opacity.
  const QRgb key = copy.pixel(0, copy.height() - 1) & 0xFFFFFF;
  for (int row = 0; row < copy.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(row));
    for (int col = 0; col < copy.width(); ++col)
      if ((line[col] & 0xFFFFFF) == key) line[col] = 0;
  }
  painter.drawImage(x, y, copy);
}

TQSBouton::TQSBouton(QWidget* parent) : QWidget(parent) {
  const QFont platformFont = QApplication::font();
  font_.Font = platformFont;
  overFont_.Font = platformFont;
  disabledFont_.Font = platformFont;
  disabledFont_.Color = 0xC0C0C0;
  resize(65, 65);
  currentColorFrom_ = colorFrom_;
  currentColorTo_ = colorTo_;
  // Copied after font_ has received the application font, otherwise the first painting would use
  // the older one.
  currentFont_ = font_;
  pressDepth_ = 0;
  setMouseTracking(true);  // OnMouseMove also without a button held
}

TQSBouton::~TQSBouton() = default;

// repaint() draws at once, unlike update(), so a press is visible before its handler runs, even a
// slow one. For the same reason nothing called while painting may go through here: it would paint
// again from inside the painting.
void TQSBouton::StyleChanged() {
  repaint();
}

// Also replaces the current colour, so the change shows at once, even over the hover colours while
// the pointer is on the button.
void TQSBouton::SetColorFrom(TColor value) {
  colorFrom_ = value;
  currentColorFrom_ = value;
  SwitchOnDoubleBuffering(this, true);
  StyleChanged();
}

void TQSBouton::SetColorTo(TColor value) {
  colorTo_ = value;
  currentColorTo_ = value;
  SwitchOnDoubleBuffering(this, true);
  StyleChanged();
}

// Only stored: enterEvent copies the hover colours, so a button already under the pointer shows
// the new one after the pointer has left and come back.
void TQSBouton::SetColorOverFrom(TColor value) {
  overColorFrom_ = value;
  SwitchOnDoubleBuffering(this, true);
  StyleChanged();
}

void TQSBouton::SetColorOverTo(TColor value) {
  overColorTo_ = value;
  SwitchOnDoubleBuffering(this, true);
  StyleChanged();
}

// Needs no copy into the current colour, since DoVertical reads the disabled colours at each
// painting of a disabled button.
void TQSBouton::SetDisabledColorFrom(TColor value) {
  disabledColorFrom_ = value;
  SwitchOnDoubleBuffering(this, true);
  StyleChanged();
}

void TQSBouton::SetDisabledColorTo(TColor value) {
  disabledColorTo_ = value;
  SwitchOnDoubleBuffering(this, true);
  StyleChanged();
}

void TQSBouton::SetShadowColor(TColor value) {
  shadowColor_ = value;
  SwitchOnDoubleBuffering(this, false);
  StyleChanged();
}

void TQSBouton::SetTextShadowColor(TColor value) {
  textShadowColor_ = value;
  SwitchOnDoubleBuffering(this, false);
  StyleChanged();
}

void TQSBouton::SetBorderColor(TColor value) {
  borderColor_ = value;
  SwitchOnDoubleBuffering(this, false);
  StyleChanged();
}

void TQSBouton::SetFont(const TQSFont& value) {
  font_ = value;
  currentFont_ = font_;
  StyleChanged();
}

void TQSBouton::SetOverFont(const TQSFont& value) {
  overFont_ = value;
  StyleChanged();
}

void TQSBouton::SetDisabledFont(const TQSFont& value) {
  disabledFont_ = value;
  StyleChanged();
}

void TQSBouton::SetFontColor(TColor color) {
  TQSFont f = font_;
  f.Color = color;
  SetFont(f);
}

void TQSBouton::SetOverFontColor(TColor color) {
  TQSFont f = overFont_;
  f.Color = color;
  SetOverFont(f);
}

void TQSBouton::SetDisabledFontColor(TColor color) {
  TQSFont f = disabledFont_;
  f.Color = color;
  SetDisabledFont(f);
}

void TQSBouton::SetCaption(const std::string& cp1252) {
  caption_ = cp1252;
  // The caption is painted, not a widget text: assistive tools read it as the button's name.
  setAccessibleName(plat::text::ToQString(cp1252));
  StyleChanged();
}

void TQSBouton::SetShadow(bool value) {
  textShadow_ = value;
  StyleChanged();
}

void TQSBouton::SetTextShadowStyle(TBevelStyle value) {
  textShadowStyle_ = value;
  StyleChanged();
}

// Centres the picture for the size the button has now: a picture 33 high in a button 65 high gets
// top 16. Set the size first, and call SetImageTop or SetImageLeft afterwards, as this overwrites
// both. A picture larger than the button gets negative offsets.
void TQSBouton::SetImage(const QImage& bitmap) {
  image_ = bitmap;
  imageTop_ = (height() - bitmap.height()) / 2;
  imageLeft_ = (width() - bitmap.width()) / 2;
  StyleChanged();
}

void TQSBouton::SetImageTop(int value) {
  imageTop_ = value;
  StyleChanged();
}

void TQSBouton::SetImageLeft(int value) {
  imageLeft_ = value;
  StyleChanged();
}

void TQSBouton::NormalColours() {
  currentColorFrom_ = colorFrom_;
  currentColorTo_ = colorTo_;
  currentFont_ = font_;
}

// Enabling goes back to the normal colours even under the pointer; the hover look returns at the
// next enterEvent.
void TQSBouton::SetEnabled(bool value) {
  // Qt delivers EnabledChange inside setEnabled, so the flag keeps changeEvent from doing the same
  // work and repainting twice.
  settingEnabled_ = true;
  QWidget::setEnabled(value);
  settingEnabled_ = false;
  if (value) NormalColours();
  StyleChanged();
}

void TQSBouton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // QWidget::setEnabled on the button itself: the same as SetEnabled.
  if (event->type() == QEvent::EnabledChange && !settingEnabled_) {
    if (Enabled()) NormalColours();
    StyleChanged();
  }
}

std::string TQSBouton::Hint() const {
  return plat::text::FromQString(toolTip());
}

void TQSBouton::SetHint(const std::string& cp1252) {
  setToolTip(plat::text::ToQString(cp1252));
}

void TQSBouton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  DoVertical(canvas);
}

// Computes the whole drawing for a W x H button pressed to depth d. A 65 x 65 button at rest gives
// N = 27, M = 28 and K = 14: 28 upper strips from row 1 down, then 16 lower ones from row 29. At
// depth 3, N falls to 24, so the darkest or lightest line between the bands moves up three rows.
TQSBoutonGeometry QSBoutonGeometry(int W, int H, int d, const QColor& top, const QColor& bottom) {
  TQSBoutonGeometry g;
  g.Outline = {2, 2, W - 2, H - 1};

  // Upper band, top colour to bottom colour, strips two rows high overlapping by one.
  int L = 1;
  int R = W - 3;
  g.N = (H - 6) / 2 - d - 2;
  for (int i = 0; i <= g.N; ++i) {
    if (i == 0) {
      L = 2;
      R = W - 6;
    } else if (i <= 2) {
      L = 2;
      R = W - 4;
    } else {
      L = 1;
      R = W - 3;
    }
    // Each strip covers the second row of the one before, so the strips must be painted in this
    // order to show one colour per row.
    g.Upper.push_back({{L, i + 1, R, i + 3}, BlendColour(top, bottom, i, g.N)});
  }

  // Lower band, back toward the top colour, strips three rows high overlapping by one; the
  // left edge stays where the upper band left it, except for the last strips of a button at
  // rest.
  g.M = g.N + 1;
  // The lower band advances two rows per step and therefore stops about halfway back: at 65 x 65
  // its last strip is step 15 of 28, not the top colour itself.
  g.K = (g.M + d) / 2;
  QColor last = bottom;
  for (int i = 0; i <= g.K + 1; ++i) {
    R = W - 4;
    if (i > g.K && d == 0) {
      L = 2;
      R = W - 6;
    }
    last = BlendColour(bottom, top, i, g.M);
    g.Lower.push_back({{L, g.M + 1 + 2 * i, R, g.M + 2 * i + 4}, last});
  }

  // Takes over the left edge and colour of the last lower strip, so it has to be built after that
  // loop.
  g.Closing = {{L, H - 7, W - 5, H - 3}, last};
  g.Border = {0, 0, W - 3, H - 2};
  g.ContentShift = d / 4;
  return g;
}

// With W = 65 and TW = 30, X0 is 17: the text starts at 16, a bsLowered shadow at 17 and any other
// at 15. The shadow thus lies one pixel right of and below the text, or left of and above it, when
// d / 4 is 0.
TQSBoutonCaptionPlaces QSBoutonCaptionPlaces(int W, int H, int TW, int TH, int d,
                                             TBevelStyle shadowStyle) {
  const int X0 = (W - TW) / 2;
  const int Y0 = (H - TH) / 2;
  const int p = d / 4;
  TQSBoutonCaptionPlaces places;
  places.Shadow =
      shadowStyle == bsLowered ? QPoint(X0 + p, Y0 - p) : QPoint(X0 - 2 + p, Y0 - 2 + p);
  places.Text = QPoint(X0 - 1 + p, Y0 - 1 - p);
  return places;
}

void TQSBouton::DoVertical(QPainter& canvas) {
  const int W = width();
  const int H = height();
  const int d = pressDepth_;
  canvas.setRenderHint(QPainter::Antialiasing, false);

  const bool enabled = Enabled();
  if (!enabled) {
    currentColorFrom_ = disabledColorFrom_;
    currentColorTo_ = disabledColorTo_;
    currentFont_ = disabledFont_;
  } else if (disabledPainted_) {
    // Enabled again while its parent was disabled (Qt sends no change then).
    NormalColours();
  }
  // Remembers that the current colours were overwritten. Restoring them at every enabled painting
  // instead would wipe out the hover colours set by enterEvent.
  disabledPainted_ = !enabled;
  const TQSBoutonGeometry g =
      QSBoutonGeometry(W, H, d, ColorToQColor(currentColorFrom_), ColorToQColor(currentColorTo_));

  QPen outline(ColorToQColor(shadowColor_));
  outline.setWidth(2);
  canvas.setPen(outline);
  canvas.setBrush(Qt::NoBrush);
  RoundRect(canvas, g.Outline);

  for (const TQSBoutonStrip& strip : g.Upper) FillStrip(canvas, strip);
  for (const TQSBoutonStrip& strip : g.Lower) FillStrip(canvas, strip);
  FillStrip(canvas, g.Closing);

  canvas.setBrush(Qt::NoBrush);
  QPen border(ColorToQColor(borderColor_));
  border.setWidth(1);
  canvas.setPen(border);
  RoundRect(canvas, g.Border);

  const int p = g.ContentShift;
  if (!image_.isNull()) DrawTransparent(canvas, imageLeft_ + p, imageTop_ - p, image_);

  if (!caption_.empty()) {
    const QString text = plat::text::ToQString(caption_);
    const QFontMetrics metrics(currentFont_.Font);
    const int largeurTexte = metrics.horizontalAdvance(text);
    TQSBoutonCaptionPlaces places =
        QSBoutonCaptionPlaces(W, H, largeurTexte, metrics.height(), d, textShadowStyle_);
    // A caption beside a picture ("Ne pas enregistrer" after its cross) is never drawn under
    // it: when the centred caption would cross the picture, it is centred in the room right
    // of the picture instead.
    if (!image_.isNull()) {
      const QRect picture(imageLeft_ + p, imageTop_ - p, image_.width(), image_.height());
      const QRect caption(places.Text, QSize(largeurTexte, metrics.height()));
      if (picture.intersects(caption)) {
        // right() is the last column inside the picture, hence the + 1. With W = 100, a picture in
        // columns 5 to 24 and a text 60 wide, debut is 29 and x is 34. A text wider than the room
        // starts at debut and runs off to the right.
        const int debut = picture.right() + 1 + kEcartImageLegende;
        const int x = std::max(debut, debut + (W - debut - largeurTexte) / 2);
        // Text and shadow move by the same amount, which keeps the shadow's offset.
        const int decalage = x - places.Text.x();
        places.Text.rx() += decalage;
        places.Shadow.rx() += decalage;
      }
    }
    canvas.setFont(currentFont_.Font);
    // drawText places the base line; the places are the top of the text.
    const QPoint ascent(0, metrics.ascent());
    if (textShadow_) {
      canvas.setPen(ColorToQColor(textShadowColor_));
      canvas.drawText(places.Shadow + ascent, text);
    }
    canvas.setPen(ColorToQColor(currentFont_.Color));
    canvas.drawText(places.Text + ascent, text);
  }
}

// Qt sends a double click in place of the second press, so it also runs OnMouseDown, after
// OnDblClick.
void TQSBouton::MouseDown(QMouseEvent* event, bool doubleClick) {
  pressDepth_ = 3;
  StyleChanged();
  // A handler may delete the button: the QPointer then turns null and no member may be touched.
  // Handlers are called through a local copy, so one that replaces or destroys its own callback
  // does not destroy the function being run.
  QPointer<TQSBouton> self(this);
  if (doubleClick && OnDblClick) {
    auto handler = OnDblClick;
    handler(this);
    if (!self) return;
  }
  if (OnMouseDown) {
    auto handler = OnMouseDown;
    const QPoint pos = event->position().toPoint();
    handler(this, event->button(), event->modifiers(), pos.x(), pos.y());
  }
}

void TQSBouton::mousePressEvent(QMouseEvent* event) {
  MouseDown(event, false);
}

void TQSBouton::mouseDoubleClickEvent(QMouseEvent* event) {
  MouseDown(event, true);
}

// OnClick runs before OnMouseUp, for any mouse button and wherever the pointer is released, since
// Qt keeps sending events to the pressed widget. The event's values are read before either handler
// is called.
void TQSBouton::mouseReleaseEvent(QMouseEvent* event) {
  pressDepth_ = 0;
  StyleChanged();
  QPointer<TQSBouton> self(this);
  const QPoint pos = event->position().toPoint();
  const Qt::MouseButton button = event->button();
  const Qt::KeyboardModifiers shift = event->modifiers();
  if (OnClick) {
    auto handler = OnClick;
    handler(this);
    if (!self) return;
  }
  if (OnMouseUp) {
    auto handler = OnMouseUp;
    handler(this, button, shift, pos.x(), pos.y());
  }
}

void TQSBouton::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) {
    auto handler = OnMouseMove;
    const QPoint pos = event->position().toPoint();
    handler(this, event->modifiers(), pos.x(), pos.y());
  }
}

void TQSBouton::enterEvent(QEnterEvent*) {
  // A disabled button keeps its current colours here, as DoVertical sets them itself.
  if (Enabled()) {
    currentColorFrom_ = overColorFrom_;
    currentColorTo_ = overColorTo_;
    currentFont_ = overFont_;
  }
  StyleChanged();
}

void TQSBouton::leaveEvent(QEvent*) {
  if (Enabled()) NormalColours();
  StyleChanged();
}
