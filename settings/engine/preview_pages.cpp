/*
 * Keeps the drawing targets of the camera-related pages and paints the grey pictures shown while
 * there is no live one. The drawing functions ask ImageApercuOuverte for the label, which in turn
 * asks PageApercuOuverte about each page type; a page counts only when it is both registered and
 * open. When no label is found they paint nothing.
 */
#include "settings/engine/preview_pages.h"
#include "settings/engine/open_pages.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

std::string TexteVide(int) {
  return {};
}

// Indexed by the value of TTypePageApercu, so kNbPagesApercu must follow that enum.
TPageApercu Pages[kNbPagesApercu];
bool PagesEnregistrees[kNbPagesApercu] = {};

bool PageOuverte(TTypePageApercu type) {
  switch (type) {
    case TTypePageApercu::Camera:
      return PagesOuvertes.Ouverte<TFormCamera>();
    case TTypePageApercu::Sensor:
      return PagesOuvertes.Ouverte<TFormSensor>();
    case TTypePageApercu::Circulation:
      return PagesOuvertes.Ouverte<TFormCirculation>();
    case TTypePageApercu::Objet:
      return PagesOuvertes.Ouverte<TFormObjet>();
    case TTypePageApercu::Tracking:
      return PagesOuvertes.Ouverte<TFormTracking>();
  }
  return false;
}

}  // namespace

std::string (*MessageLangueApercu)(int n) = TexteVide;
std::string (*LibelleLangueApercu)(int n) = TexteVide;

void EnregistrePageApercu(TTypePageApercu type, const TPageApercu& page) {
  Pages[static_cast<int>(type)] = page;
  PagesEnregistrees[static_cast<int>(type)] = true;
}

void RetirePageApercu(TTypePageApercu type) {
  // Emptying the entry drops the pointers to the controls of a page that is going away.
  Pages[static_cast<int>(type)] = TPageApercu{};
  PagesEnregistrees[static_cast<int>(type)] = false;
}

TPageApercu* PageApercuOuverte(TTypePageApercu type) {
  const int i = static_cast<int>(type);
  if (!PagesEnregistrees[i] || !PageOuverte(type)) return nullptr;
  return &Pages[i];
}

QLabel* ImageApercuOuverte() {
  QLabel* image = nullptr;
  for (TTypePageApercu type :
       {TTypePageApercu::Camera, TTypePageApercu::Sensor, TTypePageApercu::Circulation,
        TTypePageApercu::Objet, TTypePageApercu::Tracking}) {
    if (TPageApercu* p = PageApercuOuverte(type); p != nullptr && p->Image != nullptr) {
      image = p->Image;
    }
  }
  return image;
}

void AfficheGrisApercu() {
  QLabel* image = ImageApercuOuverte();
  if (image == nullptr) return;
  QPixmap gris(image->width(), image->height());
  gris.fill(QColor(0x80, 0x80, 0x80));
  image->setPixmap(gris);
  // Paints at once instead of waiting for the event loop, which does not run while
  // DeconnecteCamera polls.
  image->repaint();
}

void AfficheMessageApercu(const std::string& texte) {
  if (TPageApercu* cam = PageApercuOuverte(TTypePageApercu::Camera);
      cam != nullptr && cam->ButtonOk != nullptr && cam->BtnConnecte != nullptr &&
      cam->ButtonOk->isHidden()) {
    cam->BtnConnecte->setVisible(true);
  }
  QLabel* image = ImageApercuOuverte();
  if (image == nullptr) return;
  try {
    const int largeur = image->width();
    const int hauteur = image->height();
    QPixmap picture(largeur, hauteur);
    picture.fill(QColor(0x80, 0x80, 0x80));
    // A label of zero width or height gives a null pixmap, on which a painter cannot start.
    if (!picture.isNull()) {
      QPainter peintre(&picture);
      QFont police("Arial");
      police.setPointSize(10);
      peintre.setFont(police);
      peintre.setPen(QColor(0xFF, 0xFF, 0xFF));
      const QString q = QString::fromLatin1(texte.data(), static_cast<int>(texte.size()));
      const QFontMetrics mesures(police);
      const int x = largeur / 2 - mesures.horizontalAdvance(q) / 2;
      const int y = hauteur / 2 - mesures.height() / 2;
      // drawText takes the baseline, so the ascent is added to the top of the line: height 240,
      // font height 16 and ascent 12 give 112, then 124.
      peintre.drawText(x, y + mesures.ascent(), q);
    }
    image->setPixmap(picture);
    image->repaint();
  } catch (...) {
  }
}
