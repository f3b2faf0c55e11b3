/*
 * Keeps a fixed table of small floating windows, each showing a rectangle cut out of a live
 * picture and stretched to the window. CreeMultiVues fills the table; the other functions skip
 * empty slots, so they can be called before it. AfficheMultiVues refreshes the visible windows set
 * to a channel, and each window keeps its last cut-out in zone_ so that a resize can redraw it
 * without a new picture. The settings functions copy place, source and rectangle between a window
 * and a TReglageMultiVue.
 */
#include "viewer/app/outils/multi_vue.h"

#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>

#include "suite/controls/panel.h"
#include "suite/etat_processus.h"
#include "suite/look.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/core/overlay_data.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/tile_picture.h"

TDMultiVue* FenetresMultiVue[kNbMultiVues] = {};
static const TInscriptionEtat InscriptionFenetresMultiVue{FenetresMultiVue};

namespace {

void MontreZone(TDMultiVue& f, QLabel& image, const QImage& zone) {
  // No cut-out exists until a first picture has been shown, and a resize may come before that.
  if (zone.isNull()) return;
  image.setPixmap(QPixmap::fromImage(
      zone.scaled(f.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

}  // namespace

void LitFenetreMultiVue(int k, TReglageMultiVue& r) {
  TDMultiVue* m = k >= 0 && k < kNbMultiVues ? FenetresMultiVue[k] : nullptr;
  // A number out of range or an empty slot leaves r as the caller filled it.
  if (m == nullptr) return;
  r.Visible = m->isVisible() ? 1 : 0;
  // x() and y() include the window frame while width() and height() leave it out. move() and
  // resize() in AppliqueFenetreMultiVue follow the same convention, so a saved window returns to
  // its place.
  r.Gauche = m->x();
  r.Haut = m->y();
  r.Largeur = m->width();
  r.Hauteur = m->height();
  r.Source = m->Emplacement;
  r.SourceGauche = m->ImageX1;
  r.SourceHaut = m->ImageY1;
  r.SourceDroite = m->ImageX2;
  r.SourceBas = m->ImageY2;
}

void AppliqueFenetreMultiVue(int k, const TReglageMultiVue& r) {
  TDMultiVue* m = k >= 0 && k < kNbMultiVues ? FenetresMultiVue[k] : nullptr;
  if (m == nullptr) return;
  m->move(r.Gauche, r.Haut);
  // A size that isn't positive in both directions is ignored and the current one kept.
  if (r.Largeur > 0 && r.Hauteur > 0) m->resize(r.Largeur, r.Hauteur);
  m->Emplacement = r.Source;
  m->ImageX1 = r.SourceGauche;
  m->ImageY1 = r.SourceHaut;
  m->ImageX2 = r.SourceDroite;
  m->ImageY2 = r.SourceBas;
  // Visibility comes last, so a window being shown already has its place and source.
  m->setVisible(r.Visible != 0);
}

TDMultiVue::TDMultiVue(QWidget* owner) : plat::Form(owner) {
  setObjectName("DMultiVue");
  SetCaption("Multi-vues");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  resize(312, 214);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(rect());
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TDMultiVue::FormCreate() {
  setAutoFillBackground(true);
  CouleurFond(this, LookCommun.LookCouleurFond);
}

void TDMultiVue::FormCloseQuery(bool& canClose) {
  // In use while shown: the close box only hides it.
  canClose = false;
  hide();
}

void TDMultiVue::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  Image1->setGeometry(rect());
  MontreZone(*this, *Image1, zone_);
}

void AfficheMultiVue(TDMultiVue& f) {
  TImageTuile* source = ImageTuile(0);
  if (source == nullptr || !source->APicture()) return;
  const QImage& image = source->Picture();
  // The right and bottom edges are exclusive: ImageX1 = 100 and ImageX2 = 260 give a width of 160.
  const QRect zone(f.ImageX1, f.ImageY1, f.ImageX2 - f.ImageX1, f.ImageY2 - f.ImageY1);
  // An empty or reversed rectangle, or one wholly outside the picture, leaves the previous view in
  // place. A partial overlap is enough, as copy() also accepts a rectangle that runs past the
  // edges.
  if (zone.width() < 1 || zone.height() < 1 || !image.rect().intersects(zone)) return;
  f.zone_ = image.copy(zone);
  MontreZone(f, *f.Image1, f.zone_);
}

void AfficheMultiVues(int voie) {
  for (TDMultiVue* m : FenetresMultiVue) {
    if (m != nullptr && m->isVisible() && m->Emplacement == voie) AfficheMultiVue(*m);
  }
}

void MasqueMultiVues() {
  for (TDMultiVue* m : FenetresMultiVue) {
    if (m != nullptr) m->hide();
  }
}

void CreeMultiVues() {
  for (TDMultiVue*& m : FenetresMultiVue) {
    if (m != nullptr) continue;
    m = plat::NewForm<TDMultiVue>(LecteurPrincipale);
    // m refers to the slot of the global table, not to a loop copy, so the capture stays valid
    // after the loop. Emptying the slot keeps the other functions off a destroyed window and lets
    // a later call make a new one.
    QObject::connect(m, &QObject::destroyed, [&m] { m = nullptr; });
  }
}

// Uses the same test as AfficheMultiVues, so true means that a refresh for this channel has at
// least one window to serve.
bool MultiVueDeLaVoie(int voie) {
  for (TDMultiVue* m : FenetresMultiVue) {
    if (m != nullptr && m->isVisible() && m->Emplacement == voie) return true;
  }
  return false;
}
