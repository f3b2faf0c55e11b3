/*
 * Paints a framed panel and keeps it against an edge of its parent. The appearance setters store a
 * value and ask for a repaint with update(), so several changes in a row can share one painting.
 * Colour goes through the Qt palette, while alignment rests on an event filter that the panel
 * installs on its parent. The two free functions at the end recolour widgets through the same
 * palette roles.
 */
#include "suite/controls/panel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "platform/text/cp1252.h"

namespace {

QColor VersQColor(std::int32_t couleur) {
  return ColorToQColor(couleur);
}

// Shrinks r by one pixel a side for whatever is drawn next: on a panel 100 wide without border,
// the outer bevel takes columns 0 to 99 and the inner one 1 to 98. bvNone leaves r as it is.
void DessineBiseau(QPainter& p, QRect& r, TPanel::TBevelCut biseau) {
  if (biseau == TPanel::bvNone) return;
  const QColor clair = ColorToQColor(-16777196);  // button highlight
  const QColor sombre = ColorToQColor(clBtnShadow);
  const QColor hautGauche = biseau == TPanel::bvRaised ? clair : sombre;
  const QColor basDroite = biseau == TPanel::bvRaised ? sombre : clair;
  p.setPen(hautGauche);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  // Drawn second, so the bottom-left and top-right corner pixels take this colour.
  p.setPen(basDroite);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Panel

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  AppliqueCouleur();
}

void TPanel::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  update();
}

void TPanel::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  update();
}

void TPanel::SetBorderStyle(TBorderStyle value) {
  borderStyle_ = value;
  update();
}

void TPanel::SetParentColor(bool value) {
  parentColor_ = value;
  AppliqueCouleur();
}

void TPanel::SetColor(std::int32_t value) {
  color_ = value;
  // Cleared before AppliqueCouleur, which ignores color_ while the flag is set.
  parentColor_ = false;
  AppliqueCouleur();
}

void TPanel::SetCaption(const std::string& cp1252) {
  caption_ = cp1252;
  update();
}

void TPanel::SetAlign(TAlign value) {
  align_ = value;
  if (parentWidget() != nullptr) {
    // The filter goes on the parent of this moment: a panel moved to another parent needs SetAlign
    // again.
    parentWidget()->removeEventFilter(this);
    if (align_ != alNone) parentWidget()->installEventFilter(this);
  }
  AppliqueAlignement();
}

int TPanel::FrameWidth() const {
  return (borderStyle_ == bsSingle ? 1 : 0) + (bevelOuter_ != bvNone ? 1 : 0) +
         (bevelInner_ != bvNone ? 1 : 0);
}

void TPanel::AppliqueCouleur() {
  // A panel in its parent's colour paints no background of its own.
  setAutoFillBackground(!parentColor_);
  if (!parentColor_) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VersQColor(color_));
    setPalette(palette);
  }
  update();
}

// Keeps the panel's own thickness: in a 400 x 300 parent, an alBottom panel 40 high goes to y =
// 260. Siblings are not considered, so two alTop panels cover each other.
void TPanel::AppliqueAlignement() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  const int l = parent->width();
  const int h = parent->height();
  switch (align_) {
    case alTop:
      setGeometry(0, 0, l, height());
      break;
    case alBottom:
      setGeometry(0, h - height(), l, height());
      break;
    case alLeft:
      setGeometry(0, 0, width(), h);
      break;
    case alRight:
      setGeometry(l - width(), 0, width(), h);
      break;
    case alClient:
      setGeometry(0, 0, l, h);
      break;
    case alNone:
      break;
  }
}

bool TPanel::eventFilter(QObject* watched, QEvent* event) {
  // The parent already has its new size when Qt sends Resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) AppliqueAlignement();
  return QFrame::eventFilter(watched, event);
}

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  QRect r = rect();
  if (borderStyle_ == bsSingle) {
    p.setPen(QColor(0, 0, 0));
    // drawRect reaches one pixel beyond the given width and height, hence the -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  DessineBiseau(p, r, bevelOuter_);
  DessineBiseau(p, r, bevelInner_);
  if (!caption_.empty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, plat::text::ToQString(caption_));
  }
}

void CouleurFond(QWidget* widget, std::int32_t couleur) {
  if (widget == nullptr) return;
  // A panel must go through SetColor, or its next AppliqueCouleur would bring back the old color_.
  if (auto* panel = dynamic_cast<TPanel*>(widget)) {
    panel->SetColor(couleur);
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, VersQColor(couleur));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void CouleurTexte(QLabel* label, std::int32_t couleur) {
  if (label == nullptr) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, VersQColor(couleur));
  label->setPalette(palette);
}
