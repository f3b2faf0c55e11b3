// Drawing of contours with the mouse on a camera's live preview, shared by the motion-
// detection page (closed regions of up to 10 vertices) and the wrong-way page (doors: a
// barrier of two points and a third point on the forbidden side).
//
// The contours live in a working copy in the page, in whole percent of the displayed
// picture, and reach the camera record only when the page is stored. A click on the preview
// with the current contour's box checked starts a drawing of that contour; every release
// over the picture adds a point; the drawing ends at the page's maximum, at the release
// after a double click, on Ok and Annuler, and when the left button is pressed on any
// control of the program outside the preview panel (that press is consumed). The page
// watches the application's presses itself while it draws: the main window has no hook for
// it.
//
// The preview display puts the live picture into the page's Image; the page paints its
// working contours over it, and the analysis results (motion blobs, followed objects) that
// it reads from the preview analysis every 40 ms, together with the red detection
// indicator.
//
// Everything runs on the main thread; the working copy needs no lock. The analysis results
// are read under the data lock.
#pragma once

#include <QColor>
#include <QPoint>
#include <cstdint>

#include "platform/forms/form.h"
#include "suite/records/camera.h"
#include "settings/pages/detection_widgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QTimer;
class TPanel;
class TQSBouton;

inline constexpr int kNbContours = 4;
inline constexpr int kNbMaxPointsContour = 20;
inline constexpr int kNbMaxSommetsRegion = 10;
inline constexpr int kNbPointsPorte = 3;
// Within this many percentage points the second point of a door takes the first one's x
// (or y): the barrier snaps to vertical or horizontal.
inline constexpr int kAccrochePorte = 10;

// Working copy of the four contours.
struct TContoursSaisie {
  std::int32_t NbPoints[kNbContours] = {};
  TPointImage Points[kNbContours][kNbMaxPointsContour] = {};
};

enum class TTypeContour { Region, Porte };

// Percent of a release at (x, y) over a w x h picture: x * 100 / w and y * 100 / h, the
// quotient truncated toward zero (a release outside the picture gives a value below 0 or
// above 99). w and h must not be 0.
TPointImage PointPourcent(int x, int y, int w, int h);
// A door's second point snapped onto its first: x (y) taken from the first point when the
// two differ by less than kAccrochePorte.
TPointImage AccrochePorte(TPointImage point, TPointImage premier);
// Pixel place of a percent point on a w x h picture.
QPoint PointAffiche(TPointImage point, int w, int h);

// The arrow of a complete door in pixels: from the barrier's middle, perpendicular to it,
// towards the side of the third point (shaft 50 pixels, two head strokes of 20 pixels at
// 45 degrees). Invalid when the direction cannot be told (a barrier of one point with the
// third point on it).
struct TFlechePorte {
  bool Valide = false;
  QPointF Milieu;
  QPointF Pointe;
  QPointF Tete1;
  QPointF Tete2;
};
TFlechePorte FlechePorte(QPoint p1, QPoint p2, QPoint p3);

// Base of the two drawing pages: the preview, the contour boxes and squares, the drawing
// hint and state, the slider panel and the page frame.
class TFormContours : public plat::Form {
  Q_OBJECT

 public:
  TFormContours(QWidget* owner, TTypeContour type);
  ~TFormContours() override;

  // --- Frame ---
  TPanel* PanelFenetreSaisie = nullptr;
  TPanel* PanelTitre = nullptr;
  QLabel* LabelForm = nullptr;
  TPanel* PanelBoutons = nullptr;
  TQSBouton* ButtonOk = nullptr;
  TQSBouton* ButtonCancel = nullptr;

  // --- Preview and contours ---
  TPanel* PanelImage = nullptr;
  TImageApercu* Image = nullptr;
  QLabel* ImageFeedback = nullptr;  // the analysis' motion view
  TPanel* PanelRegions = nullptr;
  QCheckBox* cbRegion1 = nullptr;
  QCheckBox* cbRegion2 = nullptr;
  QCheckBox* cbRegion3 = nullptr;
  QCheckBox* cbRegion4 = nullptr;
  TShapeTrace* ShapeTrace1 = nullptr;
  TShapeTrace* ShapeTrace2 = nullptr;
  TShapeTrace* ShapeTrace3 = nullptr;
  TShapeTrace* ShapeTrace4 = nullptr;
  QLabel* LabelTraceZones = nullptr;  // the drawing hint
  QLabel* LabelDetection = nullptr;   // red indicator

  // --- Sliders ---
  TPanel* PanelPotars = nullptr;
  QLabel* LabelSensibilite = nullptr;
  TQSSlide* PotarSensibilite = nullptr;
  QLineEdit* EditSensibilite = nullptr;
  QLabel* LabelSeuil = nullptr;
  TQSSlide* PotarSeuil = nullptr;
  QLineEdit* EditSeuil = nullptr;

  // --- Page state ---
  std::int32_t IdCamera = 0;  // set by the dispatcher
  int IndexCam = -1;
  std::uint8_t Modifie = 0;
  TContoursSaisie ContoursSaisie;
  int RegionCourante = 0;
  bool ModeTrace = false;
  bool FinTraceDemandee = false;

  // Box and square of contour i (0..3).
  QCheckBox* cbRegion(int i) const;
  TShapeTrace* ShapeTrace(int i) const;
  TTypeContour Type() const { return type_; }
  int MaxPoints() const;

  // --- Drawing handlers (n = 1..4) ---
  void cbRegionClick(int n);
  void ShapeTraceMouseUp(int n);
  void ImageClick();
  void ImageDblClick();
  // A release at (x, y) over a w x h picture control.
  void ImageMouseUp(Qt::MouseButton bouton, int x, int y, int w, int h);
  void AfficheRegionCourante();
  virtual void EffaceRegions();
  // The hint refresh (the page shows or hides what goes with a drawing).
  virtual void AfficheModeTrace();
  // Common end of a drawing.
  void FinTrace();
  // A press outside the preview panel during a drawing: the drawing ends, the double-click
  // request is dropped and the modified state refreshed.
  void FinTraceExterieure();

  // --- Page protocol of the derived page ---
  virtual bool ChargeSaisie() = 0;
  virtual bool ValideSaisie(bool bDemande) = 0;
  virtual void MajEtatSaisie() = 0;

  // Ok: ends a drawing, stores the page and saves the settings when it was stored.
  void ButtonOkClick();
  // Annuler: ends a drawing and, once confirmed, reloads the page.
  void ButtonCancelClick();

  // One overlay step (every 40 ms while the page exists): reads the analysis results,
  // refreshes the indicator and repaints the preview.
  void RafraichitApercu();
  QTimer* TimerApercu = nullptr;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The input panel is enabled: the change handlers act only then.
  bool Saisie() const;
  // What the derived page reads from the analysis and paints over the contours.
  virtual void LitResultats() {}
  virtual void PeintResultats(QPainter& peintre, QSize taille) {
    (void)peintre;
    (void)taille;
  }
  // The page's activation (it became shown).
  virtual void FormActivate() {}
  void PeintContours(QPainter& peintre, QSize taille) const;

  // Writes the page into the camera's record (derived page).
  virtual bool Stocke() = 0;
  // The storing step of ValideSaisie: Stocke (an exception counts as a failure, shown as the
  // storing error), then the state refresh; the configuration is marked changed.
  bool StockeSaisie();

  TCadrePage Cadre;

 private:
  TTypeContour type_;
};
