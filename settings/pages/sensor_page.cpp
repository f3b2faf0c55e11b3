#include "settings/pages/sensor_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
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
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/motion_zones.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_ana_simplifiee.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;

namespace {

constexpr int kDelaiInitMs = 100;
constexpr int kPeriodeScopeMs = 10;
constexpr int kRayonBlob = 10;

constexpr TTexteDefaut kLibellesSensor[] = {
    {3,
     "D\xE9"
     "tection Mouvement"},
    {6, "Sensibilit\xE9"},
    {7, "Seuil"},
    {8, "Actif"},
    {79, "D\xE9tection globale"},
    {80, "D\xE9tection par r\xE9gion"},
    {81, "R\xE9gion"},
    {82, "Int\xE9rieur des r\xE9gions"},
    {83, "Ext\xE9rieur des r\xE9gions"},
    {98, "Ok"},
    {238, "Annuler"},
    {384,
     "D\xE9"
     "tection"},
};

constexpr TTexteDefaut kMessagesSensor[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {42,
     "D\xE9"
     "finition de contours en cours..."},
    {43,
     "(*) REM: Ces valeurs sont aussi utilis\xE9"
     "es par la fonction Tracking"},
    {44,
     "Clics gauche successifs pour d\xE9"
     "finir les contours d'une r\xE9gion de d\xE9tection.\r\n"
     "Double-clic pour fermer le contour (10 sommets maximum)."},
};

constexpr TTextesPage kTextesSensor = TextesPage("sensor", kLibellesSensor, kMessagesSensor);

// The hint picture shown while a region is being drawn: a pencil tracing a line.
QPixmap ImageCrayon() {
  QPixmap p(20, 20);
  p.fill(Qt::transparent);
  QPainter peintre(&p);
  peintre.setRenderHint(QPainter::Antialiasing, true);
  peintre.setPen(QPen(QColor(255, 0, 0), 2));
  peintre.drawPolyline(QPolygon({QPoint(2, 17), QPoint(7, 14), QPoint(11, 17), QPoint(15, 13)}));
  peintre.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  peintre.setBrush(QColor(0xF0, 0xC0, 0x40));
  peintre.drawPolygon(QPolygon({QPoint(14, 12), QPoint(18, 2), QPoint(20, 4), QPoint(16, 14)}));
  return p;
}

// The caption without its marks, then " (*)" when the camera has pan-tilt-zoom.
std::string AvecAsterisque(const std::string& texte, bool ptz) {
  std::string base = texte.substr(0, texte.find("(*)"));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return ptz ? base + " (*)" : base;
}

}  // namespace

const TTextesPage* TextesPageSensor() {
  return &kTextesSensor;
}

TFormSensor::TFormSensor(QWidget* owner) : TFormContours(owner, TTypeContour::Region) {
  EnregistreTextesPage(&kTextesSensor);
  setObjectName("FormSensor");
  CreeControles();
  AppliqueLangue();
}

TFormSensor::~TFormSensor() = default;

void TFormSensor::CreeControles() {
  SetCaption("Sensor");
  resize(780, 540);
  LabelVoieNom = Cadre.LabelVoieNom;
  QWidget* p = Cadre.PanelSaisie;

  // --- Preview and motion view (or scope) ---
  PanelImage->setFixedSize(kLargeurApercu + 4, kHauteurApercu + 4);
  Image->setGeometry(2, 2, kLargeurApercu, kHauteurApercu);
  Image->setEnabled(false);
  PanelImageReference = page_ui::NouveauPanel(p, "PanelImageReference");
  PanelImageReference->setFixedSize(kLargeurApercu + 4, kHauteurApercu + 4);
  ImageFeedback->setParent(PanelImageReference);
  ImageFeedback->move(2, 2);
  SLScope1 = new TScopeTailles(p);
  SLScope1->setObjectName("SLScope1");
  SLScope1->setFixedSize(kLargeurApercu + 4, kHauteurApercu + 4);
  SLScope1->hide();

  // --- Global or by regions ---
  PanelGlobalOuRegion = page_ui::NouveauPanel(p, "PanelGlobalOuRegion");
  {
    auto* v = new QVBoxLayout(PanelGlobalOuRegion);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(4);
    cbDetection = page_ui::NouvelleCase(PanelGlobalOuRegion, "cbDetection", "Actif");
    cbDetectionSimplifiee = page_ui::NouvelleCase(PanelGlobalOuRegion, "cbDetectionSimplifiee",
                                                  "D\xE9tection simplifi\xE9"
                                                  "e");
    rbGlobale = page_ui::NouveauRadio(PanelGlobalOuRegion, "rbGlobale", "");
    rbParRegions = page_ui::NouveauRadio(PanelGlobalOuRegion, "rbParRegions", "");
    v->addWidget(cbDetection);
    v->addWidget(cbDetectionSimplifiee);
    v->addSpacing(4);
    v->addWidget(rbGlobale);
    v->addWidget(rbParRegions);
    v->addStretch(1);
  }

  // --- Regions ---
  {
    QGridLayout* g = GrillePanel(PanelRegions);
    for (int i = 0; i < kNbContours; ++i) {
      g->addWidget(ShapeTrace(i), i / 2, (i % 2) * 2);
      g->addWidget(cbRegion(i), i / 2, (i % 2) * 2 + 1);
    }
    rbInclusion = page_ui::NouveauRadio(PanelRegions, "rbInclusion", "");
    rbExclusion = page_ui::NouveauRadio(PanelRegions, "rbExclusion", "");
    g->addWidget(rbInclusion, 2, 0, 1, 4);
    g->addWidget(rbExclusion, 3, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(4, 1);
  }

  // --- Sliders ---
  {
    QGridLayout* g = GrillePanel(PanelPotars);
    g->addWidget(LabelSensibilite, 0, 0);
    g->addWidget(PotarSensibilite, 0, 1);
    g->addWidget(EditSensibilite, 0, 2);
    g->addWidget(LabelSeuil, 1, 0);
    g->addWidget(PotarSeuil, 1, 1);
    g->addWidget(EditSeuil, 1, 2);
    LabelAsterisquePtz = page_ui::NouveauLabel(PanelPotars, "LabelAsterisquePtz", "");
    LabelAsterisquePtz->setWordWrap(true);
    LabelAsterisquePtz->hide();
    g->addWidget(LabelAsterisquePtz, 2, 0, 1, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
  }

  ImageModeTrace = page_ui::NouveauLabel(p, "ImageModeTrace", "");
  ImageModeTrace->setPixmap(ImageCrayon());
  ImageModeTrace->hide();
  LabelAsterisqueRegions = page_ui::NouveauLabel(p, "LabelAsterisqueRegions", "");
  LabelAsterisqueRegions->setWordWrap(true);
  LabelAsterisqueRegions->hide();

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 6);
  colonne->setSpacing(6);
  auto* images = new QHBoxLayout;
  images->setSpacing(8);
  images->addWidget(PanelImage);
  images->addWidget(PanelImageReference);
  images->addWidget(SLScope1);
  images->addStretch(1);
  colonne->addLayout(images);
  auto* etat = new QHBoxLayout;
  etat->setSpacing(6);
  etat->addWidget(LabelDetection);
  etat->addWidget(ImageModeTrace);
  etat->addWidget(LabelTraceZones);
  etat->addStretch(1);
  colonne->addLayout(etat);
  auto* panneaux = new QHBoxLayout;
  panneaux->setSpacing(8);
  PanelGlobalOuRegion->setFixedWidth(180);
  PanelRegions->setFixedWidth(250);
  panneaux->addWidget(PanelGlobalOuRegion);
  panneaux->addWidget(PanelRegions);
  panneaux->addWidget(PanelPotars, 1);
  colonne->addLayout(panneaux);
  colonne->addWidget(LabelAsterisqueRegions);
  colonne->addStretch(1);

  TimerInit = new QTimer(this);
  TimerInit->setObjectName("TimerInit");
  TimerInit->setSingleShot(true);
  TimerInit->setInterval(kDelaiInitMs);
  connect(TimerInit, &QTimer::timeout, this, [this] { TimerInitTimer(); });
  TimerDetectionSimplifiee = new QTimer(this);
  TimerDetectionSimplifiee->setObjectName("TimerDetectionSimplifiee");
  TimerDetectionSimplifiee->setInterval(kPeriodeScopeMs);
  connect(TimerDetectionSimplifiee, &QTimer::timeout, this,
          [this] { TimerDetectionSimplifieeTimer(); });

  // --- Events (the installer's actions; the page calls the handlers itself otherwise) ---
  connect(cbDetection, &QCheckBox::clicked, this, [this] { cbDetectionClick(); });
  connect(cbDetectionSimplifiee, &QCheckBox::clicked, this,
          [this] { cbDetectionSimplifieeClick(); });
  connect(rbGlobale, &QRadioButton::clicked, this, [this] { rbGlobaleClick(); });
  connect(rbParRegions, &QRadioButton::clicked, this, [this] { rbParRegionsClick(); });
  connect(rbInclusion, &QRadioButton::clicked, this, [this] { rbInclusionClick(); });
  connect(rbExclusion, &QRadioButton::clicked, this, [this] { rbExclusionClick(); });
  PotarSensibilite->OnChange = [this](QWidget*) { PotarChange(); };
  PotarSensibilite->OnChanged = PotarSensibilite->OnChange;
  PotarSeuil->OnChange = [this](QWidget*) { PotarChange(); };
  PotarSeuil->OnChanged = PotarSeuil->OnChange;
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormSensor::AppliqueLangue() {
  SetCaption(LibellePage(3));
  LabelForm->setText(ToQString(LibellePage(3)));
  cbDetection->setText(ToQString(LibellePage(8)));
  rbGlobale->setText(ToQString(LibellePage(79)));
  rbParRegions->setText(ToQString(LibellePage(80)));
  for (int i = 0; i < kNbContours; ++i) {
    cbRegion(i)->setText(ToQString(LibellePage(81) + " " + std::to_string(i + 1)));
  }
  rbInclusion->setText(ToQString(LibellePage(82)));
  rbExclusion->setText(ToQString(LibellePage(83)));
  LabelSensibilite->setText(ToQString(LibellePage(6)));
  LabelSeuil->setText(ToQString(LibellePage(7)));
  LabelDetection->setText(ToQString(LibellePage(384)));
  LabelTraceZones->setText(ToQString(MessagePage(42)));
  LabelAsterisquePtz->setText(ToQString(MessagePage(43)));
  LabelAsterisqueRegions->setText(ToQString(MessagePage(44)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
  AfficheAsterisques();
}

void TFormSensor::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  for (TPanel* panel : {PanelRegions, PanelGlobalOuRegion, PanelPotars}) {
    panel->SetColor(PanelFenetreSaisie->Color());
  }
  ModeTrace = false;
  AfficheModeTrace();
  FinTraceDemandee = false;
  RegionCourante = 0;
  AfficheRegionCourante();
  EffaceRegions();
  IndexEnreg = IndexEnregistreur(1);

  TPageApercu apercu;
  apercu.Image = Image;
  apercu.ImageFeedback = ImageFeedback;
  apercu.MajEtatSaisie = [this] { MajEtatSaisie(); };
  EnregistrePageApercu(TTypePageApercu::Sensor, apercu);
  ArmeTimerInit();
  TFormContours::FormCreate();
}

void TFormSensor::FormDestroy() {
  TimerInit->stop();
  TimerDetectionSimplifiee->stop();
  TimerApercu->stop();
  RetirePageApercu(TTypePageApercu::Sensor);
}

void TFormSensor::FormActivate() {
  ArmeTimerInit();
  NbEchantillons = 0;
}

// --- Loading ---------------------------------------------------------------------------

void TFormSensor::AppliqueMode() {
  const bool simplifiee = cbDetectionSimplifiee->isChecked();
  if (simplifiee) FixeRadio(rbParRegions, false);
  rbParRegions->setVisible(!simplifiee);
  rbGlobale->setVisible(!simplifiee);
  PanelImageReference->setVisible(!simplifiee);
  SLScope1->setVisible(simplifiee);
  if (simplifiee) {
    TimerDetectionSimplifiee->start();
  } else {
    TimerDetectionSimplifiee->stop();
  }
}

bool TFormSensor::ChargeSaisie() {
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  IndexCam = IndexCameraPage(IdCamera);
  if (IndexCam != -1) {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      cbDetection->setChecked(c.MvtActif != 0);

      IndexEnreg = IndexEnregistreur(1);
      const bool permise =
          IndexEnreg >= 0 && IndexEnreg < TableEnregistreurs.NbEnregistreurs &&
          TableEnregistreurs.ParamEnregistreurs[IndexEnreg].DetectionSimplifiee != 0 &&
          c.Compression != kCompressionMjpeg;
      if (!permise) {
        cbDetectionSimplifiee->setChecked(false);
        cbDetectionSimplifiee->hide();
      } else {
        cbDetectionSimplifiee->show();
        cbDetectionSimplifiee->setChecked(c.MvtSimplifiee != 0);
      }

      FixeRadio(rbExclusion, c.MvtExclusion != 0);
      FixeRadio(rbInclusion, c.MvtExclusion == 0);
      PotarSensibilite->SetPosition(c.MvtSensibilite);
      PotarSeuil->SetPosition(c.MvtSeuil);
      EditSensibilite->setText(ToQString(TextePosition(PotarSensibilite->Position())));
      EditSeuil->setText(ToQString(TextePosition(PotarSeuil->Position())));
      for (int i = 0; i < kNbContours; ++i) cbRegion(i)->setChecked(c.MvtRegionActive[i] != 0);
      LabelVoieNom->setText(ToQString(FieldText(c.Libelle)));

      if (!cbDetectionSimplifiee->isChecked()) FixeRadio(rbParRegions, c.MvtParRegions != 0);
      AppliqueMode();
      FixeRadio(rbGlobale, !rbParRegions->isChecked());
      PanelRegions->setVisible(rbParRegions->isChecked());
      Image->setEnabled(rbParRegions->isChecked());

      if (!rbParRegions->isChecked()) {
        for (auto& n : ContoursSaisie.NbPoints) n = 0;
        EffaceRegions();
      } else {
        for (int i = 0; i < kNbContours; ++i) {
          ContoursSaisie.NbPoints[i] = c.MvtNbPoints[i];
          for (int k = 0; k < kNbMaxPointsContour; ++k) {
            ContoursSaisie.Points[i][k] = c.MvtPoints[i][k];
          }
        }
      }
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  AppliqueParametresAnalyse();
  AfficheAsterisques();
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormSensor::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    modifie = cbDetection->isChecked() != (c.MvtActif != 0) ||
              cbDetectionSimplifiee->isChecked() != (c.MvtSimplifiee != 0) ||
              PotarSensibilite->Position() != static_cast<double>(c.MvtSensibilite) ||
              PotarSeuil->Position() != static_cast<double>(c.MvtSeuil) ||
              rbExclusion->isChecked() != (c.MvtExclusion != 0) ||
              rbParRegions->isChecked() != (c.MvtParRegions != 0);
    for (int i = 0; i < kNbContours && !modifie; ++i) {
      modifie = cbRegion(i)->isChecked() != (c.MvtRegionActive[i] != 0);
    }
    for (int i = 0; i < kNbContours && !modifie; ++i) {
      for (int k = 0; k < kNbMaxPointsContour && !modifie; ++k) {
        const TPointImage stocke = c.MvtPoints[i][k];
        modifie =
            ContoursSaisie.Points[i][k].X != stocke.X || ContoursSaisie.Points[i][k].Y != stocke.Y;
      }
      if (!modifie) modifie = ContoursSaisie.NbPoints[i] != c.MvtNbPoints[i];
    }
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
  PousseRegions();
}

void TFormSensor::PousseRegions() {
  if (IndiceApercu < 0 || ModeTrace) return;
  TH_RecupVideo* acq = AcquisitionApercuPage();
  if (acq == nullptr || VerrouDonnees() != 0) return;
  for (int i = 0; i < kNbContours; ++i) {
    acq->NbPointsZone[i] = std::clamp(ContoursSaisie.NbPoints[i], 0, kNbMaxPointsContour);
    acq->ZoneActive[i] = cbRegion(i)->isChecked() ? 1 : 0;
    for (int k = 0; k < kNbMaxPointsContour; ++k)
      acq->PointsZone[i][k] = ContoursSaisie.Points[i][k];
  }
  acq->ZoneExclusion = rbExclusion->isChecked() ? 1 : 0;
  acq->ZonesActives = rbParRegions->isChecked() ? 1 : 0;
  LibereDonnees();
}

// --- Storing ---------------------------------------------------------------------------

bool TFormSensor::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  IndexCam = IndexCameraPage(IdCamera);
  if (!AccepteEnregistrement(bDemande, Modifie)) return true;
  if (IndexCam < 0) return true;  // the camera is gone: nothing to store
  return StockeSaisie();
}

bool TFormSensor::Stocke() {
  TParamCamera& c = TableCameras.ParamCameras[IndexCam];
  c.MvtActif = cbDetection->isChecked() ? 1 : 0;
  c.MvtSensibilite = PositionEntiere(PotarSensibilite);
  c.MvtSeuil = PositionEntiere(PotarSeuil);
  c.MvtExclusion = rbExclusion->isChecked() ? 1 : 0;
  c.MvtParRegions = rbParRegions->isChecked() ? 1 : 0;
  for (int i = 0; i < kNbContours; ++i) c.MvtRegionActive[i] = cbRegion(i)->isChecked() ? 1 : 0;
  c.MvtSimplifiee = cbDetectionSimplifiee->isChecked() ? 1 : 0;
  for (int i = 0; i < kNbContours; ++i) {
    const bool parRegions = c.MvtParRegions != 0;
    c.MvtNbPoints[i] = parRegions ? ContoursSaisie.NbPoints[i] : 0;
    for (int k = 0; k < kNbMaxPointsContour; ++k) {
      c.MvtPoints[i][k] = parRegions ? ContoursSaisie.Points[i][k] : TPointImage{0, 0};
    }
    if (!parRegions) c.MvtRegionActive[i] = 0;
  }
  Modifie = 0;
  return true;
}

// --- Live push -------------------------------------------------------------------------

void TFormSensor::AppliqueParametresAnalyse() {
  EditSensibilite->setText(ToQString(TextePosition(PotarSensibilite->Position())));
  EditSeuil->setText(ToQString(TextePosition(PotarSeuil->Position())));
  if (IndiceApercu < 0 || !Saisie() || cbDetectionSimplifiee->isChecked()) return;
  TH_RecupVideo* acq = AcquisitionApercuPage();
  if (acq == nullptr) return;
  if (VerrouDonnees() != 0) return;
  acq->AnalyseSensInterdit = 0;
  acq->AnalyseObjet = 0;
  acq->AnalyseMouvement = 1;
  acq->Tracking = 0;
  acq->SensibiliteMouvement =
      static_cast<std::int32_t>(std::trunc(100 - PotarSensibilite->Position()));
  acq->SeuilMouvement = PositionEntiere(PotarSeuil);
  LibereDonnees();
}

void TFormSensor::ArmeTimerInit() {
  if (!TimerInit->isActive()) TimerInit->start();
}

void TFormSensor::TimerInitTimer() {
  TimerInit->stop();
  AppliqueMode();
  if (!cbDetectionSimplifiee->isChecked()) {
    rbParRegions->show();
    PanelImageReference->show();
  }
  FixeRadio(rbGlobale, !rbParRegions->isChecked());
  PanelRegions->setVisible(rbParRegions->isChecked() && !cbDetectionSimplifiee->isChecked());
  if (TH_RecupVideo* acq = AcquisitionApercuPage(); acq != nullptr && VerrouDonnees() == 0) {
    acq->DetectionSimplifiee = cbDetectionSimplifiee->isChecked() ? 1 : 0;
    acq->AnalyseMouvement = 1;
    acq->SensibiliteMouvement =
        static_cast<std::int32_t>(std::trunc(100 - PotarSensibilite->Position()));
    acq->SeuilMouvement = PositionEntiere(PotarSeuil);
    LibereDonnees();
  }
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

// --- Scope -----------------------------------------------------------------------------

void TFormSensor::TimerDetectionSimplifieeTimer() {
  if (!cbDetectionSimplifiee->isChecked()) return;
  Th_ana_simplifiee* ana = AnaSimplifieeApercuPage();
  if (ana == nullptr) return;
  if (!ana->NouvelleTaille.exchange(false)) return;
  const bool detection = ana->Alarme;
  if (LabelDetection->isHidden() && detection) plat::dialogs::Beep();
  LabelDetection->setVisible(detection);
  if (NbEchantillons >= kNbEchantillonsScope) {
    for (int i = 1; i < kNbEchantillonsScope; ++i) Echantillons[i - 1] = Echantillons[i];
    NbEchantillons = kNbEchantillonsScope - 1;
  }
  Echantillons[NbEchantillons++] = ana->DerniereTaille;
  SLScope1->SendData(Echantillons, NbEchantillons);
  SLScope1->FixeCurseur(ana->Seuil);
}

// --- Controls --------------------------------------------------------------------------

void TFormSensor::cbDetectionClick() {
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

void TFormSensor::PotarChange() {
  ArmeTimerInit();
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

void TFormSensor::cbDetectionSimplifieeClick() {
  ArmeTimerInit();
  const bool simplifiee = cbDetectionSimplifiee->isChecked();
  if (simplifiee) {
    PotarSensibilite->SetPosition(90);
    PotarSeuil->SetPosition(2);
  } else {
    PotarSensibilite->SetPosition(50);
    PotarSeuil->SetPosition(30);
    FixeRadio(rbGlobale, true);
    rbGlobaleClick();
  }
  rbGlobale->setVisible(!simplifiee);
  rbParRegions->setVisible(!simplifiee);
  PanelRegions->setVisible(!simplifiee && rbParRegions->isChecked());
  if (simplifiee) LabelAsterisqueRegions->hide();
  MajEtatSaisie();
}

void TFormSensor::rbGlobaleClick() {
  if (rbGlobale->isChecked()) EffaceRegions();
  MajEtatSaisie();
  FixeRadio(rbGlobale, !rbParRegions->isChecked());
  PanelRegions->setVisible(rbParRegions->isChecked());
  Image->setEnabled(rbParRegions->isChecked());
  AfficheAsterisques();
}

void TFormSensor::rbParRegionsClick() {
  MajEtatSaisie();
  FixeRadio(rbParRegions, !rbGlobale->isChecked());
  PanelRegions->setVisible(rbParRegions->isChecked());
  Image->setEnabled(rbParRegions->isChecked());
  AfficheAsterisques();
}

void TFormSensor::rbInclusionClick() {
  FixeRadio(rbExclusion, !rbInclusion->isChecked());
  MajEtatSaisie();
}

void TFormSensor::rbExclusionClick() {
  FixeRadio(rbInclusion, !rbExclusion->isChecked());
  MajEtatSaisie();
}

void TFormSensor::AfficheAsterisques() {
  const bool ptz = IndexCam >= 0 && IndexCam < TableCameras.NbCameras &&
                   TableCameras.ParamCameras[IndexCam].Ptz != 0;
  LabelSensibilite->setText(ToQString(AvecAsterisque(FromQString(LabelSensibilite->text()), ptz)));
  LabelSeuil->setText(ToQString(AvecAsterisque(FromQString(LabelSeuil->text()), ptz)));
  LabelAsterisquePtz->setVisible(ptz);
  LabelAsterisqueRegions->setVisible(rbParRegions->isChecked());
}

void TFormSensor::AfficheModeTrace() {
  TFormContours::AfficheModeTrace();
  ImageModeTrace->setVisible(ModeTrace);
}

void TFormSensor::EffaceRegions() {
  TFormContours::EffaceRegions();
}

// --- Buttons ---------------------------------------------------------------------------

// --- Overlay ---------------------------------------------------------------------------

void TFormSensor::LitResultats() {
  NbBlobs = 0;
  if (cbDetectionSimplifiee->isChecked()) return;
  TReperes reperes{};
  TH_analyse* ana = AnalyseApercuPage();
  if (ana != nullptr && VerrouDonnees() == 0) {
    reperes = ana->ReperesDetection;
    LibereDonnees();
  }
  const int w = Image->width();
  const int h = Image->height();
  const int nb = std::clamp(reperes.Nombre, 0, kNbMaxBlobs);
  bool marque = false;
  if (!ModeTrace && reperes.Largeur > 0 && reperes.Hauteur > 0) {
    // The drawn regions in pixels of the displayed picture.
    TPointImage regions[kNbContours][kNbMaxPointsContour] = {};
    int nbPoints[kNbContours] = {};
    for (int i = 0; i < kNbContours; ++i) {
      const int n = std::min(ContoursSaisie.NbPoints[i], kNbMaxPointsContour);
      if (!cbRegion(i)->isChecked() || n < 1) continue;
      nbPoints[i] = n;
      for (int k = 0; k < n; ++k) {
        const QPoint q = PointAffiche(ContoursSaisie.Points[i][k], w, h);
        regions[i][k] = TPointImage{q.x(), q.y()};
      }
    }
    for (int b = 0; b < nb; ++b) {
      const QPoint q(static_cast<int>(static_cast<long long>(reperes.X[b]) * w / reperes.Largeur),
                     static_cast<int>(static_cast<long long>(reperes.Y[b]) * h / reperes.Hauteur));
      bool garde = true;
      if (rbParRegions->isChecked()) {
        bool dedans = false;
        for (int i = 0; i < kNbContours && !dedans; ++i) {
          dedans = PointDansPolygone(regions[i], nbPoints[i], q.x(), q.y());
        }
        garde = rbExclusion->isChecked() ? !dedans : dedans;
      }
      if (garde) {
        Blobs[NbBlobs] = q;
        BlobMarque[NbBlobs] = true;
        ++NbBlobs;
        marque = true;
      }
    }
  }
  LabelDetection->setVisible(marque);
}

void TFormSensor::PeintResultats(QPainter& peintre, QSize) {
  QPen plume(QColor(255, 0, 0));
  plume.setWidth(2);
  peintre.setPen(plume);
  peintre.setBrush(Qt::NoBrush);
  for (int b = 0; b < NbBlobs; ++b) peintre.drawEllipse(Blobs[b], kRayonBlob, kRayonBlob);
}
