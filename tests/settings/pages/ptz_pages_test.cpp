// The tracking page (load, the live push that runs the tracking alone, the captions marked
// "(*)", the store into the shared motion fields) and the preset tour page (preset captions,
// the tour's sixteen bytes, the confirmation of its Ok), with the camera file read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <functional>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/form.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/controls/qs_slide.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/startup_load.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/ronde_page.h"
#include "settings/pages/tracking_page.h"
#include "tests/settings/pages/pages_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::FromQString;
using testing_support::Bytes;

namespace {

// Drives the tracking page and the tour page directly, without the settings window, on a camera
// file written byte by byte. Cameras writes and loads that file, Ouvre creates a page, lets the
// test set its ids and loads it, and FichierSauve saves the camera table and returns the file's
// bytes for comparison. The fixture also installs a video thread object as the current preview, so
// the settings a page pushes live can be read from its fields. TearDown destroys the page before
// that object and resets the globals.
class PagesPtz : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitialiseRepertoires());
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    TParamRecupVideo param;
    TParamCamera zero{};
    // The thread starts with the parameters of an all-zero camera record, not those of a camera
    // the tests write.
    RemplitParamRecupVideo(zero, 0, param);
    acq = plat::NewThread<TH_RecupVideo>(true, 0, param);
    ThreadsMoteur.TabRecupVideo[0] = acq;
    // Must name the slot filled on the line above; TearDown puts back -1 for no preview.
    IndiceApercu = 0;
    ConfigModifiee = false;
  }
  // The page goes first because it pushes settings to the thread. The slot is cleared before the
  // delete, so no global is left pointing at a dead object.
  void TearDown() override {
    if (page_ != nullptr) plat::DestroyForm(page_);
    pages_test::Libere();
    IndiceApercu = -1;
    ThreadsMoteur.TabRecupVideo[0] = nullptr;
    delete acq;
    TableCameras.NbCameras = 0;
  }
  // Writes the camera file and loads it as the program does.
  void Cameras(const std::string& octets) {
    inst.WriteFile("DONNEES/cameras_v1.dat", octets);
    ASSERT_TRUE(ChargeParametresCameras());
  }
  // Saves the table in memory before reading, so the bytes show what the page has stored there,
  // not simply what Cameras wrote.
  std::string FichierSauve() {
    EXPECT_TRUE(SauveParametresCameras());
    return inst.ReadFile("DONNEES/cameras_v1.dat");
  }
  template <class T>
  T* Ouvre(const std::function<void(T*)>& ids) {
    T* page = plat::NewForm<T>(nullptr);
    // Recorded before the page is loaded, so that TearDown finds it even if the test stops early.
    // Only the latest page is kept: open one per test.
    page_ = page;
    // The ids come before the load, which finds the record by them. The load's result is not
    // checked here, since one test opens a page on a missing camera.
    ids(page);
    page->ChargeSaisie();
    return page;
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  TH_RecupVideo* acq = nullptr;

 private:
  QPointer<plat::Form> page_;
};

TEST_F(PagesPtz, TrackingPushesAndStoresTheSharedMotionFields) {
  Bytes hall = pages_test::Camera(3, "Hall", true);
  hall.I32(629, 20).I32(633, 30).I32(9538, 40).I32(10204, 25);
  Cameras(hall.str());
  // Both analyses start switched on, so the zeros checked below prove that the page switched them
  // off.
  acq->AnalyseMouvement = 1;
  acq->AnalyseObjet = 1;
  auto* page = Ouvre<TFormTracking>([](TFormTracking* p) { p->IdCamera = 3; });

  EXPECT_EQ(FromQString(page->LabelVoieNom->text()), "Hall");
  EXPECT_FALSE(page->cbTracking->isChecked());
  EXPECT_EQ(page->PotarZoom->Max(), 20);
  EXPECT_EQ(page->PotarZoom->Position(), 20);  // a stored 20 is the slider's top
  EXPECT_EQ(page->PotarDuree->Max(), 60);
  EXPECT_EQ(FromQString(page->EditZoom->text()), "20");
  EXPECT_EQ(FromQString(page->EditDuree->text()), "30");
  // The tracking runs alone while the page is open, also with its box unchecked.
  EXPECT_EQ(acq->Tracking, 1);
  EXPECT_EQ(acq->AnalyseMouvement, 0);
  EXPECT_EQ(acq->AnalyseObjet, 0);
  EXPECT_EQ(acq->AnalyseSensInterdit, 0);
  EXPECT_EQ(acq->ZoomTracking, 20);
  EXPECT_EQ(acq->DureeTracking, 30);
  // The thread's scale runs opposite to the stored one: 40 in the record is pushed as 100 - 40 =
  // 60, and 70 further down as 30.
  EXPECT_EQ(acq->SensibiliteMouvement, 60);
  EXPECT_EQ(acq->SeuilMouvement, 25);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_FALSE(page->ButtonOk->isVisible());
  EXPECT_EQ(FromQString(page->LabelSensibilite->text()), "Sensibilit\xE9 (*)");
  EXPECT_EQ(FromQString(page->LabelSeuil->text()), "Seuil (*)");
  page->AfficheAsterisques();  // marking twice keeps one mark
  EXPECT_EQ(FromQString(page->LabelSeuil->text()), "Seuil (*)");

  page->PotarZoom->SetPosition(25);  // beyond the range: the slider's top
  EXPECT_EQ(acq->ZoomTracking, 20);
  page->PotarZoom->SetPosition(5);
  page->PotarSensibilite->SetPosition(70);
  page->PotarDuree->SetPosition(12);
  page->cbTracking->click();
  // The thread has the new values before Ok is pressed: the push follows the sliders, while the
  // record waits for the Ok.
  EXPECT_EQ(acq->ZoomTracking, 5);
  EXPECT_EQ(acq->SensibiliteMouvement, 30);
  EXPECT_EQ(acq->DureeTracking, 12);
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_TRUE(boxes.Shown().empty());

  // The expected file is the first one with four fields changed: the box, zoom, duration and
  // sensitivity, stored as 70 and not as the pushed 30. A change to any other byte fails the
  // comparison.
  hall.U8(628, 1).I32(629, 5).I32(633, 12).I32(9538, 70);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), hall.str()));
}

TEST_F(PagesPtz, TrackingCaptionsAreMarkedAlsoWithoutPanTiltZoom) {
  Cameras(pages_test::Camera(3, "Fixe", false).str());
  auto* page = Ouvre<TFormTracking>([](TFormTracking* p) { p->IdCamera = 3; });
  EXPECT_EQ(FromQString(page->LabelSensibilite->text()), "Sensibilit\xE9 (*)");
  EXPECT_EQ(TexteAsterisque("Sensitivity"), "Sensitivity (*)");
  // The text from the mark on is dropped together with the spaces before it, then a single mark is
  // put back.
  EXPECT_EQ(TexteAsterisque("Seuil  (*) ancien"), "Seuil (*)");
}

TEST_F(PagesPtz, TourPageEditsTheBytesOfItsTourAfterTheQuestion) {
  Bytes dome = pages_test::Camera(5, "Dome", true);
  // Captions are 21 bytes apart, so the second text goes to preset 3 at 10932 + 42 = 10974, and
  // preset 2 stays empty.
  dome.Text(10932, "Entree").Text(10932 + 2 * 21, "Parking");
  // Each tour has sixteen bytes from offset 737: tour 2 starts at 737 + 32 = 769 and gets 10 to
  // 25, one for each preset.
  for (int p = 0; p < 16; ++p) dome.U8(737 + 16 * 2 + p, static_cast<std::uint8_t>(10 + p));
  dome.U8(737 + 16 * 1, 99);  // another tour stays as it is
  Cameras(dome.str());
  auto* page = Ouvre<TFormRonde>([](TFormRonde* p) {
    p->IdCamera = 5;
    p->NumeroRonde = 2;
  });

  EXPECT_EQ(FromQString(page->LabelRonde->text()), "(Ronde 3)");
  EXPECT_EQ(FromQString(page->LabelPreset(1)->text()), "Entree");
  EXPECT_EQ(FromQString(page->LabelPreset(3)->text()), "Parking");
  EXPECT_EQ(FromQString(page->LabelPreset(7)->text()), "(Preset 7)");
  EXPECT_EQ(page->EditPreset(1)->value(), 10);
  EXPECT_EQ(page->EditPreset(16)->value(), 25);
  EXPECT_EQ(page->EditPreset(16)->maximum(), 255);
  EXPECT_EQ(page->Modifie, 0);

  page->EditPreset(1)->setValue(0);  // left out of the tour
  // 300 does not fit in a byte. The spin box limits it to its maximum, so the stored value is the
  // one shown.
  page->EditPreset(16)->setValue(300);
  EXPECT_EQ(page->EditPreset(16)->value(), 255);
  EXPECT_EQ(page->Modifie, 1);

  // Ok asks first: No keeps the record and forgets the change.
  boxes.Answer(IDNO);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Enregistrer les modifications ?");
  EXPECT_EQ(boxes.Shown()[0].caption, "Modifications");
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), dome.str()));

  // The No cleared Modifie, but the controls still hold 0 and 255. Marking the page as modified
  // again lets the next Ok store them.
  page->MajEtatSaisie();
  EXPECT_EQ(page->Modifie, 1);
  boxes.Answer(IDYES);
  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);
  // Preset 1 of tour 2 is at 769 and preset 16 at 769 + 15 = 784.
  dome.U8(769, 0).U8(784, 255);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), dome.str()));

  // The same page serves the first tour of another load.
  page->NumeroRonde = 0;
  // A new tour number takes effect only with a new load.
  EXPECT_TRUE(page->ChargeSaisie());
  EXPECT_EQ(FromQString(page->LabelRonde->text()), "(Ronde 1)");
  EXPECT_EQ(page->EditPreset(1)->value(), 0);
}

TEST_F(PagesPtz, TourPageOfAMissingCameraLoadsNothing) {
  Cameras(pages_test::Camera(5, "Dome", true).str());
  auto* page = Ouvre<TFormRonde>([](TFormRonde* p) { p->IdCamera = 8; });
  // Ouvre has already tried the load; it is repeated here for its result.
  EXPECT_FALSE(page->ChargeSaisie());
  EXPECT_EQ(page->Modifie, 0);
  // An edit on a page with no record does not mark it as modified, so the validation below returns
  // true without a question.
  page->EditPreset(2)->setValue(9);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
