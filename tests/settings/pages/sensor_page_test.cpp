// The motion-detection page: load and store of the motion fields (read back at the record
// offsets), the simplified detection's box, sliders and scope, the live push into the
// preview analysis, the "(*)" marks of pan-tilt-zoom cameras, the region drawing on the
// preview (points, ends of a drawing, the press outside the preview) and the blobs the page
// marks over the preview.
#include "settings/pages/sensor_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "tests/settings/pages/detection_test_support.h"

using detection_test::Octets;
using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::FromQString;
using testing_support::GetI32;
using testing_support::GetU8;

namespace {

class PageSensor : public detection_test::DetectionPages {
 protected:
  TFormSensor* Ouvre(std::int32_t id, bool montre = false) {
    page = DetectionPages::Ouvre<TFormSensor>(id, montre);
    return page;
  }
  // Camera 7 by regions with two regions drawn.
  TParamCamera& CameraRegions() {
    TParamCamera& c = Camera(7, "Quai");
    c.MvtActif = 1;
    c.MvtParRegions = 1;
    c.MvtRegionActive[0] = 1;
    c.MvtRegionActive[2] = 0;
    c.MvtNbPoints[0] = 3;
    c.MvtPoints[0][0] = {10, 10};
    c.MvtPoints[0][1] = {50, 10};
    c.MvtPoints[0][2] = {30, 60};
    c.MvtNbPoints[2] = 2;
    c.MvtPoints[2][0] = {70, 70};
    c.MvtPoints[2][1] = {90, 95};
    return c;
  }
  // A release at (x, y) of the 321 x 245 preview, after its click.
  void Clic(int x, int y) {
    page->ImageClick();
    page->ImageMouseUp(Qt::LeftButton, x, y, 321, 245);
  }
  TFormSensor* page = nullptr;
};

TEST_F(PageSensor, LoadsAndStoresTheMotionFieldsAtTheirOffsets) {
  CameraRegions();
  Ouvre(7);
  EXPECT_EQ(FromQString(page->LabelVoieNom->text()), "Quai");
  EXPECT_TRUE(page->cbDetection->isChecked());
  EXPECT_TRUE(page->rbParRegions->isChecked());
  EXPECT_FALSE(page->rbGlobale->isChecked());
  EXPECT_TRUE(page->rbInclusion->isChecked());
  EXPECT_FALSE(page->PanelRegions->isHidden());
  EXPECT_TRUE(page->Image->isEnabled());  // by regions the preview takes the clicks
  EXPECT_EQ(page->PotarSensibilite->Position(), 50);
  EXPECT_EQ(FromQString(page->EditSeuil->text()), "25");
  EXPECT_EQ(page->ContoursSaisie.NbPoints[2], 2);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());

  page->cbDetection->setChecked(false);
  page->cbDetectionClick();
  page->PotarSensibilite->SetPosition(73.6);  // the step rounds the position to 74
  page->PotarSeuil->SetPosition(12);
  page->rbExclusion->click();
  page->cbRegion2->click();
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());
  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);

  const std::string b = Octets(Record(7));
  EXPECT_EQ(GetU8(b, 9537), 0);
  EXPECT_EQ(GetI32(b, 9538), 74);
  EXPECT_EQ(GetI32(b, 10204), 12);
  EXPECT_EQ(GetU8(b, 10198), 1);  // outside the regions
  EXPECT_EQ(GetU8(b, 10203), 1);  // by regions
  EXPECT_EQ(GetU8(b, 10199), 1);
  EXPECT_EQ(GetU8(b, 10200), 1);
  EXPECT_EQ(GetU8(b, 10201), 0);
  EXPECT_EQ(GetI32(b, 9542), 3);
  EXPECT_EQ(GetI32(b, 9558 + 8 * 2), 30);      // region 1, vertex 3, x
  EXPECT_EQ(GetI32(b, 9558 + 8 * 2 + 4), 60);  // y
  // An unchecked region keeps its vertices.
  EXPECT_EQ(GetI32(b, 9542 + 8), 2);
  EXPECT_EQ(GetI32(b, 9558 + 2 * 160 + 8 + 4), 95);
  EXPECT_EQ(GetU8(b, 10930), 0);
}

TEST_F(PageSensor, GlobalDetectionStoresNoRegions) {
  CameraRegions();
  Ouvre(7);
  page->rbGlobale->click();
  EXPECT_TRUE(page->PanelRegions->isHidden());
  EXPECT_FALSE(page->cbRegion1->isChecked());
  EXPECT_EQ(page->ContoursSaisie.NbPoints[0], 0);
  EXPECT_FALSE(page->Image->isEnabled());
  ASSERT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  const std::string b = Octets(Record(7));
  EXPECT_EQ(GetU8(b, 10203), 0);
  EXPECT_EQ(b.substr(9542, 16), std::string(16, '\0'));
  EXPECT_EQ(b.substr(9558, 640), std::string(640, '\0'));
  EXPECT_EQ(b.substr(10199, 4), std::string(4, '\0'));
}

// The simplified detection is offered for MPEG-4 and H.264 when the recorder allows it;
// a hidden box stores 0.
TEST_F(PageSensor, SimplifiedBoxFollowsRecorderAndCodec) {
  struct Cas {
    std::uint8_t permise;
    std::int32_t codec;
    bool montree;
  } const cas[] = {{1, 0, true}, {1, 2, true}, {1, 1, false}, {0, 0, false}, {0, 2, false}};
  for (const Cas& k : cas) {
    TableCameras.NbCameras = 0;
    TableEnregistreurs.ParamEnregistreurs[0].DetectionSimplifiee = k.permise;
    TParamCamera& c = Camera(3, "Cam", k.codec);
    c.MvtSimplifiee = 1;
    Ouvre(3);
    SCOPED_TRACE(testing::Message() << int(k.permise) << " " << k.codec);
    EXPECT_EQ(!page->cbDetectionSimplifiee->isHidden(), k.montree);
    EXPECT_EQ(page->cbDetectionSimplifiee->isChecked(), k.montree);
    EXPECT_EQ(!page->SLScope1->isHidden(), k.montree);
    EXPECT_EQ(page->PanelImageReference->isHidden(), k.montree);
    if (!k.montree) {
      EXPECT_EQ(page->Modifie, 1);
      page->ValideSaisie(false);
      EXPECT_EQ(std::int32_t{Record(3).MvtSimplifiee}, 0);
    }
  }
  // The page stays open from a motion-JPEG camera to an MPEG-4 one: the box comes back.
  TableCameras.NbCameras = 0;
  TableEnregistreurs.ParamEnregistreurs[0].DetectionSimplifiee = 1;
  Camera(3, "Jpeg", 1);
  Camera(4, "Mp4", 0);
  Ouvre(3);
  EXPECT_TRUE(page->cbDetectionSimplifiee->isHidden());
  page->IdCamera = 4;
  page->ChargeSaisie();
  EXPECT_FALSE(page->cbDetectionSimplifiee->isHidden());
}

TEST_F(PageSensor, SimplifiedBoxSetsTheSlidersAndTheMode) {
  CameraRegions();
  Ouvre(7);
  page->cbDetectionSimplifiee->click();
  EXPECT_EQ(page->PotarSensibilite->Position(), 90);
  EXPECT_EQ(page->PotarSeuil->Position(), 2);
  EXPECT_TRUE(page->PanelRegions->isHidden());
  EXPECT_TRUE(page->rbParRegions->isHidden());
  EXPECT_TRUE(page->TimerInit->isActive());
  // The delayed mode switch: scope shown, simplified analysis on.
  page->TimerInitTimer();
  EXPECT_FALSE(page->SLScope1->isHidden());
  EXPECT_TRUE(page->TimerDetectionSimplifiee->isActive());
  EXPECT_FALSE(page->rbParRegions->isChecked());
  EXPECT_EQ(acq->DetectionSimplifiee, 1);
  EXPECT_EQ(acq->SensibiliteMouvement, 10);
  EXPECT_EQ(acq->SeuilMouvement, 2);

  page->cbDetectionSimplifiee->click();
  EXPECT_EQ(page->PotarSensibilite->Position(), 50);
  EXPECT_EQ(page->PotarSeuil->Position(), 30);
  EXPECT_TRUE(page->rbGlobale->isChecked());
  EXPECT_FALSE(page->cbRegion1->isChecked());
  EXPECT_EQ(page->ContoursSaisie.NbPoints[0], 0);
  page->TimerInitTimer();
  EXPECT_TRUE(page->SLScope1->isHidden());
  EXPECT_FALSE(page->rbParRegions->isHidden());
  EXPECT_EQ(acq->DetectionSimplifiee, 0);
}

TEST_F(PageSensor, PushesOnlyMotionAnalysisWithTheSliderValues) {
  Camera(7, "Quai");
  acq->AnalyseObjet = 1;
  acq->AnalyseSensInterdit = 1;
  acq->Tracking = 1;
  Ouvre(7);
  EXPECT_EQ(acq->AnalyseMouvement, 1);
  EXPECT_EQ(acq->AnalyseObjet, 0);
  EXPECT_EQ(acq->AnalyseSensInterdit, 0);
  EXPECT_EQ(acq->Tracking, 0);
  struct Cas {
    double position;
    std::int32_t pousse;
  } const cas[] = {{1, 99}, {100, 0}, {37, 63}};
  for (const Cas& k : cas) {
    page->PotarSensibilite->SetPosition(k.position);
    EXPECT_EQ(acq->SensibiliteMouvement, k.pousse) << k.position;
  }
  page->PotarSeuil->SetPosition(64);
  EXPECT_EQ(acq->SeuilMouvement, 64);
  EXPECT_EQ(FromQString(page->EditSeuil->text()), "64");
  // No preview slot: nothing pushed.
  IndiceApercu = -1;
  page->PotarSeuil->SetPosition(80);
  EXPECT_EQ(acq->SeuilMouvement, 64);
  EXPECT_EQ(FromQString(page->EditSeuil->text()), "80");
}

TEST_F(PageSensor, RegionsReachThePreviewAnalysisAsTheyAreEdited) {
  CameraRegions();
  Ouvre(7);
  EXPECT_EQ(acq->ZonesActives, 1);
  EXPECT_EQ(acq->ZoneActive[0], 1);
  EXPECT_EQ(acq->NbPointsZone[0], 3);
  EXPECT_EQ(acq->PointsZone[0][2].Y, 60);
  EXPECT_EQ(acq->ZoneExclusion, 0);
  page->rbExclusion->click();
  EXPECT_EQ(acq->ZoneExclusion, 1);
  // A region being drawn reaches the analysis once its drawing ends.
  page->cbRegion2->click();
  Clic(0, 0);
  Clic(160, 0);
  EXPECT_TRUE(page->ModeTrace);
  EXPECT_EQ(acq->NbPointsZone[1], 0);
  page->ImageMouseUp(Qt::LeftButton, 160, 244, 321, 245);
  page->ImageDblClick();
  page->ImageMouseUp(Qt::LeftButton, 160, 244, 321, 245);
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_EQ(acq->ZoneActive[1], 1);
  EXPECT_EQ(acq->NbPointsZone[1], 3);
  EXPECT_EQ(acq->PointsZone[1][1].X, 160 * 100 / 321);
  // Global detection: every blob counts again.
  page->rbGlobale->click();
  EXPECT_EQ(acq->ZonesActives, 0);
}

TEST_F(PageSensor, ScopeKeepsTheLast200SizesAndBeepsWhenDetectionStarts) {
  TParamCamera& c = Camera(7, "Quai", 0);
  c.MvtSimplifiee = 1;
  Ouvre(7);
  ASSERT_TRUE(page->cbDetectionSimplifiee->isChecked());
  auto echantillon = [this](std::int32_t taille, bool alarme) {
    simple->DerniereTaille = taille;
    simple->Seuil = 1234;
    simple->Alarme = alarme;
    simple->NouvelleTaille = true;
    page->TimerDetectionSimplifieeTimer();
  };
  page->TimerDetectionSimplifieeTimer();  // no new sample: nothing
  EXPECT_EQ(page->NbEchantillons, 0);
  for (int i = 1; i <= 200; ++i) echantillon(i, false);
  EXPECT_EQ(page->NbEchantillons, 200);
  echantillon(500, false);
  EXPECT_EQ(page->NbEchantillons, 200);
  EXPECT_EQ(page->Echantillons[0], 2);
  EXPECT_EQ(page->Echantillons[199], 500);
  EXPECT_EQ(page->SLScope1->Donnees().size(), 200u);
  EXPECT_EQ(page->SLScope1->Curseur(), 1234);
  EXPECT_FALSE(simple->NouvelleTaille);

  EXPECT_TRUE(page->LabelDetection->isHidden());
  echantillon(900, true);
  echantillon(900, true);
  EXPECT_FALSE(page->LabelDetection->isHidden());
  EXPECT_EQ(boxes.Beeps(), 1);  // only when the indicator comes on
  echantillon(10, false);
  EXPECT_TRUE(page->LabelDetection->isHidden());
  echantillon(900, true);
  EXPECT_EQ(boxes.Beeps(), 2);

  // Showing the page again starts an empty scope.
  page->show();
  EXPECT_EQ(page->NbEchantillons, 0);
  EXPECT_TRUE(page->TimerInit->isActive());
}

TEST_F(PageSensor, PanTiltZoomCameraMarksTheSharedValues) {
  TParamCamera& c = Camera(7, "Dome");
  c.Ptz = 1;
  Camera(8, "Fixe");
  Ouvre(7);
  EXPECT_EQ(FromQString(page->LabelSensibilite->text()), "Sensibilit\xE9 (*)");
  EXPECT_EQ(FromQString(page->LabelSeuil->text()), "Seuil (*)");
  EXPECT_FALSE(page->LabelAsterisquePtz->isHidden());
  EXPECT_EQ(FromQString(page->LabelAsterisquePtz->text()),
            "(*) REM: Ces valeurs sont aussi utilis\xE9"
            "es par la fonction Tracking");
  page->IdCamera = 8;
  page->ChargeSaisie();
  EXPECT_EQ(FromQString(page->LabelSensibilite->text()), "Sensibilit\xE9");
  EXPECT_EQ(FromQString(page->LabelSeuil->text()), "Seuil");
  EXPECT_TRUE(page->LabelAsterisquePtz->isHidden());
  EXPECT_TRUE(page->LabelAsterisqueRegions->isHidden());
}

TEST_F(PageSensor, DrawsARegionOfUpToTenVertices) {
  CameraRegions();
  Ouvre(7);
  // Region 2 unchecked: a click starts nothing.
  page->ShapeTrace2->OnMouseUp(Qt::LeftButton);
  EXPECT_EQ(page->RegionCourante, 1);
  EXPECT_TRUE(page->cbRegion2->isChecked());  // the square checks its box
  EXPECT_EQ(page->ShapeTrace2->LargeurPlume(), 3);
  EXPECT_EQ(page->ShapeTrace1->LargeurPlume(), 1);
  EXPECT_TRUE(page->cbRegion2->font().bold());
  page->cbRegion2->click();  // unchecked again
  Clic(10, 10);
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_EQ(page->ContoursSaisie.NbPoints[1], 0);

  page->cbRegion2->click();
  // Percent of a 317-pixel-wide picture, truncated.
  struct Cas {
    int x;
    int attendu;
  } const cas[] = {{0, 0}, {158, 49}, {316, 99}, {-3, 0}, {320, 100}};
  for (const Cas& k : cas) EXPECT_EQ(PointPourcent(k.x, 0, 317, 245).X, k.attendu) << k.x;

  for (int i = 0; i < 9; ++i) Clic(30 * i, 20);
  EXPECT_TRUE(page->ModeTrace);
  EXPECT_FALSE(page->LabelTraceZones->isHidden());
  EXPECT_FALSE(page->ImageModeTrace->isHidden());
  EXPECT_EQ(page->Modifie, 1);
  Clic(300, 200);  // the 10th vertex ends the drawing
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_TRUE(page->LabelTraceZones->isHidden());
  EXPECT_EQ(page->ContoursSaisie.NbPoints[1], 10);
  EXPECT_EQ(page->ContoursSaisie.Points[1][9].X, 300 * 100 / 321);
  EXPECT_EQ(page->ContoursSaisie.Points[1][9].Y, 200 * 100 / 245);
  // An 11th click starts the region again.
  Clic(5, 5);
  EXPECT_TRUE(page->ModeTrace);
  EXPECT_EQ(page->ContoursSaisie.NbPoints[1], 1);
  EXPECT_EQ(page->ContoursSaisie.Points[1][9].X, 0);
  // A right release adds nothing; a zero-sized picture neither.
  page->ImageMouseUp(Qt::RightButton, 50, 50, 321, 245);
  page->ImageMouseUp(Qt::LeftButton, 50, 50, 0, 245);
  EXPECT_EQ(page->ContoursSaisie.NbPoints[1], 1);
  // A double click: its first release adds a point, the second ends the drawing.
  page->ImageMouseUp(Qt::LeftButton, 60, 60, 321, 245);
  page->ImageDblClick();
  page->ImageMouseUp(Qt::LeftButton, 60, 60, 321, 245);
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_FALSE(page->FinTraceDemandee);
  EXPECT_EQ(page->ContoursSaisie.NbPoints[1], 2);

  // Ok while drawing ends the drawing and stores the points placed so far.
  Clic(100, 100);
  page->ImageMouseUp(Qt::LeftButton, 200, 100, 321, 245);
  page->ButtonOkClick();
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_EQ(std::int32_t{Record(7).MvtNbPoints[1]}, 2);
  EXPECT_EQ(std::int32_t{Record(7).MvtPoints[1][1].X}, 200 * 100 / 321);
}

// The mouse as the installer uses it: clicks on the shown preview draw, a press elsewhere
// ends the drawing and does not reach the control under the mouse.
TEST_F(PageSensor, PressOutsideThePreviewEndsTheDrawing) {
  CameraRegions();
  // Separate clicks stay single clicks however fast the test gives them.
  const int intervalle = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
  Ouvre(7, true);
  ASSERT_TRUE(page->Image->isVisible());
  QTest::mouseClick(page->Image, Qt::LeftButton, {}, QPoint(32, 24));
  EXPECT_TRUE(page->ModeTrace);
  EXPECT_EQ(page->ContoursSaisie.NbPoints[0], 1);
  EXPECT_EQ(page->ContoursSaisie.Points[0][0].X, 9);
  QTest::mouseClick(page->Image, Qt::LeftButton, {}, QPoint(160, 24));
  // A double click as the window system gives it: press, release, double click, release.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const bool relache = type == QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(160, 200), page->Image->mapToGlobal(QPointF(160, 200)),
                  Qt::LeftButton, relache ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page->Image, &e);
  }
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_EQ(page->ContoursSaisie.NbPoints[0], 3);

  QTest::mouseClick(page->Image, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(page->ModeTrace);
  const bool avant = page->cbRegion4->isChecked();
  QTest::mouseClick(page->cbRegion4, Qt::LeftButton);
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_EQ(page->cbRegion4->isChecked(), avant);  // the press was consumed
  EXPECT_EQ(page->ContoursSaisie.NbPoints[0], 1);
  // Not drawing: the press reaches the box.
  QTest::mouseClick(page->cbRegion4, Qt::LeftButton);
  EXPECT_NE(page->cbRegion4->isChecked(), avant);
  detection_test::DetectionPages::Capture(page, "sensor_page.png");
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(intervalle);
}

// Blobs of the analysis are marked when they count under the page's regions and mode.
TEST_F(PageSensor, MarksTheBlobsTheRegionsKeep) {
  CameraRegions();  // region 1: triangle (10,10) (50,10) (30,60)
  Ouvre(7);
  page->Image->resize(200, 100);
  // Analysis picture 100 x 50: blob A inside region 1, blob B outside.
  ana->ReperesDetection.Largeur = 100;
  ana->ReperesDetection.Hauteur = 50;
  ana->ReperesDetection.Nombre = 2;
  ana->ReperesDetection.X[0] = 30;
  ana->ReperesDetection.Y[0] = 10;
  ana->ReperesDetection.X[1] = 80;
  ana->ReperesDetection.Y[1] = 40;

  page->RafraichitApercu();  // inside
  ASSERT_EQ(page->NbBlobs, 1);
  EXPECT_EQ(page->Blobs[0], QPoint(60, 20));
  EXPECT_FALSE(page->LabelDetection->isHidden());

  page->rbExclusion->click();
  page->RafraichitApercu();
  ASSERT_EQ(page->NbBlobs, 1);
  EXPECT_EQ(page->Blobs[0], QPoint(160, 80));

  page->rbGlobale->click();
  page->RafraichitApercu();
  EXPECT_EQ(page->NbBlobs, 2);

  // While a region is drawn nothing is marked.
  page->rbParRegions->click();
  page->cbRegion1->click();
  page->cbRegionClick(1);
  page->ImageClick();
  ASSERT_TRUE(page->ModeTrace);
  page->RafraichitApercu();
  EXPECT_EQ(page->NbBlobs, 0);
  EXPECT_TRUE(page->LabelDetection->isHidden());
}

TEST_F(PageSensor, PaintsTheCheckedRegionsAndTheMarkedBlobs) {
  CameraRegions();
  page = Ouvre(7);
  page->Image->resize(321, 245);
  page->ContoursSaisie.NbPoints[2] = 2;
  ana->ReperesDetection = TReperes{0, 1, 245, 321, {96}, {60}};  // inside region 1
  page->RafraichitApercu();
  const QImage image = page->Image->grab().toImage();
  auto rgb = [&image](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(96, 24), 0xFF0000u);               // region 1's top edge (10 % to 50 % at 10 %)
  EXPECT_EQ(rgb(240, 200), 0x808080u);             // region 3 is unchecked: not drawn
  EXPECT_GT(qRed(image.pixel(96, 60 - 10)), 200);  // the blob's circle, radius 10
  EXPECT_LT(qGreen(image.pixel(96, 60 - 10)), 60);
  EXPECT_EQ(rgb(96, 60), 0x808080u);
  EXPECT_EQ(rgb(150, 150), 0x808080u);
}

TEST_F(PageSensor, ConfirmationAndCancel) {
  CameraRegions();
  Ouvre(7);
  page->PotarSeuil->SetPosition(90);
  boxes.Answer(IDNO);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), "Enregistrer les modifications ?");
  EXPECT_EQ(Titre(0), "Modifications");
  EXPECT_EQ(std::int32_t{Record(7).MvtSeuil}, 25);
  EXPECT_EQ(page->Modifie, 0);

  page->PotarSeuil->SetPosition(91);
  boxes.Answer(IDNO);
  page->ButtonCancelClick();
  EXPECT_EQ(Boite(1), "Abandonner les modifications ?");
  EXPECT_EQ(Titre(1), "Annuler");
  EXPECT_EQ(page->PotarSeuil->Position(), 91);
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(page->PotarSeuil->Position(), 25);
  EXPECT_EQ(page->Modifie, 0);

  // A camera that is not in the table: the controls stay, nothing is stored.
  page->IdCamera = 99;
  EXPECT_TRUE(page->ChargeSaisie());
  EXPECT_EQ(page->IndexCam, -1);
  EXPECT_EQ(page->PotarSeuil->Position(), 25);
  EXPECT_TRUE(page->PanelFenetreSaisie->isEnabled());
  EXPECT_TRUE(page->ValideSaisie(true));
}

}  // namespace
