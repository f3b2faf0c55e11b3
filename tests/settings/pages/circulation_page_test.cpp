// The wrong-way page: load and store of the wrong-way fields (read back at the record
// offsets), the push of sliders and doors into the preview analysis, the door drawing with
// its snapping and its disabled panels, the removal of an incomplete door, and what the page
// shows of the analysis (followed objects, crossing indicator).
#include "settings/pages/circulation_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "tests/settings/pages/detection_test_support.h"

using detection_test::Octets;
using plat::text::FromQString;
using testing_support::GetI32;
using testing_support::GetU8;

namespace {

// Keeps the page opened last in a member, so Clic and the tests work on the same object. Clic
// dereferences it, so Ouvre has to run first.
class PageCirculation : public detection_test::DetectionPages {
 protected:
  TFormCirculation* Ouvre(std::int32_t id, bool montre = false) {
    page = DetectionPages::Ouvre<TFormCirculation>(id, montre);
    return page;
  }
  // Fills record 5 with one finished door and one that has only two points; doors 3 and 4 are left
  // alone. Call it before Ouvre, because the page takes its fields from the record when it opens.
  TParamCamera& CameraPortes() {
    TParamCamera& c = Camera(5, "Sortie");
    c.SensInterditActif = 1;
    c.SensInterditSensibilite = 40;
    c.SensInterditSeuil = 120;
    c.PorteActive[0] = 1;
    c.PorteNbPoints[0] = 3;
    c.PortePoints[0][0] = {20, 10};
    c.PortePoints[0][1] = {20, 90};
    c.PortePoints[0][2] = {60, 50};
    c.PorteActive[1] = 1;
    c.PorteNbPoints[1] = 2;  // loads as a complete door
    c.PortePoints[1][0] = {5, 5};
    c.PortePoints[1][1] = {40, 5};
    return c;
  }
  // Plays one complete click: press handler, then release. The view size is passed as 100 by 100,
  // so the pixel coordinates given here are also the stored coordinates.
  void Clic(int x, int y) {
    page->ImageClick();
    page->ImageMouseUp(Qt::LeftButton, x, y, 100, 100);
  }
  TFormCirculation* page = nullptr;
};

TEST_F(PageCirculation, LoadsAndStoresTheWrongWayFieldsAtTheirOffsets) {
  CameraPortes();
  Ouvre(5);
  EXPECT_EQ(FromQString(page->LabelLibelle->text()), "Sortie");
  EXPECT_TRUE(page->cbAlSensInterdit->isChecked());
  EXPECT_EQ(page->PotarSeuil->Max(), 250);
  EXPECT_EQ(page->PotarSeuil->Position(), 120);
  EXPECT_EQ(FromQString(page->EditSensibilite->text()), "40");
  EXPECT_TRUE(page->cbRegion2->isChecked());
  // The record holds 2 points for this door, but the page counts 3 after loading; the missing
  // third point stays at 0,0.
  EXPECT_EQ(page->ContoursSaisie.NbPoints[1], 3);
  EXPECT_EQ(page->ContoursSaisie.Points[1][2].X, 0);  // never drawn
  // Door 4 was not set up by CameraPortes and still loads with a count of 3.
  EXPECT_EQ(page->ContoursSaisie.NbPoints[3], 3);
  EXPECT_EQ(FromQString(page->cbRegion3->text()), "Porte 3");
  // Filling the controls during loading must not count as an edit by the user.
  EXPECT_EQ(page->Modifie, 0);

  page->PotarSeuil->SetPosition(250);
  page->cbAlSensInterdit->click();
  page->cbRegion3->click();
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_TRUE(ConfigModifiee);
  const std::string b = Octets(Record(5));
  // The flag was 1 in the record; the single click on the check box turned it off.
  EXPECT_EQ(GetU8(b, 10304), 0);
  EXPECT_EQ(GetI32(b, 10305), 40);
  EXPECT_EQ(GetI32(b, 10425), 250);
  // Active flags take one byte per door from 10309, so +2 is door 3, checked above.
  EXPECT_EQ(GetU8(b, 10309 + 2), 1);
  EXPECT_EQ(GetI32(b, 10313 + 4), 3);  // door 2 now stored as complete
  // Points start at 10329 with 24 bytes per door: three points of two 4-byte integers. Here 24
  // skips door 1 and 8 skips the first point, giving X of door 2's second point. In the next
  // check, 16 skips two points of door 1 and gives X of its third.
  EXPECT_EQ(GetI32(b, 10329 + 24 + 8), 40);
  EXPECT_EQ(GetI32(b, 10329 + 16), 60);
}

TEST_F(PageCirculation, PushesWrongWayAnalysisAndTheDoors) {
  CameraPortes();
  // Both other analyses start switched on, so the zeros expected below can only come from opening
  // the page.
  acq->AnalyseMouvement = 1;
  acq->AnalyseObjet = 1;
  // A marker value: if it is still there after the push, the page did not write this door's
  // points.
  acq->PointsPorte[2][0] = {77, 77};
  Ouvre(5);
  EXPECT_EQ(acq->AnalyseSensInterdit, 1);
  EXPECT_EQ(acq->AnalyseMouvement, 0);
  EXPECT_EQ(acq->AnalyseObjet, 0);
  EXPECT_EQ(acq->SeuilSensInterdit, 120);
  // The analysis gets the sensitivity inverted: 100 - 40 = 60. Moving the slider to 100 therefore
  // gives 0, with no separate call to apply it.
  EXPECT_EQ(acq->SensibiliteSensInterdit, 60);
  page->PotarSensibilite->SetPosition(100);
  EXPECT_EQ(acq->SensibiliteSensInterdit, 0);
  EXPECT_EQ(acq->PorteActive[0], 1);
  EXPECT_EQ(acq->TypePorte[0], 3);
  EXPECT_EQ(acq->PointsPorte[0][2].X, 60);
  // An unchecked door goes with its flag cleared and no points.
  EXPECT_EQ(acq->PorteActive[2], 0);
  EXPECT_EQ(acq->PointsPorte[2][0].X, 77);
  // A checked door with fewer than 3 points goes with its count, without points.
  page->cbRegion3->click();
  page->ImageClick();
  page->ImageMouseUp(Qt::LeftButton, 10, 10, 100, 100);
  // The marker is set again just before the push, so the last check covers this push alone.
  acq->PointsPorte[2][0] = {77, 77};
  page->AppliqueParametresAnalyse();
  EXPECT_EQ(acq->PorteActive[2], 1);
  EXPECT_EQ(acq->TypePorte[2], 1);
  EXPECT_EQ(acq->PointsPorte[2][0].X, 77);
}

TEST_F(PageCirculation, DrawnDoorReachesThePreviewAnalysisWhenItsDrawingEnds) {
  Camera(5, "Sortie");
  Ouvre(5);
  page->ShapeTrace2->OnMouseUp(Qt::LeftButton);
  ASSERT_TRUE(page->cbRegion2->isChecked());
  // Checking the door sends its flag at once, before any point exists; the points follow only with
  // the third click.
  EXPECT_EQ(acq->PorteActive[1], 1);
  Clic(50, 10);
  Clic(50, 90);
  EXPECT_EQ(acq->PointsPorte[1][1].Y, 0);  // not while it is being drawn
  Clic(20, 50);
  EXPECT_EQ(acq->TypePorte[1], 3);
  EXPECT_EQ(acq->PointsPorte[1][1].Y, 90);
  EXPECT_EQ(acq->PointsPorte[1][2].X, 20);
  page->cbRegion2->click();
  EXPECT_EQ(acq->PorteActive[1], 0);
}

TEST_F(PageCirculation, DrawsADoorOfThreePointsWithTheBarrierSnapped) {
  Camera(5, "Sortie");
  Ouvre(5);
  page->ShapeTrace4->OnMouseUp(Qt::LeftButton);
  ASSERT_TRUE(page->cbRegion4->isChecked());
  Clic(50, 20);
  EXPECT_TRUE(page->ModeTrace);
  // The sliders and the door list stay locked from the first point until the third one ends the
  // drawing.
  EXPECT_FALSE(page->PanelPotars->isEnabled());
  EXPECT_FALSE(page->PanelRegions->isEnabled());
  EXPECT_FALSE(page->LabelTraceZones->isHidden());
  // 9 points to the left and 30 below: the barrier is vertical.
  Clic(41, 50);
  EXPECT_EQ(page->ContoursSaisie.Points[3][1].X, 50);
  EXPECT_EQ(page->ContoursSaisie.Points[3][1].Y, 50);
  Clic(80, 30);
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_TRUE(page->PanelPotars->isEnabled());
  EXPECT_TRUE(page->PanelRegions->isEnabled());
  EXPECT_EQ(page->ContoursSaisie.NbPoints[3], 3);
  EXPECT_EQ(page->Modifie, 1);

  // The snapping table: within 10 points each coordinate takes the first point's.
  struct Cas {
    TPointImage point;
    TPointImage attendu;
  } const cas[] = {{{59, 80}, {50, 80}},
                   {{60, 80}, {60, 80}},
                   {{10, 29}, {10, 20}},
                   {{90, 9}, {90, 9}},
                   {{45, 15}, {50, 20}}};
  // The limit is strict: 59 is 9 away from 50 and snaps, 60 is 10 away and stays. X and Y are
  // tested separately, so 45,15 snaps on both and lands on the first point itself.
  for (const Cas& k : cas) {
    const TPointImage p = AccrochePorte(k.point, TPointImage{50, 20});
    EXPECT_EQ(p.X, k.attendu.X) << k.point.X << "," << k.point.Y;
    EXPECT_EQ(p.Y, k.attendu.Y) << k.point.X << "," << k.point.Y;
  }

  // The arrow leaves the middle of the barrier towards the third point.
  const TFlechePorte f = FlechePorte(QPoint(100, 0), QPoint(100, 100), QPoint(20, 40));
  // The barrier runs from 100,0 to 100,100, so its middle is 100,50. The arrow is 50 long and
  // perpendicular to the barrier; the third point only picks the side, which is why the tip is at
  // Y 50 and not 40. The head strokes are 20 long at 45 degrees, about 14.14 on each axis.
  ASSERT_TRUE(f.Valide);
  EXPECT_DOUBLE_EQ(f.Milieu.x(), 100);
  EXPECT_DOUBLE_EQ(f.Pointe.x(), 50);
  EXPECT_DOUBLE_EQ(f.Pointe.y(), 50);
  EXPECT_NEAR(f.Tete1.x(), 50 + 20 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(std::abs(f.Tete1.y() - 50), 20 / std::sqrt(2.0), 1e-9);
}

TEST_F(PageCirculation, IncompleteDoorIsDroppedAndStoredEmpty) {
  CameraPortes();
  Ouvre(5, true);
  // Door numbers passed here start at 1, while the arrays start at 0. Door 1 already had three
  // points, and drawing it again starts its count from zero.
  page->cbRegionClick(1);
  Clic(10, 10);
  // Once the drawing has started, a release alone adds the next point.
  page->ImageMouseUp(Qt::LeftButton, 10, 60, 100, 100);
  ASSERT_EQ(page->ContoursSaisie.NbPoints[0], 2);
  // A press on the help text ends the drawing; the panel is usable again.
  QTest::mouseClick(page->LabelAide, Qt::LeftButton);
  EXPECT_FALSE(page->ModeTrace);
  EXPECT_TRUE(page->PanelRegions->isEnabled());
  page->RafraichitApercu();
  EXPECT_EQ(page->ContoursSaisie.NbPoints[0], 0);
  EXPECT_EQ(page->ContoursSaisie.Points[0][1].Y, 0);
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  const std::string b = Octets(Record(5));
  EXPECT_EQ(GetI32(b, 10313), 0);
  // The three old points must be cleared in the record too, not just the count.
  EXPECT_EQ(b.substr(10329, 24), std::string(24, '\0'));
  detection_test::DetectionPages::Capture(page, "circulation_page.png");
}

TEST_F(PageCirculation, RedrawnDoorWithOnlyItsSecondPointMovedIsStored) {
  CameraPortes();
  Ouvre(5);
  // The first and third clicks repeat the stored points, so only Y of the second differs.
  // Detecting the change by count or end points alone would lose this edit.
  page->cbRegionClick(1);
  Clic(20, 10);
  Clic(20, 70);  // was (20, 90)
  Clic(60, 50);
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  // The braces make a copy, because EXPECT_EQ binds its arguments by reference and the record's
  // integers sit at unaligned offsets.
  EXPECT_EQ(std::int32_t{Record(5).PortePoints[0][1].Y}, 70);
  EXPECT_EQ(std::int32_t{Record(5).PortePoints[0][0].Y}, 10);
}

TEST_F(PageCirculation, ShowsTheFollowedObjectsAndTheCrossing) {
  CameraPortes();
  Ouvre(5);
  // Marks are scaled from the 100 by 50 analysis frame to this view, by 2 across and 4 down: mark
  // 3 at 30,15 appears at 60,60.
  page->Image->resize(200, 200);
  ana->ReperesDetection.Largeur = 100;
  ana->ReperesDetection.Hauteur = 50;
  ana->ReperesDetection.Nombre = 6;
  for (int i = 0; i < 6; ++i) {
    ana->ReperesDetection.X[i] = 10 * i;
    ana->ReperesDetection.Y[i] = 5 * i;
  }
  ana->SensInterdit = true;
  page->RafraichitApercu();
  ASSERT_EQ(page->NbSuivis, 6);
  EXPECT_EQ(page->Suivis[3], QPoint(60, 60));
  EXPECT_FALSE(page->LabelDetection->isHidden());
  EXPECT_EQ(CouleurContour(4), QColor(0, 0, 0));
  EXPECT_EQ(CouleurContour(1), QColor(0, 255, 0));
  ana->SensInterdit = false;
  page->RafraichitApercu();
  EXPECT_TRUE(page->LabelDetection->isHidden());
}

TEST_F(PageCirculation, ReleaseOverTheMotionViewCountsAtThePreviewScale) {
  Camera(5, "Sortie");
  Ouvre(5);
  // Unequal sides expose a mix-up of the axes: 50 of 200 gives 25, and 50 of 100 gives 50. The
  // release goes to the other view, yet this size sets the scale.
  page->Image->resize(200, 100);
  page->cbRegion1->click();
  page->ImageClick();
  QMouseEvent relache(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers before it returns, so the event can live on the stack and the point can be
  // checked right away.
  QApplication::sendEvent(page->ImageFeedback, &relache);
  ASSERT_EQ(page->ContoursSaisie.NbPoints[0], 1);
  EXPECT_EQ(page->ContoursSaisie.Points[0][0].X, 25);
  EXPECT_EQ(page->ContoursSaisie.Points[0][0].Y, 50);
}

}  // namespace
