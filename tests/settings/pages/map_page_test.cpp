// The map page and its icon dialogs: icons added through the four dialogs and the map file
// read back, dragging, removal, stale entries cleaned, the label checks, the picture choices
// and their copies into PLANS and BOUTONS, the limits; the button and camera dialogs' lists,
// checks and short picture names.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <filesystem>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/form.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/startup_load.h"
#include "settings/pages/input_state_dialog.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/map_page.h"
#include "settings/pages/output_command_dialog.h"
#include "tests/settings/pages/pages_support.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using testing_support::Bytes;
using window_tests::Pilote;

namespace {

namespace fs = std::filesystem;

// Size in bytes of one map record. The map file is these records back to back, which is why the
// tests join them with a plain +.
constexpr int kTaillePlan = 5871;
// Offsets of the icon lists in the map record and of the entries' fields.
constexpr int kNbCam = 291, kCam = 295, kNbCde = 871, kCde = 875, kNbEtat = 1531, kEtat = 1535,
              kNbBouton = 2111, kBouton = 2115;

// Builds one map record with its id at 0, label at 4 and picture name at 35. The tests then write
// the icon lists over it at the offsets above.
Bytes Plan(std::int32_t id, const std::string& libelle, const std::string& image) {
  Bytes b(kTaillePlan);
  return b.I32(0, id).Text(4, libelle).Text(35, image);
}

// Writes camera entry k, counted from 0, and sets the list's count to k + 1, so entries must be
// added in rising order. An entry takes 36 bytes: place x and y in percent, the camera id, a 1,
// then the picture name at +16. Entry 1 therefore starts at 295 + 36 = 331.
Bytes& IconeCamera(Bytes& b, int k, int x, int y, std::int32_t camera, const std::string& image) {
  const int o = kCam + 36 * k;
  b.I32(kNbCam, k + 1);
  return b.I32(o, x).I32(o + 4, y).I32(o + 8, camera).I32(o + 12, 1).Text(o + 16, image);
}

// Sends a button press straight to the widget, at a point in the widget's own coordinates. The
// button appears both as the cause of the event and among those held down. sendEvent returns once
// the event is handled, so the result can be checked at once.
void Appuie(QWidget* w, Qt::MouseButton bouton, QPoint p) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), bouton, bouton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// A move has no causing button but carries the left one as held, which is what makes it a drag.
void Deplace(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// At a release the button is the cause but is no longer among those held down.
void Relache(QWidget* w, Qt::MouseButton bouton, QPoint p) {
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), bouton,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Fixture for the map page. SetUp builds a small installation on disk with two cameras, two
// devices in memory and one map picture. A test writes a map file through Plans, opens a record
// with Ouvre, works on the page, and after its OK compares the bytes given by FichierSauve with a
// record built by hand. The picture dialog is replaced by a function that answers from
// ImageChoisie, so no real file dialog opens.
class PagePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sets up the folders first, since the loading and saving calls and the checks on Dossiers
    // depend on them.
    ASSERT_TRUE(InitialiseRepertoires());
    Bytes dome = pages_test::Camera(2, "Dome", true);
    dome.Text(10932, "Porte");  // preset 1 has a name, preset 3 has none
    // Hall is fixed and Dome has pan-tilt-zoom. They are written in this order, yet the camera
    // lists in the tests start with Dome, because the order of the loaded table counts and not
    // that of the file.
    inst.WriteFile("DONNEES/cameras_v1.dat", pages_test::Camera(1, "Hall", false).str() + dome.str());
    ASSERT_TRUE(ChargeParametresCameras());
    // The devices are placed directly in the table and not loaded from a file, so the two slots
    // used are zeroed first to drop what an earlier test left.
    std::memset(TablePeripheriques.ParamPeripheriques, 0, 2 * sizeof(TParamPeripherique));
    // The last two arguments are inputs and outputs: device 4 has two and one, device 7 has eight
    // and four.
    Peripherique(0, 4, "Barriere", 2, 1);
    Peripherique(1, 7, "Portail", 8, 4);
    TablePeripheriques.NbPeripheriques = 2;
    // 100 by 75 has the same proportions as the 500 by 375 area the icons are placed in, so the
    // expected positions can be worked out from that area alone.
    inst.WriteFile("DONNEES/PLANS/rez.bmp", pages_test::Bmp(100, 75, 255, 0, 255));
    ConfigModifiee = false;
  }
  // The picture choice the page and its dialogs are made with: notes the folder it opens in
  // and answers ImageChoisie (cancelled when empty).
  TChoixImageCarte ChoixImage() {
    // The function captures the fixture and reads ImageChoisie when it is called, so a test can
    // change the answer after the page exists. The page holding it is destroyed in TearDown, while
    // the fixture is still alive.
    return [this](QWidget*, const std::string& filtre, const std::string& dossier,
                  std::string& choisi) {
      dossiersOuverts.push_back(dossier);
      EXPECT_EQ(filtre, "Images bitmap (*.bmp)|*.bmp|Images jpeg (*.jpg)|*.jpg");
      choisi = ImageChoisie;
      return !choisi.empty();
    };
  }
  void TearDown() override {
    if (page != nullptr) plat::DestroyForm(page);
    pages_test::Libere();
    TableCameras.NbCameras = TablePeripheriques.NbPeripheriques = TablePlans.NbPlans = 0;
  }
  // Fills slot i only; the device count is set separately by the caller.
  static void Peripherique(int i, std::uint32_t id, const char* libelle, int entrees, int sorties) {
    TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[i];
    d.IdPeripherique = id;
    CopyField(d.Libelle, libelle);
    d.NbEntrees = entrees;
    d.NbSorties = sorties;
  }
  // Writes the map file and loads it. It must come before Ouvre, because the page reads the loaded
  // table and not the file.
  void Plans(const std::string& octets) {
    inst.WriteFile("DONNEES/plans_v1.dat", octets);
    ASSERT_TRUE(ChargeParametresPlans());
  }
  // The page is created once and then reused, so a second call reloads the same page. A test uses
  // this to see how a stored record opens again.
  TFormPlan* Ouvre(std::int32_t id) {
    if (page == nullptr) page = plat::NewForm<TFormPlan>(nullptr, ChoixImage());
    page->IdPlan = id;
    page->ChargeSaisie();
    return page;
  }
  // Saves the table and returns the file's bytes. Changes still pending on the page are not in it:
  // they reach the table through the page's OK.
  std::string FichierSauve() {
    EXPECT_TRUE(SauveParametresPlans());
    return inst.ReadFile("DONNEES/plans_v1.dat");
  }
  // A picture of another folder for the open-file dialog to return.
  std::string ImageAilleurs(const std::string& nom, int w, int h) {
    // The folder lies outside PLANS and BOUTONS, so a picture chosen from it has to be copied
    // before a map can refer to it by its bare name.
    inst.WriteFile("ailleurs/" + nom, pages_test::Bmp(w, h, 0, 200, 200));
    return inst.Path("ailleurs/" + nom);
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  QPointer<TFormPlan> page;
  std::string ImageChoisie;
  std::vector<std::string> dossiersOuverts;
};

TEST_F(PagePlan, IconsAddedThroughTheirDialogsAreStoredAsWritten) {
  const Bytes etage = Plan(2, "Etage", "");
  Plans(Plan(1, "Rez", "rez.bmp").str() + etage.str());
  Ouvre(1);
  EXPECT_FALSE(page->ImagePlan->pixmap().isNull());
  // The warning is visible while the map has no icon and goes away with the first one added.
  EXPECT_FALSE(page->ImageWarning->isHidden());
  EXPECT_FALSE(page->LabelNoCam->isHidden());
  EXPECT_EQ(page->Modifie, 0);

  ImageChoisie = ImageAilleurs("dome.bmp", 30, 20);
  {
    // Each pilot lives in its own block, so it is gone before the next one is set up for another
    // dialog, and it must exist before the call that opens the dialog.
    Pilote<TFormDlgCams> camera([](TFormDlgCams* d) {
      ASSERT_EQ(d->LstCameras->count(), 2);  // every camera, pan-tilt-zoom or not
      EXPECT_EQ(FromQString(d->LstCameras->itemText(0)), "Dome");  // the table's order
      d->LstCameras->setCurrentIndex(0);
      d->BtnSelRepClick();
      d->ButtonOkClick();
    });
    page->AjouteCamera();
    EXPECT_TRUE(camera.Fait());
  }
  TIconePlan* icone = page->IconesCameras[0];
  EXPECT_FALSE(icone->isHidden());
  // A new icon is stored at 50 percent both ways: half of 500 is 250, and half of 375 is 187 once
  // the fraction is dropped.
  EXPECT_EQ(icone->pos(), page->ImagePlan->pos() + QPoint(250, 187));
  EXPECT_EQ(icone->size(), QSize(30, 20));  // sized to its picture
  EXPECT_EQ(FromQString(icone->toolTip()), "Dome");
  EXPECT_TRUE(page->ImageWarning->isHidden());
  EXPECT_EQ(inst.ReadFile("DONNEES/BOUTONS/dome.bmp"), inst.ReadFile("ailleurs/dome.bmp"));
  EXPECT_EQ(page->Modifie, 1);

  {
    Pilote<TFormDlgCommande> commande([](TFormDlgCommande* d) {
      EXPECT_FALSE(d->PanelType->isHidden());
      // IndexListe gives the line for output 3 of device 7, so the test does not depend on how the
      // outputs of both devices are laid out in the list.
      d->LstPeriphs->setCurrentIndex(d->IndexListe(7, 3));
      d->ButtonOkClick();
    });
    page->AjouteCommande();
  }
  {
    Pilote<TFormDlgEtat> etat([](TFormDlgEtat* d) {
      d->LstPeriphs->setCurrentIndex(d->IndexListe(7, 2));
      d->ButtonOkClick();
    });
    page->AjouteEtat();
  }
  // A 30-character picture name keeps 13 characters, a counter and its extension.
  ImageChoisie = ImageAilleurs("un_nom_de_fichier_trop_long.bmp", 12, 12);
  {
    Pilote<TFormDlgBouton> bouton([](TFormDlgBouton* d) {
      d->LstTypes->setCurrentIndex(1);  // preset calls: cameras with pan-tilt-zoom only
      ASSERT_EQ(d->LstObjets->count(), 1);
      d->LstObjets->setCurrentIndex(0);
      EXPECT_EQ(FromQString(d->LstPresets->itemText(0)), "Porte");
      EXPECT_EQ(FromQString(d->LstPresets->itemText(2)), "Preset 3");
      d->LstPresets->setCurrentIndex(2);
      d->BtnSelRepClick();
      d->ButtonOkClick();
    });
    page->AjouteBouton();
  }
  EXPECT_EQ(FromQString(page->IconesCommandes[0]->toolTip()), "Portail, Sortie 3");
  EXPECT_EQ(FromQString(page->IconesEtats[0]->toolTip()), "Portail, Entr\xE9" "e 2");
  EXPECT_EQ(FromQString(page->IconesBoutons[0]->toolTip()), "Dome (preset 3)");
  EXPECT_EQ(inst.ReadFile("DONNEES/BOUTONS/un_nom_de_fic001.bmp"),
            inst.ReadFile("ailleurs/un_nom_de_fichier_trop_long.bmp"));
  // Two choices were made, one for the camera icon and one for the button, both starting in
  // BOUTONS. The command and state dialogs asked for no picture.
  EXPECT_EQ(dossiersOuverts, std::vector<std::string>(2, Dossiers.RepBoutons));
  EXPECT_TRUE(boxes.Shown().empty());

  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);
  // The expected file is written field by field at fixed offsets, so a change of the record's
  // layout fails here even if saving and loading still agree. In a button entry the object is at
  // +8, the action at +12, the preset at +13 and the picture name at +14.
  Bytes rez = Plan(1, "Rez", "rez.bmp");
  IconeCamera(rez, 0, 50, 50, 2, "dome.bmp");
  rez.I32(kNbCde, 1).I32(kCde, 50).I32(kCde + 4, 50).I32(kCde + 8, 7).I32(kCde + 12, 3);
  rez.U8(kCde + 16, 0).I32(kCde + 17, 2);
  rez.I32(kNbEtat, 1).I32(kEtat, 50).I32(kEtat + 4, 50).I32(kEtat + 8, 7).I32(kEtat + 12, 2);
  rez.I32(kNbBouton, 1).I32(kBouton, 50).I32(kBouton + 4, 50).I32(kBouton + 8, 2);
  rez.U8(kBouton + 12, 2).U8(kBouton + 13, 3).Text(kBouton + 14, "un_nom_de_fic001.bmp");
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), etage.str() + rez.str()));  // sorted by label
}

TEST_F(PagePlan, DraggedIconStoresItsPlaceInPercent) {
  Bytes rez = Plan(1, "Rez", "rez.bmp");
  IconeCamera(rez, 0, 10, 10, 1, "");
  Plans(rez.str());
  Ouvre(1);
  TIconePlan* icone = page->IconesCameras[0];
  EXPECT_EQ(icone->size(), QSize(40, 40));  // the fixed-camera symbol
  const QPoint depart = icone->pos();
  // 10 percent of 500 is 50, and 10 percent of 375 is 37.5, cut to 37.
  EXPECT_EQ(depart, page->ImagePlan->pos() + QPoint(50, 37));

  // Let go where it started: nothing changes.
  Appuie(icone, Qt::LeftButton, {5, 5});
  Deplace(icone, {25, 25});
  // Positions are relative to the icon. It was taken at 5 and moved by 20 in both directions, so
  // its starting point now lies at 5 - 20 = -15 from its corner.
  Deplace(icone, {-15, -15});  // the icon has moved under the pointer
  Relache(icone, Qt::LeftButton, {5, 5});
  EXPECT_EQ(icone->pos(), depart);
  EXPECT_EQ(page->Modifie, 0);

  // Past the bottom-right corner: held inside the picture.
  Appuie(icone, Qt::LeftButton, {5, 5});
  Deplace(icone, {2000, 2000});
  Relache(icone, Qt::LeftButton, {5, 5});
  // Drawn again from the stored percents.
  EXPECT_EQ(icone->pos(), page->ImagePlan->pos() + QPoint(460, 89 * 375 / 100));
  EXPECT_EQ(page->CopiePlan.Cameras[0].X, 100 * (500 - 40) / 500);
  EXPECT_EQ(page->CopiePlan.Cameras[0].Y, 100 * (375 - 40) / 375);
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  // Only the two place fields differ from the file that was loaded.
  rez.I32(kCam, 92).I32(kCam + 4, 89);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), rez.str()));
}

TEST_F(PagePlan, RemovingAnIconMovesTheFollowingOnes) {
  Bytes rez = Plan(1, "Rez", "rez.bmp");
  // X runs from 1 to 5 and serves as a mark to follow each icon through the removal; the cameras
  // alternate 1, 2, 1, 2, 1.
  for (int k = 0; k < 5; ++k) IconeCamera(rez, k, k + 1, 0, k % 2 + 1, "");
  rez.I32(kNbCde, 1).I32(kCde + 8, 4).I32(kCde + 12, 1).I32(kCde + 17, 2);
  Plans(rez.str());
  Ouvre(1);

  // The right button on a command offers that kind's entries only.
  Appuie(page->IconesCommandes[0], Qt::RightButton, {2, 2});
  EXPECT_TRUE(page->PopUpCdeSuppr->isVisible());
  EXPECT_TRUE(page->PopUpCdePropr->isVisible());
  EXPECT_FALSE(page->PopUpCamSuppr->isVisible());
  EXPECT_TRUE(page->PopUpCamAjt->isVisible());
  page->PopupMenuIcone->close();
  // Removing cameras while a command is the one pressed changes nothing.
  page->PopUpCamSuppr->trigger();
  EXPECT_EQ(page->CopiePlan.NbCameras, 5);

  // A press and a release at the same point make the third camera, X = 3, the current icon without
  // moving it.
  Appuie(page->IconesCameras[2], Qt::LeftButton, {2, 2});
  Relache(page->IconesCameras[2], Qt::LeftButton, {2, 2});
  page->PopUpCamSuppr->trigger();
  EXPECT_EQ(page->CopiePlan.NbCameras, 4);
  // Without the 3, the later entries move up by one and the slot freed at the end is zeroed.
  const int x[] = {1, 2, 4, 5, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(page->CopiePlan.Cameras[k].X, x[k]) << k;
  // The icon widgets follow the list: four stay visible and the fifth is hidden.
  EXPECT_FALSE(page->IconesCameras[3]->isHidden());
  EXPECT_TRUE(page->IconesCameras[4]->isHidden());
  page->ButtonOkClick();
  Bytes attendu = Plan(1, "Rez", "rez.bmp");
  // Entries from k = 2 on come from the old position k + 1, which gives back their camera: k = 2
  // was entry 3, so camera 3 % 2 + 1 = 2.
  for (int k = 0; k < 4; ++k) IconeCamera(attendu, k, x[k], 0, (k < 2 ? k : k + 1) % 2 + 1, "");
  attendu.I32(kNbCde, 1).I32(kCde + 8, 4).I32(kCde + 12, 1).I32(kCde + 17, 2);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), attendu.str()));

  // The background's right button offers the picture choice and no removal.
  Appuie(page->ImagePlan, Qt::RightButton, {100, 100});
  EXPECT_FALSE(page->PopUpCdeSuppr->isVisible());
  EXPECT_TRUE(page->PopUpMenuIconeFond->isVisible());
  page->PopupMenuIcone->close();
}

TEST_F(PagePlan, IconsOfVanishedObjectsAreTakenOutAndTheMapOpensModified) {
  Bytes rez = Plan(1, "Rez", "");
  IconeCamera(rez, 0, 1, 1, 1, "");
  IconeCamera(rez, 1, 2, 2, 9, "");  // camera 9 no longer exists
  IconeCamera(rez, 2, 3, 3, 2, "");
  rez.I32(kNbCde, 1).I32(kCde + 8, 99).I32(kCde + 12, 1);  // nor device 99
  rez.I32(kNbBouton, 2).I32(kBouton + 8, 55).U8(kBouton + 12, 1);  // nor map 55
  // The second button, 53 bytes after the first, points at map 1, which exists. Its X of 7 shows
  // below that this entry, and not the first, was kept.
  rez.I32(kBouton + 53, 7).I32(kBouton + 53 + 8, 1).U8(kBouton + 53 + 12, 1);
  Plans(rez.str());
  Ouvre(1);
  // The cleaning changes the page's copy and not the record, so the page opens as modified with
  // its OK button visible; the record is corrected only when the user stores it.
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());
  EXPECT_EQ(page->CopiePlan.NbCameras, 2);
  EXPECT_EQ(page->CopiePlan.NbCommandes, 0);
  EXPECT_EQ(page->CopiePlan.NbBoutons, 1);
  EXPECT_EQ(FromQString(page->IconesBoutons[0]->toolTip()), "Rez");

  page->ButtonOkClick();
  // What remains is closed up: camera 2 moves from the third slot to the second, and the button
  // with X = 7 moves into the first.
  Bytes propre = Plan(1, "Rez", "");
  IconeCamera(propre, 0, 1, 1, 1, "");
  IconeCamera(propre, 1, 3, 3, 2, "");
  propre.I32(kNbBouton, 1).I32(kBouton, 7).I32(kBouton + 8, 1).U8(kBouton + 12, 1);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), propre.str()));
}

TEST_F(PagePlan, LabelChecksRefuseDuplicatesAndBlanks) {
  Plans(Plan(1, "Rez", "").str() + Plan(2, "Etage", "").str());
  Ouvre(1);
  // A label typed and the text of the box that must refuse it. "  ETAGE " meets "Etage" because
  // the comparison ignores outer blanks and case; a label of blanks counts as empty.
  struct Cas {
    const char* saisi;
    const char* boite;
  } const cas[] = {
      {"  ETAGE ", "Doublon :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
      {"   ", "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.saisi);
    boxes.Answer(IDOK);
    page->EditLibelle->setText(QString::fromLatin1(c.saisi));
    EXPECT_FALSE(page->ValideSaisie(false));
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().text, c.boite);
    EXPECT_EQ(boxes.Shown().back().caption, "Erreur");
    // After a refusal the page stays modified, so the entry can be corrected and validated again.
    EXPECT_EQ(page->Modifie, 1);
  }
  // Its own label in other letters, trimmed, is accepted; the table is sorted again and the
  // page follows its record.
  page->EditLibelle->setText(" annexe ");
  EXPECT_TRUE(page->ValideSaisie(false));
  // Storing sorts the table, so the position the page remembers must match a fresh lookup by id; a
  // stale one would point at another map.
  EXPECT_EQ(page->IndexPlanPage, IndexPlan(1));
  EXPECT_EQ(FieldText(TablePlans.ParamPlans[page->IndexPlanPage].Libelle), "annexe");
  EXPECT_EQ(FromQString(page->EditLibelle->text()), "annexe");
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PagePlan, PicturesFromOtherFoldersAreCopiedIntoPlans) {
  // A record naming a picture of another folder: shown from its copy in PLANS.
  const std::string ancienne = ImageAilleurs("ancien.bmp", 50, 40);
  Plans(Plan(1, "Rez", ancienne).str());
  Ouvre(1);
  EXPECT_TRUE(inst.Exists("DONNEES/PLANS/ancien.bmp"));
  EXPECT_FALSE(page->ImagePlan->pixmap().isNull());
  // Copying the old picture into PLANS while loading does not count as a change by the user.
  EXPECT_EQ(page->Modifie, 0);

  ImageChoisie = ImageAilleurs("nouveau.bmp", 20, 20);
  page->PopUpMenuIconeFond->trigger();
  // The only folder opened is PLANS, for this choice: the copy made while loading asked nothing.
  EXPECT_EQ(dossiersOuverts, std::vector<std::string>{Dossiers.RepPlans});
  EXPECT_EQ(FromQString(page->EditCheminImage->text()), "nouveau.bmp");
  EXPECT_EQ(inst.ReadFile("DONNEES/PLANS/nouveau.bmp"), inst.ReadFile("ailleurs/nouveau.bmp"));
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  // The field is written as a text: the old path's tail stays after its end.
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), Plan(1, "Rez", ancienne).Text(35, "nouveau.bmp").U8(46, 0).str()));

  // A missing map picture leaves the picture empty without a box.
  fs::remove(inst.Path("DONNEES/PLANS/nouveau.bmp"));
  Ouvre(1);
  EXPECT_TRUE(page->ImagePlan->pixmap().isNull());
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PagePlan, FullListsRefuseAnotherIcon) {
  Bytes rez = Plan(1, "Rez", "");
  // Sixteen entries of 36 bytes fill the camera list from 295 up to 871, where the count of the
  // commands begins. The button list is filled with its fifty entries in the same way.
  for (int k = 0; k < 16; ++k) IconeCamera(rez, k, k, k, 1, "");
  rez.I32(kNbBouton, 50);
  for (int k = 0; k < 50; ++k) rez.I32(kBouton + 53 * k + 8, 1).U8(kBouton + 53 * k + 12, 1);
  Plans(rez.str());
  Ouvre(1);
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);
  // No pilot is set up, because neither the camera dialog nor the button dialog may open when its
  // list is full.
  page->PopUpCamAjt->trigger();
  page->PopUpBoutonAjt->trigger();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto& b : boxes.Shown()) {
    EXPECT_EQ(b.text, "maximum atteint");
    EXPECT_EQ(b.caption, "Nombre maximum de cam\xE9ras atteint");
  }
  EXPECT_EQ(page->CopiePlan.NbCameras, 16);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PagePlan, ChangingOnlyACameraPictureIsStored) {
  // The picture already lies in BOUTONS, so the icon takes its 10 by 10 size and not that of a
  // symbol.
  inst.WriteFile("DONNEES/BOUTONS/a.bmp", pages_test::Bmp(10, 10, 1, 2, 3));
  Bytes rez = Plan(1, "Rez", "");
  IconeCamera(rez, 0, 20, 30, 2, "a.bmp");
  Plans(rez.str());
  Ouvre(1);
  EXPECT_EQ(page->IconesCameras[0]->size(), QSize(10, 10));
  // Selects the icon for the menu entry that edits it, without dragging it.
  Appuie(page->IconesCameras[0], Qt::LeftButton, {1, 1});
  Relache(page->IconesCameras[0], Qt::LeftButton, {1, 1});
  ImageChoisie = ImageAilleurs("b.bmp", 8, 8);
  {
    Pilote<TFormDlgCams> camera([](TFormDlgCams* d) {
      EXPECT_EQ(d->LstCameras->currentIndex(), 0);  // the icon's camera, first of the table
      EXPECT_EQ(FromQString(d->EditCheminIcone->text()), "a.bmp");
      d->BtnSelRepClick();
      // The camera is confirmed unchanged, so the picture name is the only difference the page can
      // notice.
      d->ButtonOkClick();
    });
    page->PopUpCamModif->trigger();
  }
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_EQ(page->IconesCameras[0]->size(), QSize(8, 8));
  page->ButtonOkClick();
  // Both names have five letters, so overwriting the text leaves no tail of the old one behind.
  rez.Text(kCam + 16, "b.bmp");
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), rez.str()));
}

// --- Icon dialogs ----------------------------------------------------------------------

TEST_F(PagePlan, ShortPictureNamesCountUpFromOne) {
  const std::string boutons = Dossiers.RepBoutons;
  // A name, the greatest length allowed and the result. A name that fits is kept, even at exactly
  // 20 characters. A longer one gives up room for a three-digit counter and its extension: 20 - 3
  // - 4 leaves 13 characters of the stem, a width of 19 leaves 12, and without an extension 17
  // remain.
  struct Cas {
    const char* nom;
    std::size_t largeur;
    const char* attendu;
  } const cas[] = {
      {"court.bmp", 20, "court.bmp"},
      {"exactement_vingt.bmp", 20, "exactement_vingt.bmp"},
      {"un_nom_de_fichier_trop_long.bmp", 20, "un_nom_de_fic001.bmp"},
      {"un_nom_de_fichier_trop_long.bmp", 19, "un_nom_de_fi001.bmp"},
      {"sans_extension_bien_trop_longue", 20, "sans_extension_bi001"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(NomImageAjuste(c.nom, c.largeur, boutons), c.attendu) << c.nom;
  }
  // The counter takes the first number with no file in the folder: with 001 and 002 taken it gives
  // 003.
  inst.WriteFile("DONNEES/BOUTONS/un_nom_de_fic001.bmp", "x");
  inst.WriteFile("DONNEES/BOUTONS/un_nom_de_fic002.bmp", "x");
  EXPECT_EQ(NomImageAjuste("un_nom_de_fichier_trop_long.bmp", 20, boutons),
            "un_nom_de_fic003.bmp");
  // A picture that fits replaces the file of its name.
  inst.WriteFile("DONNEES/BOUTONS/court.bmp", "ancienne");
  ImageChoisie = ImageAilleurs("court.bmp", 4, 4);
  EXPECT_EQ(ChoisitImageIcone(nullptr, ChoixImage(), 20), "court.bmp");
  EXPECT_EQ(inst.ReadFile("DONNEES/BOUTONS/court.bmp"), inst.ReadFile("ailleurs/court.bmp"));
}

TEST_F(PagePlan, ButtonDialogListsChecksAndCancels) {
  Plans(Plan(1, "Rez", "").str() + Plan(2, "Etage", "").str());
  QWidget proprietaire;
  IconesPlan.BoutonIdObjet = 0;
  IconesPlan.BoutonTypeAction = 1;
  IconesPlan.BoutonPreset = 0;
  IconesPlan.BoutonImage.clear();
  QPointer<TFormDlgBouton> d = plat::NewForm<TFormDlgBouton>(&proprietaire, ChoixImage());
  pages_test::Capture(d, "map_button_dialog.png");
  EXPECT_EQ(d->LstTypes->currentIndex(), 0);
  ASSERT_EQ(d->LstObjets->count(), 2);  // every map
  // In table order: the table is sorted by label.
  EXPECT_EQ(FromQString(d->LstObjets->itemText(0)), "Etage");
  EXPECT_EQ(d->LstObjets->currentIndex(), -1);
  EXPECT_TRUE(d->LstPresets->isHidden());

  boxes.Answer(IDOK);
  // One box lists both missing fields, and the dialog stays open for the rest of the test.
  d->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Veuillez renseigner les champs suivants :\r\n\r\nL'image du bouton\r\nL'objet\r\n");

  d->LstObjets->setCurrentIndex(1);
  d->LstPresets->setCurrentIndex(4);
  d->LstTypes->setCurrentIndex(1);  // the object choice goes with the type
  EXPECT_EQ(d->LstObjets->currentIndex(), -1);
  EXPECT_FALSE(d->LstPresets->isHidden());
  d->LstTypes->setCurrentIndex(0);
  // The first map is Etage, whose id is 2; the dialog hands back the id and not the line.
  d->LstObjets->setCurrentIndex(0);
  d->EditCheminIcone->setText("nav.bmp");
  d->ButtonOkClick();
  EXPECT_EQ(IconesPlan.BoutonIdObjet, 2);
  EXPECT_EQ(IconesPlan.BoutonTypeAction, 1);
  EXPECT_EQ(IconesPlan.BoutonPreset, 5);  // a map button keeps the preset line that was chosen
  EXPECT_EQ(IconesPlan.BoutonImage, "nav.bmp");
  // The pointer is null if the dialog has already been deleted, hence the test before destroying
  // it.
  if (d != nullptr) plat::DestroyForm(d);

  // An existing preset button: its camera, its preset; Escape cancels it.
  IconesPlan.BoutonIdObjet = 2;
  IconesPlan.BoutonTypeAction = 2;
  IconesPlan.BoutonPreset = 3;
  d = plat::NewForm<TFormDlgBouton>(&proprietaire, ChoixImage());
  EXPECT_EQ(d->LstTypes->currentIndex(), 1);
  EXPECT_EQ(d->LstObjets->currentIndex(), 0);
  EXPECT_EQ(d->LstPresets->currentIndex(), 2);
  // The name was left in IconesPlan by the OK above.
  EXPECT_EQ(FromQString(d->EditCheminIcone->text()), "nav.bmp");
  QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(d, &echap);
  // Cancelling sets the object and the action to 0, which tells the caller that nothing was
  // chosen; the preset keeps its value.
  EXPECT_EQ(IconesPlan.BoutonIdObjet, 0);
  EXPECT_EQ(IconesPlan.BoutonTypeAction, 0);
  EXPECT_EQ(IconesPlan.BoutonPreset, 3);
  if (d != nullptr) plat::DestroyForm(d);
}

TEST_F(PagePlan, CameraDialogPreselectsAndCutsThePictureName) {
  QWidget proprietaire;
  IconesPlan.CamIdCamera = 77;  // a camera that is gone: the first line
  IconesPlan.CamImage = "x.bmp";
  QPointer<TFormDlgCams> d = plat::NewForm<TFormDlgCams>(&proprietaire, ChoixImage());
  pages_test::Capture(d, "map_camera_dialog.png");
  EXPECT_EQ(d->LstCameras->currentIndex(), 0);
  d->EditCheminIcone->setText("abcdefghijklmnopqrstuvwxyz");
  d->ButtonOkClick();
  // The unknown camera 77 fell back to the first line, Dome, so OK returns id 2.
  EXPECT_EQ(IconesPlan.CamIdCamera, 2);
  // The 26 letters are cut to 19, from a to s.
  EXPECT_EQ(IconesPlan.CamImage, "abcdefghijklmnopqrs");
  if (d != nullptr) plat::DestroyForm(d);

  // Id 0 stands for a new icon and selects no line, unlike an id that no longer exists.
  IconesPlan.CamIdCamera = 0;
  d = plat::NewForm<TFormDlgCams>(&proprietaire, ChoixImage());
  EXPECT_EQ(d->LstCameras->currentIndex(), -1);
  boxes.Answer(IDOK);
  d->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The picture is reported missing although CamImage still holds the name from the first dialog:
  // for a new icon the dialog starts with an empty picture field.
  EXPECT_EQ(boxes.Shown()[0].text,
            "Veuillez renseigner les champs suivants :\r\n\r\nL'image du bouton\r\nLa cam\xE9ra\r\n");
  d->ButtonAnnulerClick();
  EXPECT_EQ(IconesPlan.CamIdCamera, 0);
  if (d != nullptr) plat::DestroyForm(d);
}

}  // namespace

