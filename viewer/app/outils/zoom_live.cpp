/*
 * Shows an enlarged cut of the tile the pointer last moved over, by one of two paths. For the GDI
 * display, AfficheZoomLive maps the pointer from tile to picture pixels, ZoneZoomLive bounds the
 * area and Montre stretches the kept copy into Image1. In DirectX mode, AppliqueZoomNumerique
 * turns the same pointer marks into a percentage rectangle for the main window's ZoomDirectX hook,
 * after a slider move or a display tick. InstalleZoomLive registers the creator and CreeZoomLive
 * makes the single window.
 */
#include "viewer/app/outils/zoom_live.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/etat_processus.h"
#include "suite/look.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/qs_directx2.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/tile_picture.h"
#include "viewer/live/tile_set.h"

TDZoomLive* DZoomLive = nullptr;
static const TInscriptionEtat InscriptionDZoomLive{DZoomLive};

namespace {
// Mirrors the window's visibility for the display threads, because QWidget::isVisible may be asked
// on the GUI thread only.
std::atomic<bool> Visible{false};
}  // namespace

bool ZoomLiveVisible() {
  return Visible.load();
}

// With k = 40 and the pointer at (50, 20) in a 640 by 480 picture, the half sizes are 40 and 30.
// Columns 10 to 90 become 8 to 88 and rows -10 to 50 become 0 to 50, so the zone is {8, 0, 80,
// 50}.
bool ZoneZoomLive(int k, int px, int py, int largeurImage, int hauteurImage, TZoneZoom& zone) {
  if (k < 1) return false;
  const int hw = 1600 / k, hh = 1200 / k;
  // Cut at the picture's edges, never shifted; the columns start and end on multiples of 4.
  int x0 = std::max(px - hw, 0);
  x0 -= x0 % 4;
  const int y0 = std::max(py - hh, 0);
  int x1 = std::min(px + hw, largeurImage);
  x1 -= x1 % 4;
  const int y1 = std::min(py + hh, hauteurImage);
  zone = {x0, y0, x1 - x0, y1 - y0};
  // Empty when the pointer lies far outside the picture, or when the picture is under 4 columns
  // wide and x1 falls to 0. The zone is written even then, so callers must test the result.
  return zone.Largeur >= 1 && zone.Hauteur >= 1;
}

// Near the left edge the rectangle keeps its size, near the right edge it is cut. With zw = 50, cx
// = 10 gives 0 to 50, while cx = 90 starts at 65 and stops at 100, a width of 35. Rows work the
// same way.
TRectPourcent RectangleZoomNumerique(int cx, int cy, int zw, int zh) {
  auto bord = [](int c, int z) {
    int a = 0;
    if (z / 2 < c) a = c - z / 2 <= 100 ? c - z / 2 : 100 - z / 2;
    return std::max(a, 0);
  };
  const int x0 = bord(cx, zw), y0 = bord(cy, zh);
  const int x1 = std::min(x0 + zw, 100), y1 = std::min(y0 + zh, 100);
  return {x0, y0, x1 - x0, y1 - y0};
}

TDZoomLive::TDZoomLive(QWidget* owner, TJeuVoies& voies, TTuiles& tuiles,
                       const TDelaisViewer& delais)
    : plat::Form(owner), voies_(voies), tuiles_(tuiles) {
  setObjectName("DZoomLive");
  SetCaption("Zoom");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  resize(320, 273);
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  pile->setSpacing(0);
  Panel1 = new TPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(33);
  auto* ligne = new QHBoxLayout(Panel1);
  ligne->setContentsMargins(6, 2, 6, 2);
  Label1 = new QLabel(QStringLiteral("x4"), Panel1);
  Label1->setObjectName("Label1");
  JaugeZoom = new QSlider(Qt::Horizontal, Panel1);
  JaugeZoom->setObjectName("JaugeZoom");
  JaugeZoom->setRange(10, 40);
  // Set before the signal is connected, so the starting value does not call JaugeZoomChange.
  JaugeZoom->setValue(40);
  Label2 = new QLabel(QStringLiteral("x1"), Panel1);
  Label2->setObjectName("Label2");
  ligne->addWidget(Label1);
  ligne->addWidget(JaugeZoom, 1);
  ligne->addWidget(Label2);
  pile->addWidget(Panel1);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setAlignment(Qt::AlignCenter);
  // Without this, a QLabel asks for at least the size of its pixmap, and the window could grow but
  // not shrink again.
  Image1->setMinimumSize(1, 1);
  pile->addWidget(Image1, 1);
  QSDirectXH264_1 = new TQSDirectX2(this, delais);
  QSDirectXH264_1->setObjectName("QSDirectXH264_1");
  QSDirectXH264_1->setMinimumSize(1, 1);
  QSDirectXH264_1->hide();
  pile->addWidget(QSDirectXH264_1, 1);
  connect(JaugeZoom, &QSlider::valueChanged, this, [this] { JaugeZoomChange(); });
}

void TDZoomLive::FormCreate() {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(true);
  CouleurFond(this, LookCommun.LookCouleurFond);
}

void TDZoomLive::FormCloseQuery(bool& canClose) {
  // Refusing the close keeps the window alive, and with it DZoomLive and the control pointer lent
  // to the tile set.
  canClose = false;
  hide();
}

void TDZoomLive::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  // Scaled again from zone_, the unstretched cut, so repeated resizing does not add blur.
  Montre();
}

// The tiles' cursor follows the window (the cross while it shows): the display threads, which
// sleep while their tile has nothing new, are told.
void TDZoomLive::showEvent(QShowEvent* event) {
  plat::Form::showEvent(event);
  // Changed before the threads are told, so that a thread woken by the call reads the new state;
  // hideEvent keeps the same order.
  Visible = true;
  InvalideIconesAffichage(tuiles_, voies_);
}

void TDZoomLive::hideEvent(QHideEvent* event) {
  plat::Form::hideEvent(event);
  Visible = false;
  InvalideIconesAffichage(tuiles_, voies_);
}

void TDZoomLive::Montre() {
  if (zone_.isNull()) return;
  // Stretched with its proportions kept.
  Image1->setPixmap(QPixmap::fromImage(
      zone_.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TDZoomLive::MontreControleDirectX() {
  Image1->hide();
  QSDirectXH264_1->show();
}

void TDZoomLive::JaugeZoomChange() {
  // Outside DirectX mode the slider redraws nothing itself: the next AfficheZoomLive reads its new
  // value.
  if (EtatIncrustations.ModeDirectX != 0) AppliqueZoomNumerique(*this);
}

void AfficheZoomLive(TDZoomLive& f) {
  // The slider runs backwards: with its range of 10 to 40, value 40 gives k = 10 (x1) and value 10
  // gives k = 40 (x4).
  const int k = f.JaugeZoom->maximum() - (f.JaugeZoom->value() - f.JaugeZoom->minimum());
  if (k < 1) return;
  // Tile numbers count from 1 here, whereas ImageTuile takes an index from 0.
  const int n = f.tuiles_.DerniereSourisTuile;
  if (n < 1 || n > kNbTuilesMax) return;
  TImageTuile* tuile = ImageTuile(n - 1);
  if (tuile == nullptr || !tuile->APicture() || tuile->width() < 1 || tuile->height() < 1) return;
  const QImage& image = tuile->Picture();
  // Multiplied in 64 bits before dividing, to keep precision without overflow: x = 100 in a tile
  // 352 wide showing a 704-pixel picture gives px = 200.
  const int px = static_cast<int>(static_cast<std::int64_t>(image.width()) *
                                  f.tuiles_.DerniereSourisX / tuile->width());
  const int py = static_cast<int>(static_cast<std::int64_t>(image.height()) *
                                  f.tuiles_.DerniereSourisY / tuile->height());
  TZoneZoom zone;
  if (!ZoneZoomLive(k, px, py, image.width(), image.height(), zone)) return;
  // QImage::copy makes a deep copy, so zone_ stays valid after the tile receives another picture.
  f.zone_ = image.copy(zone.X0, zone.Y0, zone.Largeur, zone.Hauteur);
  f.Montre();
  f.SetCaption(plat::text::Format("(%d,%d) x %.1f", image.width(), image.height(), k * 0.1));
}

void AppliqueZoomNumerique(TDZoomLive& f) {
  if (EtatIncrustations.ModeDirectX == 0) return;
  // A value already in range is kept, so no valueChanged comes back here; a slider at 40 stays at
  // 40 but no longer stands at its right end.
  f.JaugeZoom->setMaximum(80);
  const int n = f.tuiles_.DerniereSourisTuile;
  if (n < 1 || n > kNbTuilesMax) return;
  int tw = 0, th = 0, zwc = 0, zhc = 0;
  if (LecteurPrincipale == nullptr) return;
  const TModulesFenetrePrincipale& m = LecteurPrincipale->Modules();
  if (!m.TailleControleTuile || !m.TailleControleTuile(n, tw, th)) return;
  // Both sizes are divisors below.
  if (tw < 1 || th < 1) return;
  if (!m.TailleControleZoom || !m.TailleControleZoom(zwc, zhc)) return;
  const int position = f.JaugeZoom->value(), maximum = f.JaugeZoom->maximum();
  const int cx = f.tuiles_.DerniereSourisX * 100 / tw, cy = f.tuiles_.DerniereSourisY * 100 / th;
  // A zoom control 320 wide, position 40 of 80 and a tile 400 wide give 320 * 40 * 100 / (80 *
  // 400) = 40 percent of the tile.
  const int zw = static_cast<int>(static_cast<std::int64_t>(zwc) * position * 100 /
                                  (static_cast<std::int64_t>(maximum) * tw));
  const int zh = static_cast<int>(static_cast<std::int64_t>(zhc) * position * 100 /
                                  (static_cast<std::int64_t>(maximum) * th));
  if (m.ZoomDirectX) {
    const TRectPourcent r = RectangleZoomNumerique(cx, cy, zw, zh);
    m.ZoomDirectX(r.Gauche, r.Haut, r.Largeur, r.Hauteur);
  }
}

void ReappliqueZoomNumerique(TJeuVoies& voies, TTuiles& tuiles) {
  if (tuiles.SourisBougee == 0) return;
  // Cleared before the other tests, so a move made while the window is hidden is not replayed once
  // it shows.
  tuiles.SourisBougee = 0;
  if (EtatIncrustations.ModeDirectX == 0 || DZoomLive == nullptr || !DZoomLive->isVisible()) return;
  const int voie = tuiles.DerniereSourisTuile - 1;
  if (voie < 0 || voie >= kNbTuilesMax) return;
  bool suivie = false;
  // When the lock is not obtained, suivie stays false and this move is dropped.
  if (voies.Verrou(voie) == 0) {
    suivie = voies[voie].DirectActif != 0 || voies[voie].LectureActive != 0;
    voies.Libere(voie);
  }
  // Called after the channel is released, so the window's hooks do not run under its lock.
  if (suivie) AppliqueZoomNumerique(*DZoomLive);
}

void CreeZoomLive(const TProprietaires& p) {
  if (DZoomLive != nullptr) return;
  TTuiles& tuiles = p.JeuTuiles;
  DZoomLive = plat::NewForm<TDZoomLive>(LecteurPrincipale, p.Voies, tuiles, p.Delais);
  TQSDirectX2* controle = DZoomLive->QSDirectXH264_1;
  tuiles.ControleZoomDirectX = controle;
  // The signal comes from the QObject destructor, when the hideEvent override can no longer run,
  // so Visible is reset here. The tile set must outlive the window, being captured by reference.
  QObject::connect(DZoomLive, &QObject::destroyed, [&tuiles, controle] {
    DZoomLive = nullptr;
    Visible = false;
    // A failed exchange overwrites its first argument, hence the local copy. The pointer is
    // cleared only if it still names this window's control.
    TQSDirectX2* attendu = controle;
    tuiles.ControleZoomDirectX.compare_exchange_strong(attendu, nullptr);
  });
}

void AfficheZoomLiveVisible() {
  if (DZoomLive != nullptr && DZoomLive->isVisible()) AfficheZoomLive(*DZoomLive);
}

void InstalleZoomLive(const TProprietaires& p) {
  // Nothing is created yet. The lambda copies p, but the owners p refers to must still exist when
  // the creator runs.
  EnregistreCreateurFenetre(TFenetreDemarrage::ZoomLive, [p] { CreeZoomLive(p); });
}
