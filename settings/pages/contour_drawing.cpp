/*
 * Turns mouse events on the preview into percent points of a working copy, and paints that copy
 * back over the picture. The picture control's callbacks lead to ImageClick, ImageDblClick and
 * ImageMouseUp, which share ModeTrace, RegionCourante and FinTraceDemandee; ImageClick opens a
 * drawing and ImageMouseUp fills and closes it. An application-wide event filter ends a drawing on
 * a press elsewhere. A timer started in FormCreate reads the analysis results and asks for a
 * repaint. Storing passes through StockeSaisie, which wraps the derived page's Stocke.
 */
#include "settings/pages/contour_drawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

namespace {

constexpr int kPeriodeApercuMs = 40;
constexpr int kLargeurPlumeContour = 3;
constexpr int kRayonPoint = 5;
constexpr double kTigeFleche = 50.0;
constexpr double kTeteFleche = 20.0;

}  // namespace

// The product is formed in 64 bits so that x * 100 cannot overflow. A release at x = 200 on a
// picture 640 wide gives 20000 / 640 = 31; one just left of the picture, at x = -3, still gives 0.
TPointImage PointPourcent(int x, int y, int w, int h) {
  // Integer arithmetic: C++ division truncates toward zero, as the pages need.
  return TPointImage{static_cast<std::int32_t>(static_cast<long long>(x) * 100 / w),
                     static_cast<std::int32_t>(static_cast<long long>(y) * 100 / h)};
}

// Each axis is tested on its own. With a first point (40, 20), a second point (45, 80) becomes
// (40, 80): 5 is under the limit, 60 is not. A difference of exactly 10 does not snap, and a point
// close on both axes falls onto the first one, a case FlechePorte handles.
TPointImage AccrochePorte(TPointImage point, TPointImage premier) {
  if (std::abs(static_cast<long long>(point.X) - premier.X) < kAccrochePorte) point.X = premier.X;
  if (std::abs(static_cast<long long>(point.Y) - premier.Y) < kAccrochePorte) point.Y = premier.Y;
  return point;
}

// Scales to the size being painted, so contours follow a resized preview. Truncation happens here
// a second time: pixel 200 of 640 is kept as 31 percent and comes back as 198.
QPoint PointAffiche(TPointImage point, int w, int h) {
  return QPoint(static_cast<int>(static_cast<long long>(w) * point.X / 100),
                static_cast<int>(static_cast<long long>(h) * point.Y / 100));
}

// Takes the barrier's perpendicular (-by, bx) and turns it round when its dot product with the
// vector from the middle to the third point is negative. For (100, 100), (100, 300) and a third
// point (160, 200), the perpendicular is (-200, 0) and the product -12000, so it becomes (200, 0)
// and the tip lands at (150, 200).
TFlechePorte FlechePorte(QPoint p1, QPoint p2, QPoint p3) {
  TFlechePorte f;
  f.Milieu = QPointF((p1.x() + p2.x()) / 2.0, (p1.y() + p2.y()) / 2.0);
  const double bx = p2.x() - p1.x();
  const double by = p2.y() - p1.y();
  const double cx = p3.x() - f.Milieu.x();
  const double cy = p3.y() - f.Milieu.y();
  double nx = -by;
  double ny = bx;
  if (nx == 0 && ny == 0) {
    // A barrier of one point: the arrow points at the third point.
    nx = cx;
    ny = cy;
  } else if (nx * cx + ny * cy < 0) {
    // A third point exactly on the barrier's line gives a product of 0 and no turn, so the arrow's
    // side then depends on the order in which the first two points were laid.
    nx = -nx;
    ny = -ny;
  }
  const double longueur = std::hypot(nx, ny);
  // Leaves before the division by a zero length; only Milieu is filled and Valide stays false,
  // which PeintContours tests before drawing.
  if (longueur == 0) return f;
  nx /= longueur;
  ny /= longueur;
  f.Valide = true;
  f.Pointe = QPointF(f.Milieu.x() + kTigeFleche * nx, f.Milieu.y() + kTigeFleche * ny);
  // The head strokes go back from the tip, 45 degrees either side of the shaft.
  const double c = std::cos(M_PI / 4);
  const double s = std::sin(M_PI / 4);
  // The reversed shaft direction is rotated by 45 degrees one way for Tete1 and the other way for
  // Tete2. For a tip at (150, 200) of an arrow pointing right, they end near (135.9, 185.9) and
  // (135.9, 214.1).
  const double rx = -nx;
  const double ry = -ny;
  f.Tete1 = QPointF(f.Pointe.x() + kTeteFleche * (rx * c - ry * s),
                    f.Pointe.y() + kTeteFleche * (rx * s + ry * c));
  f.Tete2 = QPointF(f.Pointe.x() + kTeteFleche * (rx * c + ry * s),
                    f.Pointe.y() + kTeteFleche * (-rx * s + ry * c));
  return f;
}

TFormContours::TFormContours(QWidget* owner, TTypeContour type) : plat::Form(owner), type_(type) {
  Cadre = CreeCadrePage(this, "", type == TTypeContour::Region ? "LabelVoieNom" : "LabelLibelle");
  PanelFenetreSaisie = Cadre.PanelFenetreSaisie;
  PanelTitre = Cadre.PanelTitre;
  LabelForm = Cadre.LabelForm;
  PanelBoutons = Cadre.PanelBoutons;
  ButtonOk = Cadre.ButtonOk;
  ButtonCancel = Cadre.ButtonCancel;

  QWidget* p = Cadre.PanelSaisie;
  PanelImage = page_ui::NouveauPanel(p, "PanelImage");
  Image = new TImageApercu(PanelImage);
  Image->setObjectName("Image");
  ImageFeedback = NouvelleImagePage(p, "ImageFeedback", 321, 245);

  PanelRegions = page_ui::NouveauPanel(p, "PanelRegions");
  const char* const nomsBoites[] = {"cbRegion1", "cbRegion2", "cbRegion3", "cbRegion4"};
  const char* const nomsCarres[] = {"ShapeTrace1", "ShapeTrace2", "ShapeTrace3", "ShapeTrace4"};
  QCheckBox** boites[] = {&cbRegion1, &cbRegion2, &cbRegion3, &cbRegion4};
  TShapeTrace** carres[] = {&ShapeTrace1, &ShapeTrace2, &ShapeTrace3, &ShapeTrace4};
  for (int i = 0; i < kNbContours; ++i) {
    *boites[i] = page_ui::NouvelleCase(PanelRegions, nomsBoites[i], "");
    *carres[i] = new TShapeTrace(PanelRegions, nomsCarres[i], CouleurContour(i));
    // The handlers count contours from 1, the arrays and RegionCourante from 0.
    const int n = i + 1;
    // Qt emits clicked for a user's click but not for setChecked, so code that sets a box does not
    // come back through cbRegionClick.
    connect(*boites[i], &QCheckBox::clicked, this, [this, n] { cbRegionClick(n); });
    (*carres[i])->OnMouseUp = [this, n](Qt::MouseButton) { ShapeTraceMouseUp(n); };
  }
  // The literal is cut after the escape because a hex escape takes in each hex digit that follows,
  // and the next letter, f, is one.
  LabelTraceZones = page_ui::NouveauLabel(p, "LabelTraceZones",
                                          "D\xE9"
                                          "finition de contours en cours...");
  LabelTraceZones->setStyleSheet("QLabel { color: #C00000; font-weight: bold; }");
  LabelTraceZones->hide();
  LabelDetection = NouvelIndicateurDetection(p);

  PanelPotars = page_ui::NouveauPanel(p, "PanelPotars");
  LabelSensibilite = page_ui::NouveauLabel(PanelPotars, "LabelSensibilite",
                                           "Sensibilit\xE9"
                                           " (*)");
  PotarSensibilite = NouveauPotar(PanelPotars, "PotarSensibilite", 1, 100);
  EditSensibilite = NouvelEditPositionPage(PanelPotars, "EditSensibilite");
  LabelSeuil = page_ui::NouveauLabel(PanelPotars, "LabelSeuil", "Seuil (*)");
  PotarSeuil = NouveauPotar(PanelPotars, "PotarSeuil", 1, type == TTypeContour::Porte ? 250 : 100);
  EditSeuil = NouvelEditPositionPage(PanelPotars, "EditSeuil");

  Image->OnClick = [this] { ImageClick(); };
  Image->OnDblClick = [this] { ImageDblClick(); };
  // The control's size is read at the release itself, since x and y are relative to that size.
  Image->OnMouseUp = [this](Qt::MouseButton b, int x, int y) {
    ImageMouseUp(b, x, y, Image->width(), Image->height());
  };
  Image->Superposition = [this](QPainter& peintre, QSize taille) {
    PeintContours(peintre, taille);
    PeintResultats(peintre, taille);
  };
  ButtonOk->OnClick = nullptr;
  ButtonCancel->OnClick = nullptr;

  TimerApercu = new QTimer(this);
  TimerApercu->setObjectName("TimerApercu");
  TimerApercu->setInterval(kPeriodeApercuMs);
  connect(TimerApercu, &QTimer::timeout, this, [this] { RafraichitApercu(); });
}

// qApp is null once the application object is gone; a page destroyed that late has no filter left
// to remove.
TFormContours::~TFormContours() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

QCheckBox* TFormContours::cbRegion(int i) const {
  switch (i) {
    case 0:
      return cbRegion1;
    case 1:
      return cbRegion2;
    case 2:
      return cbRegion3;
    case 3:
      return cbRegion4;
    default:
      return nullptr;
  }
}

TShapeTrace* TFormContours::ShapeTrace(int i) const {
  switch (i) {
    case 0:
      return ShapeTrace1;
    case 1:
      return ShapeTrace2;
    case 2:
      return ShapeTrace3;
    case 3:
      return ShapeTrace4;
    default:
      return nullptr;
  }
}

// Both limits stay below kNbMaxPointsContour, so a count under MaxPoints() is a valid index into
// Points.
int TFormContours::MaxPoints() const {
  return type_ == TTypeContour::Region ? kNbMaxSommetsRegion : kNbPointsPorte;
}

void TFormContours::FormCreate() {
  // The main window's stand-in for ending a drawing on a press elsewhere (see header).
  qApp->installEventFilter(this);
  TimerApercu->start();
}

void TFormContours::FormShow() {
  // The whole page panel when embedded, the screen otherwise.
  if (!isWindow() && parentWidget() != nullptr) {
    // This fits the page once; later size changes of the parent are followed in eventFilter.
    setGeometry(parentWidget()->rect());
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  FormActivate();
}

void TFormContours::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormContours::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

// Being installed on the application, this sees the events of other objects too, so each branch
// first checks which object is concerned. Besides the presses, it replaces the buttons when their
// panel is resized and keeps an embedded page as large as its parent.
bool TFormContours::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Qt delivers a press to the native window object before the widget. isWidgetType passes
      // over that first delivery and makes the cast to QWidget below valid.
      if (ModeTrace && watched->isWidgetType() &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* cible = static_cast<QWidget*>(watched);
        // A press that a control of the preview panel left to its parents goes on to them:
        // it still belongs to the preview panel.
        const bool remontee =
            cible->isAncestorOf(PanelImage) &&
            QRect(PanelImage->mapToGlobal(QPoint(0, 0)), PanelImage->size())
                .contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (cible != PanelImage && !PanelImage->isAncestorOf(cible) && !remontee) {
          FinTraceExterieure();
          return true;
        }
      }
      break;
    case QEvent::Resize:
      if (watched == PanelBoutons) {
        PlaceBoutonsPage(Cadre);
      } else if (watched == parentWidget() && !isWindow()) {
        setGeometry(parentWidget()->rect());
      }
      break;
    default:
      break;
  }
  return plat::Form::eventFilter(watched, event);
}

bool TFormContours::Saisie() const {
  // isEnabledTo looks at the panel and its parents up to the page, not at the page itself, so a
  // disabled page alone does not make this false.
  return PanelFenetreSaisie->isEnabledTo(const_cast<TFormContours*>(this));
}

// --- Choosing the current contour ------------------------------------------------------

void TFormContours::cbRegionClick(int n) {
  if (n < 1 || n > kNbContours) return;
  // The contour becomes current whether its box was just checked or unchecked; ImageClick tests
  // the box before it starts a drawing.
  RegionCourante = n - 1;
  AfficheRegionCourante();
  MajEtatSaisie();
}

void TFormContours::ShapeTraceMouseUp(int n) {
  if (n < 1 || n > kNbContours) return;
  RegionCourante = n - 1;
  QCheckBox* boite = cbRegion(n - 1);
  if (!boite->isChecked()) {
    // setChecked emits no clicked signal, hence the direct call of cbRegionClick. An already
    // checked box stays checked: the square selects a contour but does not switch it off.
    boite->setChecked(true);
    cbRegionClick(n);
  }
  AfficheRegionCourante();
}

void TFormContours::AfficheRegionCourante() {
  for (int i = 0; i < kNbContours; ++i) {
    QFont police = cbRegion(i)->font();
    police.setBold(i == RegionCourante);
    cbRegion(i)->setFont(police);
    ShapeTrace(i)->FixeLargeurPlume(i == RegionCourante ? 3 : 1);
  }
}

// Unchecking the boxes here triggers no handler, so MajEtatSaisie is not run and RegionCourante
// keeps its value.
void TFormContours::EffaceRegions() {
  for (int i = 0; i < kNbContours; ++i) cbRegion(i)->setChecked(false);
  ContoursSaisie = TContoursSaisie{};
}

// --- Drawing ---------------------------------------------------------------------------

void TFormContours::AfficheModeTrace() {
  LabelTraceZones->setVisible(ModeTrace);
}

void TFormContours::ImageClick() {
  // During a drawing the point is added by ImageMouseUp, which the same release calls next.
  if (ModeTrace) {
    MajEtatSaisie();
    return;
  }
  if (RegionCourante < 0 || RegionCourante >= kNbContours) return;
  if (!cbRegion(RegionCourante)->isChecked()) return;
  ModeTrace = true;
  AfficheModeTrace();
  // The previous contour is wiped from the working copy as soon as the drawing starts, and ending
  // the drawing early does not bring it back.
  for (auto& point : ContoursSaisie.Points[RegionCourante]) point = TPointImage{0, 0};
  ContoursSaisie.NbPoints[RegionCourante] = 0;
  MajEtatSaisie();
}

void TFormContours::ImageDblClick() {
  // Only a request: the first release of the double click has already laid its point, and the
  // release still to come ends the drawing without adding another at the same place.
  FinTraceDemandee = true;
}

void TFormContours::ImageMouseUp(Qt::MouseButton bouton, int x, int y, int w, int h) {
  if (bouton == Qt::RightButton) return;
  if (w == 0 || h == 0) return;
  // Tested before ModeTrace, so that a double click made when no drawing is open is used up by its
  // own release instead of ending a later drawing.
  if (FinTraceDemandee) {
    FinTrace();
    FinTraceDemandee = false;
    MajEtatSaisie();
    return;
  }
  if (!ModeTrace || RegionCourante < 0 || RegionCourante >= kNbContours) return;
  std::int32_t& nombre = ContoursSaisie.NbPoints[RegionCourante];
  // A count outside 0 to MaxPoints() - 1 starts again at 0, which keeps the write below inside the
  // array.
  if (nombre < 0 || nombre >= MaxPoints()) nombre = 0;
  TPointImage point = PointPourcent(x, y, w, h);
  // Only the second point snaps. The comparison is made in percent, after the conversion, so on a
  // wide picture it spans more pixels across than down.
  if (type_ == TTypeContour::Porte && nombre == 1) {
    point = AccrochePorte(point, ContoursSaisie.Points[RegionCourante][0]);
  }
  ContoursSaisie.Points[RegionCourante][nombre] = point;
  ++nombre;
  // For a door the third release brings the count to 3 and closes the drawing without a double
  // click.
  if (nombre >= MaxPoints()) FinTrace();
  MajEtatSaisie();
}

// Leaves FinTraceDemandee and the refresh of the page state to its callers.
void TFormContours::FinTrace() {
  ModeTrace = false;
  AfficheModeTrace();
}

void TFormContours::FinTraceExterieure() {
  ModeTrace = false;
  // A double click still waiting for its release would otherwise end the next drawing before its
  // first point.
  FinTraceDemandee = false;
  AfficheModeTrace();
  MajEtatSaisie();
}

// --- Overlay ---------------------------------------------------------------------------

void TFormContours::RafraichitApercu() {
  // Must come before update(), which only schedules the painting: PeintResultats then shows the
  // values just read.
  LitResultats();
  Image->update();
}

void TFormContours::PeintContours(QPainter& peintre, QSize taille) const {
  const int w = taille.width();
  const int h = taille.height();
  for (int i = 0; i < kNbContours; ++i) {
    // Caps the count at the array's size; zero or negative counts are passed over by the next
    // test.
    const int nombre = std::min(ContoursSaisie.NbPoints[i], kNbMaxPointsContour);
    if (!cbRegion(i)->isChecked() || nombre < 1) continue;
    QPen plume(CouleurContour(i));
    plume.setWidth(kLargeurPlumeContour);
    peintre.setPen(plume);
    peintre.setBrush(Qt::NoBrush);
    QPolygon points;
    for (int k = 0; k < nombre; ++k) points << PointAffiche(ContoursSaisie.Points[i][k], w, h);
    if (type_ == TTypeContour::Region) {
      // The region being drawn stays an open line, because drawPolygon would add the closing side
      // at once.
      const bool enCours = ModeTrace && i == RegionCourante;
      if (enCours && nombre == 1) {
        peintre.drawEllipse(points[0], kRayonPoint, kRayonPoint);
      } else if (enCours) {
        peintre.drawPolyline(points);
      } else {
        peintre.drawPolygon(points);
      }
      continue;
    }
    // A door is shown by stages: a circle for one point, the barrier for two, the arrow for three.
    // The third point itself is not marked; it shows only through the side the arrow takes.
    if (nombre == 1) {
      peintre.drawEllipse(points[0], kRayonPoint, kRayonPoint);
      continue;
    }
    peintre.drawLine(points[0], points[1]);
    if (nombre >= 3) {
      const TFlechePorte f = FlechePorte(points[0], points[1], points[2]);
      if (f.Valide) {
        peintre.drawLine(f.Milieu, f.Pointe);
        peintre.drawLine(f.Pointe, f.Tete1);
        peintre.drawLine(f.Pointe, f.Tete2);
      }
    }
  }
}

void TFormContours::ButtonOkClick() {
  setFocus();
  if (ModeTrace) FinTrace();
  // Saving follows only a successful validation; the state refresh below runs in both cases.
  if (ValideSaisie(false)) {
    if (FormReglage != nullptr) FormReglage->SauveTempo();
  }
  MajEtatSaisie();
}

void TFormContours::ButtonCancelClick() {
  // The drawing ends before the question is asked, so answering no keeps the points laid so far
  // but leaves drawing mode.
  if (ModeTrace) FinTrace();
  if (!ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) return;
  ChargeSaisie();
}

// Only exceptions derived from std::exception are turned into a failure. ConfigModifiee is set
// even when storing failed, so the return value alone tells the caller the outcome.
bool TFormContours::StockeSaisie() {
  bool resultat = true;
  try {
    resultat = Stocke();
  } catch (const std::exception&) {
    resultat = false;
  }
  if (!resultat) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
  }
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}
