/*
 * Shows the layouts as clickable miniatures drawn by the same geometry function that is asked for
 * tile rectangles by code, so no image files are needed. The layout code is the index shared by
 * kNoms, Images, the grid cells and DessinMosaique. Labels have no click signal, so eventFilter
 * finds the label released on and hands its index to ImageClick, which stores it and ends the
 * dialog.
 */
#include "viewer/app/outils/choix_mosaique.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "platform/text/format.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/live/mosaic.h"

namespace {

constexpr const char* kNoms[12] = {
    "BoutonMosaique16", "BoutonMosaique9",  "BoutonMosaique4",  "BoutonMosaique7",
    "BoutonMosaique6",  "BoutonMosaique1",  "BoutonMosaique13", "BoutonMosaique8",
    "BoutonMosaiqueP2", "BoutonMosaiqueP3", "BoutonMosaiqueP8", "BoutonMosaiqueP1"};

}  // namespace

QPixmap DessinMosaique(int code, int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::black);
  QPainter peintre(&p);
  peintre.setPen(QPen(Qt::white, 1));
  peintre.setBrush(QColor(70, 90, 120));
  TRectTuile tuiles[kNbTuilesMax];
  GeometrieTuiles(code, w, h, {}, {}, 0, tuiles);
  for (int t = 0; t < NbTuilesCode(code); ++t) {
    const TRectTuile& r = tuiles[t];
    // A one-pixel outline makes drawRect cover one pixel more than the size it is given, so a tile
    // 33 wide is drawn with 32. The floor of 1 keeps very small tiles visible.
    peintre.drawRect(r.Gauche, r.Haut, std::max(r.Largeur - 1, 1), std::max(r.Hauteur - 1, 1));
  }
  return p;
}

TDChoixMosaique::TDChoixMosaique(QWidget* owner) : plat::Form(owner) {
  setObjectName("DChoixMosaique");
  SetCaption("   Choix d'une mosaique");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // The grid needs 4 x 33 + 3 x 4 + 2 x 4 = 152 pixels across and 3 x 22 + 2 x 4 + 2 x 4 = 82
  // down. Larger miniatures need a larger window.
  setFixedSize(160, 84);
  auto* grille = new QGridLayout(this);
  grille->setContentsMargins(4, 4, 4, 4);
  grille->setSpacing(4);
  for (int code = 0; code < 12; ++code) {
    QLabel* image = new QLabel(this);
    image->setObjectName(kNoms[code]);
    image->setPixmap(DessinMosaique(code, 33, 22));
    image->setCursor(Qt::PointingHandCursor);
    image->installEventFilter(this);
    // Code 6, for example, goes to row 1, column 2.
    grille->addWidget(image, code / 4, code % 4);
    Images[code] = image;
  }
}

void TDChoixMosaique::FormCreate() {
  // Next to the button that opened it.
  QWidget* principale = Owner();
  // With another kind of owner, or without that button, the window isn't moved.
  if (auto* f = dynamic_cast<TLecteurPrincipale*>(principale)) {
    if (QWidget* bouton = f->findChild<QWidget*>("BoutonMosaiqueMultivues")) {
      const QPoint p = bouton->mapToGlobal(QPoint(0, 0));
      move(p.x(), p.y());
    }
  }
}

bool TDChoixMosaique::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (int code = 0; code < 12; ++code) {
      if (watched == Images[code]) {
        ImageClick(code);
        return true;
      }
    }
  }
  return plat::Form::eventFilter(watched, event);
}

void TDChoixMosaique::ImageClick(int code) {
  CodeMosaiqueChoisi = code;
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}
