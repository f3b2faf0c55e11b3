/*
 * Edits the wrong-way detection of one camera: an on/off box, two sliders and a set of doors drawn
 * over the live preview. ChargeSaisie copies the camera's record into the widgets and the working
 * copy ContoursSaisie, MajEtatSaisie compares them with the record to show or hide the buttons,
 * and Stocke writes them back. Sliders and doors also go straight to the running acquisition,
 * before anything is saved. In the other direction, LitResultats copies the detector's results
 * into members from which PeintResultats draws. Data shared with the analysis is touched only
 * between a VerrouDonnees that returned 0 and LibereDonnees.
 */
#include "settings/pages/circulation_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using plat::text::FieldText;
using plat::text::ToQString;

namespace {

// In preview pixels: a followed object gets a circle 20 pixels across, whatever the resolution of
// the analysis.
constexpr int kRayonSuivi = 10;

constexpr TTexteDefaut kLibellesCirculation[] = {
    {6, "Sensibilit\xE9"},
    {7, "Seuil"},
    {8, "Actif"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {105, "Porte"},
    {238, "Annuler"},
    {280, "D\xE9tection Sens interdit"},
    {384,
     "D\xE9"
     "tection"},
};

// Messages are numbered apart from labels: 7 is the threshold label above but the cancel text
// here, so MessagePage and LibellePage are not interchangeable. Strings are cut after \xE9 where
// the next letter is a hex digit, such as the f of "finir", because the escape would otherwise
// swallow it.
constexpr TTexteDefaut kMessagesCirculation[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {51,
     "D\xE9"
     "finition de contours en cours..."},
    {52,
     "2 clics gauche pour d\xE9"
     "finir la barri\xE8re virtuelle et 1 clic gauche pour d\xE9"
     "finir le sens interdit."},
};

constexpr TTextesPage kTextesCirculation =
    TextesPage("circulation", kLibellesCirculation, kMessagesCirculation);

}  // namespace

const TTextesPage* TextesPageCirculation() {
  return &kTextesCirculation;
}

// The controls must exist before AppliqueLangue, which writes its texts straight into them.
TFormCirculation::TFormCirculation(QWidget* owner) : TFormContours(owner, TTypeContour::Porte) {
  EnregistreTextesPage(&kTextesCirculation);
  setObjectName("FormCirculation");
  CreeControles();
  AppliqueLangue();
}

TFormCirculation::~TFormCirculation() = default;

void TFormCirculation::CreeControles() {
  SetCaption("Sens de circulation");
  resize(780, 540);
  LabelLibelle = Cadre.LabelVoieNom;
  LabelForm->setText(ToQString("Sens de circulation"));
  QWidget* p = Cadre.PanelSaisie;

  // The 4 extra pixels and the offset of 2 leave a 2-pixel margin on every side of the picture.
  // Panel1 repeats the same measures for the motion view.
  PanelImage->setFixedSize(kLargeurApercu + 4, kHauteurApercu + 4);
  Image->setGeometry(2, 2, kLargeurApercu, kHauteurApercu);
  Panel1 = page_ui::NouveauPanel(p, "Panel1");
  Panel1->setFixedSize(kLargeurApercu + 4, kHauteurApercu + 4);
  // The parent is changed first because move takes coordinates relative to the parent.
  ImageFeedback->setParent(Panel1);
  ImageFeedback->move(2, 2);

  {
    QGridLayout* g = GrillePanel(PanelRegions);
    for (int i = 0; i < kNbContours; ++i) {
      g->addWidget(ShapeTrace(i), i, 0);
      g->addWidget(cbRegion(i), i, 1);
    }
    g->setColumnStretch(1, 1);
    // The empty row after the last door takes the spare height, which keeps the door rows together
    // at the top.
    g->setRowStretch(kNbContours, 1);
  }
  {
    QGridLayout* g = GrillePanel(PanelPotars);
    cbAlSensInterdit = page_ui::NouvelleCase(PanelPotars, "cbAlSensInterdit", "Actif");
    g->addWidget(cbAlSensInterdit, 0, 0, 1, 3);
    g->addWidget(LabelSensibilite, 1, 0);
    g->addWidget(PotarSensibilite, 1, 1);
    g->addWidget(EditSensibilite, 1, 2);
    g->addWidget(LabelSeuil, 2, 0);
    g->addWidget(PotarSeuil, 2, 1);
    g->addWidget(EditSeuil, 2, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
  }
  PanelAsterisque = NouveauPanelTexte(p, "PanelAsterisque", "LabelAide", &LabelAide);

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 6);
  colonne->setSpacing(6);
  auto* images = new QHBoxLayout;
  images->setSpacing(8);
  images->addWidget(PanelImage);
  images->addWidget(Panel1);
  images->addStretch(1);
  colonne->addLayout(images);
  auto* etat = new QHBoxLayout;
  etat->setSpacing(6);
  etat->addWidget(LabelDetection);
  etat->addWidget(LabelTraceZones);
  etat->addStretch(1);
  colonne->addLayout(etat);
  auto* panneaux = new QHBoxLayout;
  panneaux->setSpacing(8);
  PanelRegions->setFixedWidth(150);
  panneaux->addWidget(PanelRegions);
  panneaux->addWidget(PanelPotars, 1);
  colonne->addLayout(panneaux);
  colonne->addWidget(PanelAsterisque);
  colonne->addStretch(1);

  // Uses clicked rather than toggled: setChecked in ChargeSaisie does not emit clicked, so loading
  // a camera does not pass through this handler.
  connect(cbAlSensInterdit, &QCheckBox::clicked, this, [this] { cbAlSensInterditClick(); });
  PotarSensibilite->OnChange = [this](QWidget*) { PotarChange(); };
  // Both slider events share one handler. It rereads the positions instead of accumulating
  // changes, so running it twice for the same value gives the same result.
  PotarSensibilite->OnChanged = PotarSensibilite->OnChange;
  PotarSeuil->OnChange = [this](QWidget*) { PotarChange(); };
  PotarSeuil->OnChanged = PotarSeuil->OnChange;
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormCirculation::AppliqueLangue() {
  SetCaption(LibellePage(280));
  LabelForm->setText(ToQString(LibellePage(280)));
  // The camera's label replaces the caption at every load: a loaded page keeps it.
  if (IndexCam < 0) LabelLibelle->setText(ToQString(LibellePage(88)));
  cbAlSensInterdit->setText(ToQString(LibellePage(8)));
  // Doors are numbered from 0 in the arrays and from 1 on screen: index 0 reads "Porte 1".
  for (int i = 0; i < kNbContours; ++i) {
    cbRegion(i)->setText(ToQString(LibellePage(105) + " " + std::to_string(i + 1)));
  }
  LabelSensibilite->setText(ToQString(LibellePage(6)));
  LabelSeuil->setText(ToQString(LibellePage(7)));
  LabelDetection->setText(ToQString(LibellePage(384)));
  LabelTraceZones->setText(ToQString(MessagePage(51)));
  LabelAide->setText(ToQString(MessagePage(52)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

void TFormCirculation::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // Comes after the skin call, so that these panels copy the colour PanelFenetreSaisie has once
  // skinned.
  for (TPanel* panel : {PanelPotars, PanelRegions, PanelAsterisque}) {
    panel->SetColor(PanelFenetreSaisie->Color());
  }
  // The flag is cleared before AfficheModeTrace, which enables or disables the panels from it.
  ModeTrace = false;
  AfficheModeTrace();
  FinTraceDemandee = false;
  EffaceRegions();

  TPageApercu apercu;
  apercu.Image = Image;
  apercu.ImageFeedback = ImageFeedback;
  apercu.MajEtatSaisie = [this] { MajEtatSaisie(); };
  // The registration holds pointers to this form's widgets and a callback that captures the form,
  // so it must not outlive them; FormDestroy removes it.
  EnregistrePageApercu(TTypePageApercu::Circulation, apercu);
  TFormContours::FormCreate();
}

void TFormCirculation::FormDestroy() {
  TimerApercu->stop();
  RetirePageApercu(TTypePageApercu::Circulation);
}

void TFormCirculation::FormActivate() {
  ChargeSaisie();
}

bool TFormCirculation::eventFilter(QObject* watched, QEvent* event) {
  // Releases over the motion view count as releases over the preview, at the preview's
  // scale.
  if (watched == ImageFeedback && event->type() == QEvent::MouseButtonRelease) {
    auto* souris = static_cast<QMouseEvent*>(event);
    const QPoint p = souris->position().toPoint();
    ImageMouseUp(souris->button(), p.x(), p.y(), Image->width(), Image->height());
  }
  // The base still receives the release, and its answer decides whether the event goes on to the
  // widget.
  return TFormContours::eventFilter(watched, event);
}

// --- Loading ---------------------------------------------------------------------------

bool TFormCirculation::ChargeSaisie() {
  bool resultat = true;
  // Input stays off while the widgets hold a mix of the previous camera's values and the new ones.
  PanelFenetreSaisie->setEnabled(false);
  IndexCam = IndexCameraPage(IdCamera);
  // An unknown camera leaves the fields as they were and still returns true; only an exception
  // during the read returns false.
  if (IndexCam != -1) {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      LabelLibelle->setText(ToQString(FieldText(c.Libelle)));
      cbAlSensInterdit->setChecked(c.SensInterditActif != 0);
      PotarSensibilite->SetPosition(c.SensInterditSensibilite);
      PotarSeuil->SetPosition(c.SensInterditSeuil);
      EditSensibilite->setText(QString::number(c.SensInterditSensibilite));
      EditSeuil->setText(QString::number(c.SensInterditSeuil));
      for (int d = 0; d < kNbContours; ++d) {
        cbRegion(d)->setChecked(c.PorteActive[d] != 0);
        // Drawing works on this copy of the points; the camera's record keeps its own until
        // Stocke.
        for (int k = 0; k < kNbPointsPorte; ++k) ContoursSaisie.Points[d][k] = c.PortePoints[d][k];
        // The stored count is not read: every door loads as a complete one.
        ContoursSaisie.NbPoints[d] = kNbPointsPorte;
      }
    } catch (const std::exception&) {
      SignaleErreurLecture();
      resultat = false;
    }
  }
  RegionCourante = 0;
  AfficheRegionCourante();
  PanelFenetreSaisie->setEnabled(true);
  // Sends the loaded sliders and doors to the analysis, so the preview follows the new camera's
  // settings without waiting for an edit.
  AppliqueParametresAnalyse();
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormCirculation::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  // Without a valid record there is nothing to compare with, so the page counts as unmodified and
  // both buttons are hidden.
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    // Positions are compared as doubles: a slider at 50.4 counts as modified against a stored 50.
    modifie = cbAlSensInterdit->isChecked() != (c.SensInterditActif != 0) ||
              PotarSensibilite->Position() != static_cast<double>(c.SensInterditSensibilite) ||
              PotarSeuil->Position() != static_cast<double>(c.SensInterditSeuil);
    // The !modifie tests do more than save time. The body assigns modifie instead of accumulating
    // it, so without them an unchanged door after a changed one would reset it to false.
    for (int d = 0; d < kNbContours && !modifie; ++d) {
      modifie = cbRegion(d)->isChecked() != (c.PorteActive[d] != 0);
      for (int k = 0; k < kNbPointsPorte && !modifie; ++k) {
        const TPointImage stocke = c.PortePoints[d][k];
        modifie =
            ContoursSaisie.Points[d][k].X != stocke.X || ContoursSaisie.Points[d][k].Y != stocke.Y;
      }
    }
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
  // A door drawn or switched reaches the analysis at once, as the sliders do (the analysis
  // computes its lines again when the doors change); not while one is being drawn.
  if (IndiceApercu >= 0 && !ModeTrace) {
    // VerrouDonnees returning 0 means the lock is held and must be released. Otherwise this push
    // is skipped, and the next call sends the doors again from the current state.
    if (TH_RecupVideo* acq = AcquisitionApercuPage(); acq != nullptr && VerrouDonnees() == 0) {
      CopiePortes(*acq);
      LibereDonnees();
    }
  }
}

// --- Storing ---------------------------------------------------------------------------

bool TFormCirculation::ValideSaisie(bool bDemande) {
  // True means the page may move on, which includes having nothing to save, a declined save and a
  // camera that no longer exists. Only StockeSaisie can make the result false.
  if (Modifie == 0) return true;
  if (!AccepteEnregistrement(bDemande, Modifie)) return true;
  // Looks the camera up again by id, since its position in the table may have changed since
  // loading.
  IndexCam = IndexCameraPage(IdCamera);
  if (IndexCam < 0) return true;  // the camera is gone: nothing to store
  return StockeSaisie();
}

// Copies the widgets and the working doors into the record. IndexCam is used unchecked, so it must
// be a valid index by now.
bool TFormCirculation::Stocke() {
  TParamCamera& c = TableCameras.ParamCameras[IndexCam];
  c.SensInterditActif = cbAlSensInterdit->isChecked() ? 1 : 0;
  c.SensInterditSensibilite = PositionEntiere(PotarSensibilite);
  c.SensInterditSeuil = PositionEntiere(PotarSeuil);
  for (int d = 0; d < kNbContours; ++d) {
    c.PorteActive[d] = cbRegion(d)->isChecked() ? 1 : 0;
    for (int k = 0; k < kNbPointsPorte; ++k) c.PortePoints[d][k] = ContoursSaisie.Points[d][k];
    c.PorteNbPoints[d] = ContoursSaisie.NbPoints[d];
  }
  Modifie = 0;
  return true;
}

// --- Live push -------------------------------------------------------------------------

void TFormCirculation::AppliqueParametresAnalyse() {
  // The figures beside the sliders are refreshed before the early returns, so they stay right even
  // when no preview is running.
  EditSensibilite->setText(ToQString(TextePosition(PotarSensibilite->Position())));
  EditSeuil->setText(ToQString(TextePosition(PotarSeuil->Position())));
  if (IndiceApercu < 0) return;
  TH_RecupVideo* acq = AcquisitionApercuPage();
  if (acq == nullptr) return;
  // From here the lock is held: a return added before LibereDonnees would leave it taken.
  if (VerrouDonnees() != 0) return;
  // Switched on whether or not cbAlSensInterdit is ticked, so the effect of the settings can be
  // seen before detection is enabled for the camera. The other three analysis switches are
  // cleared.
  acq->AnalyseSensInterdit = 1;
  acq->AnalyseObjet = 0;
  acq->AnalyseMouvement = 0;
  acq->Tracking = 0;
  // The scale is reversed for the analysis: slider 70 sends 30, and 70.6 gives 29.4, cut to 29.
  // The threshold below is sent unreversed.
  acq->SensibiliteSensInterdit =
      static_cast<std::int32_t>(std::trunc(100 - PotarSensibilite->Position()));
  acq->SeuilSensInterdit = PositionEntiere(PotarSeuil);
  CopiePortes(*acq);
  LibereDonnees();
}

// The caller must hold the data lock, as both callers here do. Boxes are found by object name,
// cbRegion1 upwards, so renaming them would make their doors count as unticked.
void TFormCirculation::CopiePortes(TH_RecupVideo& acq) const {
  for (int n = 1; n <= kNbContours; ++n) {
    const auto* boite = findChild<QCheckBox*>(QStringLiteral("cbRegion%1").arg(n));
    const int d = n - 1;
    const bool coche = boite != nullptr && boite->isChecked();
    acq.PorteActive[d] = coche ? 1 : 0;
    // An unticked door only has its flag cleared; the type and points already in the acquisition
    // stay there.
    if (!coche) continue;
    acq.TypePorte[d] = ContoursSaisie.NbPoints[d];
    // A door with too few points passes on its count, while the acquisition keeps the points it
    // had.
    if (ContoursSaisie.NbPoints[d] == kNbPointsPorte) {
      for (int k = 0; k < kNbPointsPorte; ++k) acq.PointsPorte[d][k] = ContoursSaisie.Points[d][k];
    }
  }
}

// --- Controls --------------------------------------------------------------------------

void TFormCirculation::cbAlSensInterditClick() {
  MajEtatSaisie();
}

void TFormCirculation::PotarChange() {
  // Needed as well as MajEtatSaisie, which compares the sliders but sends only the doors.
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

void TFormCirculation::AfficheModeTrace() {
  TFormContours::AfficheModeTrace();
  // While a door is being drawn, the sliders and the door list are locked, so the door cannot be
  // unticked from the list halfway through.
  PanelPotars->setEnabled(!ModeTrace);
  PanelRegions->setEnabled(!ModeTrace);
}

void TFormCirculation::EffaceRegions() {
  TFormContours::EffaceRegions();
  RegionCourante = 0;
  AfficheRegionCourante();
}

// --- Buttons ---------------------------------------------------------------------------

// --- Overlay ---------------------------------------------------------------------------

void TFormCirculation::LitResultats() {
  if (!ModeTrace) {
    // A door left incomplete does not stay in the working copy.
    bool change = false;
    for (int d = 0; d < kNbContours; ++d) {
      if (!cbRegion(d)->isChecked() || ContoursSaisie.NbPoints[d] >= kNbPointsPorte) continue;
      // A door with no points and zero coordinates is already cleared. Skipping it keeps change
      // false, so MajEtatSaisie does not run again on every refresh for a ticked door that was
      // never drawn.
      bool vide = ContoursSaisie.NbPoints[d] == 0;
      for (const TPointImage& q : ContoursSaisie.Points[d]) vide = vide && q.X == 0 && q.Y == 0;
      if (vide) continue;
      ContoursSaisie.NbPoints[d] = 0;
      for (auto& q : ContoursSaisie.Points[d]) q = TPointImage{0, 0};
      change = true;
    }
    // Done before the lock is taken below, because MajEtatSaisie takes the same lock itself to
    // send the doors.
    if (change) MajEtatSaisie();
  }
  NbSuivis = 0;
  // These empty defaults stand when there is no analysis or the lock is refused: no marks are
  // drawn and the detection label is hidden.
  TReperes reperes{};
  bool sensInterdit = false;
  TH_analyse* ana = AnalyseApercuPage();
  if (ana != nullptr && VerrouDonnees() == 0) {
    // Only the copying happens under the lock; scaling and widget work wait until it is released,
    // so the analysis is held up as briefly as possible.
    reperes = ana->ReperesDetection;
    sensInterdit = ana->SensInterdit;
    LibereDonnees();
  }
  SensInterdit = sensInterdit;
  const int w = Image->width();
  const int h = Image->height();
  if (reperes.Largeur > 0 && reperes.Hauteur > 0) {
    // The count is clamped because it bounds the writes to Suivis and the later drawing loop.
    NbSuivis = std::clamp(reperes.Nombre, 0, kNbMaxBlobs);
    for (int i = 0; i < NbSuivis; ++i) {
      // Scales from analysis size to preview size: x 160 in a width of 320 becomes 320 on a
      // 640-pixel preview. The product is computed in 64 bits so it cannot overflow an int, and
      // the test above rules out dividing by zero.
      Suivis[i] =
          QPoint(static_cast<int>(static_cast<long long>(reperes.X[i]) * w / reperes.Largeur),
                 static_cast<int>(static_cast<long long>(reperes.Y[i]) * h / reperes.Hauteur));
    }
  }
  LabelDetection->setVisible(SensInterdit);
}

// Works only from the members filled by LitResultats, so painting needs no lock and can be
// repeated between two reads.
void TFormCirculation::PeintResultats(QPainter& peintre, QSize) {
  peintre.setBrush(Qt::NoBrush);
  for (int i = 0; i < NbSuivis; ++i) {
    // (0, 0) is the analysis' "nothing followed yet".
    if (Suivis[i].isNull()) continue;
    // The first kNbContours marks take the contour colour of their own index; later ones share the
    // colour at index kNbContours.
    QPen plume(CouleurContour(i < kNbContours ? i : kNbContours));
    plume.setWidth(2);
    peintre.setPen(plume);
    peintre.drawEllipse(Suivis[i], kRayonSuivi, kRayonSuivi);
  }
}
