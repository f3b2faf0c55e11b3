/*
 * Supplies the parts from which the detection pages are built: access to the preview's engine
 * threads, the picture control, contour squares, sliders, a scope, and helpers for texts and image
 * files. The picture and the squares pass mouse events on through callbacks, and an unset callback
 * is skipped. The squares and the scope keep what they are given and ask for a repaint, so their
 * drawing happens later, in paintEvent.
 */
#include "settings/pages/detection_widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_ana_simplifiee.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

using plat::text::FromQString;
using plat::text::ToQString;

namespace {

constexpr int kLargeurPouce = 11;
constexpr int kHauteurPotar = 22;

const QColor kGris(0x80, 0x80, 0x80);

}  // namespace

// The index is copied once, so the value tested is the value used. An index outside the table
// gives null, which callers must expect.
TH_RecupVideo* AcquisitionApercuPage() {
  const std::int32_t i = IndiceApercu;
  return i >= 0 && i < kNbMaxRecupVideo ? ThreadsMoteur.TabRecupVideo[i] : nullptr;
}

TH_analyse* AnalyseApercuPage() {
  const std::int32_t i = IndiceApercu;
  return i >= 0 && i < kNbMaxAnalyse ? ThreadsMoteur.TabAnalyse[i] : nullptr;
}

// Bounded by the acquisition limit, kNbMaxRecupVideo, unlike the table of full analyses above.
Th_ana_simplifiee* AnaSimplifieeApercuPage() {
  const std::int32_t i = IndiceApercu;
  return i >= 0 && i < kNbMaxRecupVideo ? ThreadsMoteur.TabAnaSimplifiee[i] : nullptr;
}

// --- Preview picture -------------------------------------------------------------------

TImageApercu::TImageApercu(QWidget* parent) : QLabel(parent) {
  setScaledContents(true);
}

// Replaces QLabel's own painting. The picture is stretched over the whole control without keeping
// its proportions, so a percentage of the control is the same percentage of the picture, which the
// contour points rely on.
void TImageApercu::paintEvent(QPaintEvent*) {
  QPainter peintre(this);
  const QPixmap image = pixmap();
  if (image.isNull()) {
    peintre.fillRect(rect(), kGris);
  } else {
    peintre.drawPixmap(rect(), image);
  }
  if (Superposition) {
    peintre.setRenderHint(QPainter::Antialiasing, true);
    // Runs with or without a picture. The painter exists only during this call, so the callback
    // must not keep it.
    Superposition(peintre, size());
  }
}

void TImageApercu::mousePressEvent(QMouseEvent* event) {
  // The picture takes its presses: they do not go on to the controls around it.
  event->accept();
}

void TImageApercu::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A click needs the left button and a release inside the picture. OnClick has to run before
  // OnMouseUp: ImageClick opens the drawing, and ImageMouseUp then lays the first point from the
  // same release.
  if (event->button() == Qt::LeftButton && !apresDoubleClic_ && rect().contains(p) && OnClick) {
    OnClick();
  }
  apresDoubleClic_ = false;
  // Called for each release, whatever the button; after a drag the position can lie outside the
  // picture.
  if (OnMouseUp) OnMouseUp(event->button(), p.x(), p.y());
}

void TImageApercu::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Keeps the release that ends a double click from counting as a click. When the first release of
  // a double click lays a door's third point, the drawing is already closed; a second OnClick
  // would start a new one and wipe the finished door.
  apresDoubleClic_ = true;
  if (OnDblClick) OnDblClick();
}

// --- Contour squares -------------------------------------------------------------------

TShapeTrace::TShapeTrace(QWidget* parent, const char* nom, QColor couleur)
    : QFrame(parent), couleur_(couleur) {
  setObjectName(nom);
  setFixedSize(18, 18);
}

void TShapeTrace::FixeLargeurPlume(int largeur) {
  // AfficheRegionCourante sets all four squares each time; this limits the repaint to those whose
  // width changes.
  if (largeur == plume_) return;
  plume_ = largeur;
  update();
}

void TShapeTrace::paintEvent(QPaintEvent*) {
  QPainter peintre(this);
  peintre.fillRect(rect(), couleur_);
  QPen plume(Qt::black);
  plume.setWidth(plume_);
  plume.setJoinStyle(Qt::MiterJoin);
  peintre.setPen(plume);
  // A pen is centred on its line, so the outline moves in by half the width. With width 3 in an 18
  // pixel square it runs from 1.5 to 16.5, and the stroke reaches the edges exactly.
  const double m = plume_ / 2.0;
  peintre.drawRect(QRectF(rect()).adjusted(m, m, -m, -m));
}

void TShapeTrace::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button());
}

QColor CouleurContour(int index) {
  switch (index) {
    case 0:
      return QColor(255, 0, 0);
    case 1:
      return QColor(0, 255, 0);
    case 2:
      return QColor(0, 0, 255);
    case 3:
      return QColor(255, 255, 0);
    default:
      return QColor(0, 0, 0);
  }
}

// --- Sliders ---------------------------------------------------------------------------

TQSSlide* NouveauPotar(QWidget* parent, const char* nom, double min, double max) {
  auto* potar = new TQSSlide(parent);
  potar->setObjectName(nom);
  potar->SetKind(sbHorizontal);
  potar->SetMin(min);
  potar->SetMax(max);
  potar->SetStep(1);
  potar->SetPosition(min);
  potar->resize(200, kHauteurPotar);
  // The picture and the drawing below share kLargeurPouce and must keep the same width.
  QImage pouce(kLargeurPouce, kHauteurPotar, QImage::Format_RGB32);
  pouce.fill(QColor(0xD0, 0xD0, 0xD0));
  potar->SetThumb(pouce);
  potar->setMinimumWidth(120);
  potar->setFixedHeight(kHauteurPotar);
  potar->setCursor(Qt::SizeHorCursor);
  // The lambda holds a plain pointer to the slider, which is valid because the slider itself owns
  // the callback.
  potar->OnDraw = [potar](QWidget*) {
    QPainter* p = potar->Canvas();
    if (p == nullptr) return;
    const int h = potar->height();
    const int w = potar->width();
    const bool actif = potar->isEnabled();
    // Groove.
    p->setPen(QColor(0x70, 0x70, 0x70));
    p->setBrush(QColor(0xF4, 0xF4, 0xF4));
    // The groove starts half a thumb from the left and is one thumb shorter than the control: for
    // a width of 200 it starts at 5 and is 189 wide.
    p->drawRect(QRect(kLargeurPouce / 2, h / 2 - 2, w - kLargeurPouce, 4));
    // Thumb.
    const QPoint place = potar->ThumbPlace();
    // Only the horizontal place comes from the slider. The outline pen adds one pixel to the right
    // and below, hence the width of 10 for a thumb of 11.
    const QRect pouce(place.x(), 1, kLargeurPouce - 1, h - 3);
    p->setPen(actif ? QColor(0x30, 0x30, 0x30) : QColor(0xA0, 0xA0, 0xA0));
    p->setBrush(actif ? QColor(0x5A, 0x8C, 0xD2) : QColor(0xC8, 0xC8, 0xC8));
    p->drawRoundedRect(pouce, 2, 2);
  };
  return potar;
}

// Cuts toward zero instead of rounding: 12.9 gives 12. The position must fit in 32 bits.
std::int32_t PositionEntiere(const TQSSlide* potar) {
  return static_cast<std::int32_t>(std::trunc(potar->Position()));
}

std::string TextePosition(double position) {
  // Fifteen significant digits hide binary rounding noise, and the 'g' format drops trailing
  // zeros, so 50.0 reads as 50.
  return FromQString(QString::number(position, 'g', 15));
}

// --- Scope -----------------------------------------------------------------------------

TScopeTailles::TScopeTailles(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
}

void TScopeTailles::SendData(const double* valeurs, int nombre) {
  // The values are copied, so the caller may reuse its array; a negative count empties the curve.
  donnees_.assign(valeurs, valeurs + std::max(0, nombre));
  update();
}

void TScopeTailles::FixeCurseur(double y) {
  curseur_ = y;
  update();
}

void TScopeTailles::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int marge = 46;
  const QRect zone(marge, 6, width() - marge - 6, height() - 12);
  // In a smaller area only the black background is drawn.
  if (zone.width() < 10 || zone.height() < 10) return;
  // The cursor takes part in the maximum, so its line stays on the scale even above all the data.
  double haut = curseur_;
  for (double v : donnees_) haut = std::max(haut, v);
  // Ten major divisions over a round full scale.
  double pas = 10;
  while (pas * 10 < haut * 1.1) pas *= (static_cast<long long>(pas) % 3 == 1 ? 2.5 : 2);
  // The loop keeps at least a tenth of headroom over the highest value. For 200 it needs 220: a
  // step of 10 reaches only 100, the next step of 25 gives a full scale of 250.
  const double echelle = pas * 10;
  QFont police = p.font();
  police.setPixelSize(9);
  p.setFont(police);
  for (int i = 0; i <= 10; ++i) {
    const int y = zone.bottom() - static_cast<int>(zone.height() * i / 10.0);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawLine(zone.left(), y, zone.right(), y);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawLine(zone.left() - 4, y, zone.left(), y);
    // Every second line gets a figure; with a step of 25 these are 0, 50, 100 and so on.
    if (i % 2 == 0) {
      p.drawText(QRect(0, y - 6, marge - 6, 12), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(static_cast<long long>(pas * i)));
    }
  }
  // Turns a value into a pixel row, with 0 at the bottom; negative values are held on the bottom
  // line.
  auto yDe = [&](double v) {
    return zone.bottom() -
           static_cast<int>(std::lround(zone.height() * std::clamp(v / echelle, 0.0, 1.0)));
  };
  if (donnees_.size() >= 2) {
    QPainterPath chemin;
    // The spacing is fixed for 200 values, which fill the width; 100 values cover about half of
    // it.
    const double dx = zone.width() / 199.0;
    for (std::size_t i = 0; i < donnees_.size(); ++i) {
      const QPointF point(zone.left() + dx * static_cast<double>(i), yDe(donnees_[i]));
      if (i == 0)
        chemin.moveTo(point);
      else
        chemin.lineTo(point);
    }
    p.setPen(QPen(Qt::red, 1));
    p.drawPath(chemin);
  }
  // Drawn last so that the cursor line lies over the curve.
  p.setPen(QPen(QColor(0, 255, 0), 1));
  const int yc = yDe(curseur_);
  p.drawLine(zone.left(), yc, zone.right(), yc);
}

// --- Small controls --------------------------------------------------------------------

QLineEdit* NouvelEditPositionPage(QWidget* parent, const char* nom) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(nom);
  e->setReadOnly(true);
  e->setFixedWidth(44);
  e->setAlignment(Qt::AlignRight);
  return e;
}

QLabel* NouvelIndicateurDetection(QWidget* parent) {
  QLabel* l = page_ui::NouveauLabel(parent, "LabelDetection",
                                    "D\xE9"
                                    "tection");
  l->setStyleSheet(
      "QLabel { color: white; background: red; font-weight: bold; padding: 1px 6px; }");
  l->setAlignment(Qt::AlignCenter);
  // Hidden from the start; the page shows it on a detection.
  l->hide();
  return l;
}

QLabel* NouvelleImagePage(QWidget* parent, const char* nom, int largeur, int hauteur) {
  auto* image = new QLabel(parent);
  image->setObjectName(nom);
  image->setFixedSize(largeur, hauteur);
  image->setScaledContents(true);
  QPixmap gris(largeur, hauteur);
  gris.fill(kGris);
  image->setPixmap(gris);
  return image;
}

void FixeRadio(QRadioButton* bouton, bool coche) {
  if (bouton->isChecked() == coche) return;
  if (coche) {
    bouton->setChecked(true);
    return;
  }
  // Qt refuses to uncheck the checked button of an auto-exclusive set, so the exclusivity is
  // lifted for the change and then restored to what it was. Checking needs no such step, since Qt
  // then unchecks the neighbours itself.
  const bool exclusif = bouton->autoExclusive();
  bouton->setAutoExclusive(false);
  bouton->setChecked(false);
  bouton->setAutoExclusive(exclusif);
}

// Check boxes and radio buttons are covered by QAbstractButton. A null pointer or another kind of
// control gives an empty text.
std::string TexteControle(const QWidget* controle) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(controle)) return FromQString(b->text());
  if (const auto* l = qobject_cast<const QLabel*>(controle)) return FromQString(l->text());
  if (const auto* e = qobject_cast<const QLineEdit*>(controle)) return FromQString(e->text());
  return {};
}

// A null pointer or another kind of control is left alone, with no sign to the caller.
void FixeTexteControle(QWidget* controle, const std::string& texte) {
  if (auto* b = qobject_cast<QAbstractButton*>(controle)) {
    b->setText(ToQString(texte));
  } else if (auto* l = qobject_cast<QLabel*>(controle)) {
    l->setText(ToQString(texte));
  } else if (auto* e = qobject_cast<QLineEdit*>(controle)) {
    e->setText(ToQString(texte));
  }
}

// Decodes uncompressed 24-bit BMP files itself, which lets it also accept rows stored without
// padding, and leaves other contents to Qt's loader. A file that cannot be opened or decoded gives
// a null image, so callers test isNull().
QImage LitImageBmp(const std::string& cheminLocal) {
  QFile fichier(QString::fromLocal8Bit(cheminLocal.c_str()));
  if (!fichier.open(QIODevice::ReadOnly)) return {};
  const QByteArray octets = fichier.readAll();
  auto u32 = [&octets](int off) {
    std::uint32_t v = 0;
    // Assembles a little-endian value from its highest byte down: 36 00 00 00 in hex gives 54. The
    // four bytes must lie inside the file.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(octets[off + i]);
    return v;
  };
  // The size test has to stay first, as the header reads after it depend on it. The depth field
  // has only two bytes, hence the mask on the four that are read.
  if (octets.size() >= 54 && octets[0] == 'B' && octets[1] == 'M' && (u32(28) & 0xFFFF) == 24 &&
      u32(30) == 0) {
    const auto largeur = static_cast<std::int32_t>(u32(18));
    const auto hauteurBrute = static_cast<std::int32_t>(u32(22));
    // A negative height marks rows stored from top to bottom.
    const std::int32_t hauteur = hauteurBrute < 0 ? -hauteurBrute : hauteurBrute;
    const std::int64_t debut = u32(10);
    const std::int64_t tassee = static_cast<std::int64_t>(largeur) * 3;
    // Row length rounded up to a multiple of 4: a width of 5 makes 15 bytes, padded to 16.
    const std::int64_t alignee = (tassee + 3) / 4 * 4;
    const std::int64_t reste = octets.size() - debut;
    // The size limits bound the memory asked for. If the data offset lies beyond the end of the
    // file, reste is negative and the length test below fails.
    if (largeur > 0 && hauteur > 0 && largeur <= 16384 && hauteur <= 16384 && debut >= 54) {
      // The data length decides the layout: for 5 x 2 pixels, 32 bytes are read as padded rows of
      // 16, while 30 bytes are read as packed rows of 15.
      const std::int64_t pas = reste >= alignee * hauteur ? alignee : tassee;
      if (reste >= pas * hauteur) {
        QImage image(largeur, hauteur, QImage::Format_RGB32);
        for (std::int32_t y = 0; y < hauteur; ++y) {
          // With a positive height the bottom row is stored first, so in a picture 4 high, row 0
          // on screen comes from stored row 3.
          const std::int32_t ligne = hauteurBrute > 0 ? hauteur - 1 - y : y;
          const auto* src =
              reinterpret_cast<const std::uint8_t*>(octets.constData() + debut + pas * ligne);
          auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
          for (std::int32_t x = 0; x < largeur; ++x) {
            // The file stores blue, green, red, the reverse of qRgb's arguments.
            dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
          }
        }
        return image;
      }
    }
  }
  QImage image;
  image.loadFromData(octets);
  return image;
}

bool CopieFichierPage(const std::string& source, const std::string& cible) {
  const QString de = QString::fromLocal8Bit(source.c_str());
  const QString vers = QString::fromLocal8Bit(cible.c_str());
  // QFile::copy does not overwrite, so an existing target is removed first; if that fails, nothing
  // is copied.
  if (QFile::exists(vers) && !QFile::remove(vers)) return false;
  return QFile::copy(de, vers);
}
