// The live zoom window: a digital zoom that follows the pointer over the tiles. The slider
// chooses the factor (from "x1" at its right to "x4" at its left); the window shows the area
// round the pointer of the tile the pointer last moved over, at each new picture of that tile.
// Made once at start and kept to the end; the "Zoom" item of the tiles' menu shows and hides
// it, and its close box only hides it. It follows the pointer marks of the tile set it is
// handed, gives that set its display control, and tells the display threads of the channel set
// it is handed when it shows or hides (its display control waits by the tables it is handed).
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/forms/form.h"

class QLabel;
class QSlider;
class TJeuVoies;
class TPanel;
class TQSDirectX2;
struct TDelaisViewer;
struct TProprietaires;
struct TTuiles;

// The picture area round the pointer (GDI display), in the tile picture's pixels: x0, y0 the
// top left, w, h the size; false (nothing to show) when the area is empty or k < 1. k is the
// zoom divisor of the slider (10 for "x1" to 40 for "x4"); px, py the pointer in the picture.
struct TZoneZoom {
  int X0 = 0, Y0 = 0, Largeur = 0, Hauteur = 0;
};
bool ZoneZoomLive(int k, int px, int py, int largeurImage, int hauteurImage, TZoneZoom& zone);

// The source rectangle of the DirectX zoom, in percent of the tile: left, top, width,
// height. cx, cy: the pointer in percent of the tile; zw, zh: the rectangle's size in percent.
struct TRectPourcent {
  int Gauche = 0, Haut = 0, Largeur = 0, Hauteur = 0;
};
TRectPourcent RectangleZoomNumerique(int cx, int cy, int zw, int zh);

class TDZoomLive : public plat::Form {
  Q_OBJECT

 public:
  TDZoomLive(QWidget* owner, TJeuVoies& voies, TTuiles& tuiles, const TDelaisViewer& delais);

  TPanel* Panel1;
  QLabel* Label1;  // "x4"
  QSlider* JaugeZoom;
  QLabel* Label2;  // "x1"
  QLabel* Image1;
  // The accelerated display's control, in the place of Image1 once its graph is built.
  TQSDirectX2* QSDirectXH264_1;

  void JaugeZoomChange();
  void MontreControleDirectX();

 protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TJeuVoies& voies_;
  TTuiles& tuiles_;
  QImage zone_;
  void Montre();
  friend void AfficheZoomLive(TDZoomLive& fenetre);
  friend void AppliqueZoomNumerique(TDZoomLive& fenetre);
};
extern TDZoomLive* DZoomLive;
// The window is shown (read by the display threads).
bool ZoomLiveVisible();

// GDI display: the area round the pointer of the tile the pointer last moved over (the window's
// tile set's DerniereSourisTuile) into the window.
void AfficheZoomLive(TDZoomLive& fenetre);
// The same for the window of the start-up, when it is shown.
void AfficheZoomLiveVisible();
// DirectX display: the source rectangle of the window's own display control (through the main
// window's module ZoomDirectX; nothing outside DirectX mode). The display timer calls it again
// after a pointer move over a live or playing tile (ReappliqueZoomNumerique).
void AppliqueZoomNumerique(TDZoomLive& fenetre);

// Display timer: a pointer move since the last tick (the tile set's SourisBougee, read and
// cleared); in DirectX mode with the window shown, the zoom follows the pointer over a live or
// playing tile of the channel set.
void ReappliqueZoomNumerique(TJeuVoies& voies, TTuiles& tuiles);

// Start-up: the window on those owners (the channel set, the tile set, the wait tables), owned
// by the main window.
void CreeZoomLive(const TProprietaires& proprietaires);
void InstalleZoomLive(const TProprietaires& proprietaires);
