// The suspicious-object page: load and store of the object fields (read back at the record
// offsets), the live push, the view radios, the reference picture and its backup through
// capture, Ok and Annuler; and the three detection pages as the running program opens them
// from the settings tree.
#include "settings/pages/objet_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/user.h"
#include "settings/engine/open_pages.h"
#include "settings/engine/preview_link.h"
#include "settings/pages/circulation_page.h"
#include "settings/pages/pages.h"
#include "settings/pages/sensor_page.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/pages/detection_test_support.h"
#include "tests/settings/window/window_test_support.h"

using detection_test::Octets;
using plat::dialogs::IDYES;
using plat::text::FromQString;
using testing_support::GetI32;
using testing_support::GetU8;

namespace {

// A BMP file of w x h pixels of one colour, rows packed as the analysis writes them.
std::string Bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  // The header takes the first 54 bytes, and the string starts as zeros, so header fields not set
  // below stay 0. No row padding is counted: 7 x 5 pixels give 54 + 105 = 159 bytes, where rows
  // padded to a multiple of four would need 54 + 5 * 24 = 174.
  std::string f(static_cast<size_t>(54 + w * h * 3), '\0');
  // Writes v as four bytes, lowest first, the order BMP headers use: 159 (0x9F) becomes 9F 00 00
  // 00.
  auto u32 = [&f](int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'B';
  f[1] = 'M';
  u32(2, static_cast<std::uint32_t>(f.size()));
  // The pixels start at 54: 14 bytes of file header, then the 40 bytes of the information header,
  // whose size goes at offset 14.
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(w));
  u32(22, static_cast<std::uint32_t>(h));
  // Planes and bits per pixel are 16-bit fields; the low byte is enough because the high one is
  // already zero.
  f[26] = 1;
  f[28] = 24;
  // BMP stores a pixel as blue, green, red. With a single colour the order of the rows makes no
  // difference.
  for (int i = 0; i < w * h; ++i) {
    f[54 + 3 * i] = static_cast<char>(b);
    f[54 + 3 * i + 1] = static_cast<char>(g);
    f[54 + 3 * i + 2] = static_cast<char>(r);
  }
  return f;
}

// Fixture that holds the open page, reads back the colour it displays and plays the analysis side
// of a capture. Ouvre must come before CouleurReference, which reads through page.
class PageObjet : public detection_test::DetectionPages {
 protected:
  void SetUp() override {
    DetectionPages::SetUp();
    // This state is held outside the page: the radio test ends with ModeVisuApercu at 2, and
    // without the reset that value could reach the next test.
    EtatPageObjet = TEtatPageObjet{};
    EtatPageObjet.PauseReferenceObjetMs = 0;
  }
  TFormObjet* Ouvre(std::int32_t id, bool montre = false) {
    // The base template is named in full because this Ouvre hides it.
    page = DetectionPages::Ouvre<TFormObjet>(id, montre);
    return page;
  }
  QRgb CouleurReference() const {
    const QImage image = page->ImageReference->pixmap().toImage();
    // No picture gives 0, the same as black, so the tests use other colours. The mask drops the
    // alpha byte: 0xFFFF0000 becomes 0xFF0000.
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
  }
  // The analysis writes the requested reference picture.
  void AnalyseEcritReference(unsigned char r, unsigned char g, unsigned char b) {
    // The page must have asked first. A failure here leaves this helper only; the calling test
    // goes on.
    ASSERT_EQ(acq->ApprendreReference, 1);
    inst.WriteFile("DONNEES/Hall.ref", Bmp(7, 5, r, g, b));  // odd width: packed rows
    // Cleared after the file is written, so that a page seeing the request at 0 finds the picture
    // complete.
    acq->ApprendreReference = 0;
  }
  TFormObjet* page = nullptr;
};

TEST_F(PageObjet, LoadsStoresAndPushesTheObjectFields) {
  TParamCamera& c = Camera(4, "Hall");
  c.ObjetActif = 1;
  c.ObjetSensibilite = 30;
  c.ObjetDelaiApparition = 12;
  c.ObjetDelaiDisparition = 45;
  // The two other analyses start at 1 so that the zeros expected after opening prove the page
  // switched them off.
  acq->AnalyseMouvement = 1;
  acq->Tracking = 1;
  Ouvre(4);
  EXPECT_EQ(FromQString(page->LabelVoieNom->text()), "Hall");
  EXPECT_TRUE(page->cbAlObjet->isChecked());
  EXPECT_EQ(FromQString(page->EditApparition->text()), "12");
  EXPECT_EQ(page->PotarDisparition->Max(), 60);
  EXPECT_EQ(acq->AnalyseObjet, 1);
  EXPECT_EQ(acq->AnalyseMouvement, 0);
  EXPECT_EQ(acq->Tracking, 0);
  // The sensitivity is pushed reversed, as 100 minus the stored value: 30 gives 70. The slider
  // positions below follow the same rule, 100 giving 0 and 1 giving 99.
  EXPECT_EQ(acq->SensibiliteObjet, 70);
  EXPECT_EQ(acq->DelaiApparition, 12);
  EXPECT_EQ(acq->DelaiDisparition, 45);
  EXPECT_EQ(page->Modifie, 0);

  struct Cas {
    double position;
    std::int32_t pousse;
  } const cas[] = {{100, 0}, {1, 99}};
  for (const Cas& k : cas) {
    page->PotarSensibilite->SetPosition(k.position);
    EXPECT_EQ(acq->SensibiliteObjet, k.pousse) << k.position;
  }
  page->PotarApparition->SetPosition(60);
  page->PotarDisparition->SetPosition(3);
  // The slider reaches the live analysis at once, before Ok, and a disappearance delay of 3 is
  // accepted next to an appearance delay of 60.
  EXPECT_EQ(acq->DelaiDisparition, 3);
  page->cbAlObjet->click();
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  // The record is packed: the one-byte flag at 515 is followed directly by 32-bit values at 516,
  // 520 and 524, with no alignment gap.
  const std::string b = Octets(Record(4));
  EXPECT_EQ(GetU8(b, 515), 0);
  // The record keeps the slider position, 1, and not the reversed 99 that went to the analysis.
  EXPECT_EQ(GetI32(b, 516), 1);
  EXPECT_EQ(GetI32(b, 520), 60);
  EXPECT_EQ(GetI32(b, 524), 3);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageObjet, ViewRadiosChooseThePreviewAndTheCaptureButton) {
  Camera(4, "Hall");
  Ouvre(4);
  EXPECT_TRUE(page->rbVisuNormale->isChecked());
  EXPECT_TRUE(page->BtnImageRef->isEnabled());
  page->rbVisuMontrer->click();
  EXPECT_FALSE(page->BtnImageRef->isEnabled());
  // The chosen view is kept in EtatPageObjet: 2 for rbVisuMontrer, 0 for rbVisuNormale.
  EXPECT_EQ(EtatPageObjet.ModeVisuApercu, 2);
  page->rbVisuNormale->click();
  EXPECT_TRUE(page->BtnImageRef->isEnabled());
  EXPECT_EQ(EtatPageObjet.ModeVisuApercu, 0);
  // The view is not reloaded.
  page->rbVisuMontrer->click();
  page->ChargeSaisie();
  EXPECT_TRUE(page->rbVisuMontrer->isChecked());
}

TEST_F(PageObjet, CaptureThenCancelPutsThePreviousReferenceBack) {
  Camera(4, "Hall");
  inst.WriteFile("DONNEES/Hall.ref", Bmp(8, 6, 0, 0, 255));
  // The original bytes are kept to compare with the backup and then with the restored file.
  const std::string avant = inst.ReadFile("DONNEES/Hall.ref");
  Ouvre(4);
  EXPECT_EQ(CouleurReference(), 0x0000FFu);

  page->BtnImageRefClick();
  EXPECT_EQ(inst.ReadFile("DONNEES/Hall.bak"), avant);
  // The old picture is moved aside, not copied, so a .ref file that exists afterwards is the new
  // one.
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.ref"));
  EXPECT_TRUE(page->CapturePendante);
  EXPECT_TRUE(page->TimerImageRef->isActive());
  EXPECT_EQ(page->Modifie, 1);
  AnalyseEcritReference(255, 0, 0);
  // The timer handler is called directly, which spares the test from waiting; it finds the request
  // cleared, loads the picture and stops the timer.
  page->TimerImageRefTimer();
  EXPECT_FALSE(page->TimerImageRef->isActive());
  EXPECT_EQ(CouleurReference(), 0xFF0000u);

  // A second capture before storing: the backup keeps the picture of before the first.
  page->BtnImageRefClick();
  // Were the backup renewed here, it would hold the red picture and Annuler would bring back red
  // instead of the original blue.
  EXPECT_EQ(inst.ReadFile("DONNEES/Hall.bak"), avant);
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.ref"));
  AnalyseEcritReference(0, 255, 0);
  page->TimerImageRefTimer();
  EXPECT_EQ(CouleurReference(), 0x00FF00u);

  // The answer is queued before the click because the confirmation box is shown during the call.
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(inst.ReadFile("DONNEES/Hall.ref"), avant);
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.bak"));
  EXPECT_EQ(CouleurReference(), 0x0000FFu);
  EXPECT_FALSE(page->CapturePendante);
  EXPECT_EQ(page->Modifie, 0);
  // The one box is the confirmation of Annuler, so neither capture asked anything.
  EXPECT_TRUE(boxes.Shown().size() == 1u);
}

TEST_F(PageObjet, CaptureThenOkKeepsTheNewReference) {
  Camera(4, "Hall");
  inst.WriteFile("DONNEES/Hall.ref", Bmp(8, 6, 0, 0, 255));
  Ouvre(4);
  page->BtnImageRefClick();
  AnalyseEcritReference(255, 0, 0);
  page->TimerImageRefTimer();
  page->ButtonOkClick();
  // Storing accepts the new picture, so the backup goes and a later Annuler has nothing to
  // restore.
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.bak"));
  EXPECT_FALSE(page->CapturePendante);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(Bmp(7, 5, 255, 0, 0), inst.ReadFile("DONNEES/Hall.ref"));
  // The next load keeps it too, and a capture left pending at a load becomes the reference.
  page->BtnImageRefClick();
  AnalyseEcritReference(0, 255, 0);
  // The timer handler has not run for this capture: the load itself must drop the backup and show
  // the green picture.
  page->ChargeSaisie();
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.bak"));
  EXPECT_EQ(CouleurReference(), 0x00FF00u);
}

TEST_F(PageObjet, MissingReferenceShowsThePlaceholder) {
  Camera(4, "Hall");
  Ouvre(4, true);
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.ref"));
  // The placeholder is compared with ImageVierge pixel by pixel, as images, since two pixmaps have
  // no such comparison.
  EXPECT_EQ(page->ImageReference->pixmap().toImage(), page->ImageVierge->pixmap().toImage());
  // A capture without a reference makes no backup; the request still goes.
  page->BtnImageRefClick();
  EXPECT_FALSE(inst.Exists("DONNEES/Hall.bak"));
  EXPECT_EQ(acq->ApprendreReference, 1);
  EXPECT_TRUE(boxes.Shown().empty());
  detection_test::DetectionPages::Capture(page, "objet_page.png");
}

// The pages as the running program opens them: registered with the dispatcher, created in
// the main window's page panel when a detection node of a camera is selected, the preview
// analysis switched to the page's own.
TEST_F(PageObjet, DetectionNodesOfTheSettingsTreeOpenThePages) {
  // The literal is cut after \xA7 because a hexadecimal escape takes every hex digit that follows,
  // and the "a" of "ais" is one.
  inst.WriteFile("langue/multilingue.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<langues>\n"
                 "  <langue><id>1</id><nom>Fran\xC3\xA7"
                 "ais</nom></langue>\n</langues>\n");
  // The pages are registered before the window is created; RetirePages at the end undoes it for
  // the tests that follow.
  InstallePagesReglage(ServicesPagesProgramme());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  TableUtilisateurs.NbUtilisateurs = 0;
  Camera(7, "Porte");
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 7;
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  FormReglage = fenetre;
  fenetre->Show();
  TArbreReglage* arbre = ArbreReglage(fenetre);
  arbre->ConstruitArbre(0);

  // The page is fetched through a function because it does not exist yet when the table is built.
  struct Cas {
    const char* noeud;
    TClePage ouverte;  // the page class open at the node
    std::function<plat::Form*()> page;
    std::atomic<std::uint8_t>* analyse;
  } const cas[] = {
      {"SENSOR", ClePage<TFormSensor>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormSensor>()); },
       &acq->AnalyseMouvement},
      {"CIRCULATION", ClePage<TFormCirculation>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormCirculation>()); },
       &acq->AnalyseSensInterdit},
      {"OBJET", ClePage<TFormObjet>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormObjet>()); },
       &acq->AnalyseObjet},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.noeud);
    // All three flags go back to 0 so that the 1 expected below can only come from the page opened
    // in this turn.
    acq->AnalyseMouvement = acq->AnalyseSensInterdit = acq->AnalyseObjet = 0;
    const int n = arbre->ChercheNoeud("CAMERA", 7, k.noeud);
    ASSERT_GE(n, 0);
    fenetre->TreeViewRec->setCurrentItem(arbre->Element(n));
    detection_test::Libere();
    ASSERT_TRUE(PagesOuvertes.Ouverte(k.ouverte));
    plat::Form* page = k.page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), static_cast<QWidget*>(fenetre->PanelForm));
    EXPECT_TRUE(page->isVisible());
    // The page fills the panel exactly, whatever size it was created with.
    EXPECT_EQ(page->geometry(), fenetre->PanelForm->rect());
    EXPECT_EQ(k.analyse->load(), 1);
  }
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormSensor>());  // closed when the next page was shown
  EXPECT_EQ(PagesOuvertes.Page<TFormObjet>()->IdCamera, 7);

  plat::DestroyForm(fenetre);
  // FormReglage is a plain global that would otherwise still point to the destroyed window.
  FormReglage = nullptr;
  detection_test::Libere();
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormObjet>());
  RetirePages();
}

}  // namespace
