// The scheduled-output page (its output list through the output-command dialog: held outputs,
// duplicates, changes and removal; its checks; renaming) and the monitoring screen page (the
// layouts and their geometry, the radio buttons, the cells filled by picker, drag and drop
// and the Delete key; its checks), with the record files read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>
#include <memory>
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
#include "suite/records/monitoring.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/startup_load.h"
#include "settings/pages/monitoring_page.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/schedule_grid.h"
#include "settings/pages/telecommande_page.h"
#include "settings/window/pickers.h"
#include "tests/settings/pages/pages_support.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDOK;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using testing_support::Bytes;
using testing_support::GetI32;
using window_tests::Pilote;

namespace {

// --- Scheduled outputs -----------------------------------------------------------------

constexpr int kTailleTelecommande = 11117;
// The week takes 7 x 96 one-byte quarter-hours, from 29 to 29 + 672 = 701, where the output count
// sits; the outputs start four bytes later.
constexpr int kPlanning = 29, kNbSorties = 701, kSorties = 705;

Bytes Telecommande(std::int32_t id, const std::string& libelle) {
  Bytes b(kTailleTelecommande);
  return b.I32(4, id).Text(8, libelle);
}

// Writes output k and sets the count to k + 1, so outputs must be added in order from 0: writing a
// lower k last would shorten the list.
Bytes& Sortie(Bytes& b, int k, std::int32_t periph, std::int32_t sortie, bool stable,
              std::int32_t duree) {
  // Outputs are 41 bytes apart: output 1 starts at 746, with its device at 754, output number at
  // 758, held flag at 762 and duration at 763.
  const int o = kSorties + 41 * k;
  b.I32(kNbSorties, k + 1);
  return b.I32(o + 8, periph).I32(o + 12, sortie).U8(o + 16, stable ? 1 : 0).I32(o + 17, duree);
}

// Common fixture: a temporary installation, scripted message boxes, two devices and at most one
// open page. The record tables are globals, so TearDown sets their counts back to 0.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitialiseRepertoires());
    // Only the two entries used here are cleared, which removes what an earlier test left in them.
    std::memset(TablePeripheriques.ParamPeripheriques, 0, 2 * sizeof(TParamPeripherique));
    Peripherique(0, 4, "Barriere", 1);
    Peripherique(1, 7, "Portail", 4);
    TablePeripheriques.NbPeripheriques = 2;
    // Reset so that a true value seen later comes from the page's own Ok.
    ConfigModifiee = false;
  }
  void TearDown() override {
    // The page is destroyed while the tables it was loaded from are still filled.
    if (page_ != nullptr) plat::DestroyForm(page_);
    pages_test::Libere();
    TablePeripheriques.NbPeripheriques = TableTelecommandes.NbTelecommandes =
        TableCameras.NbCameras = TablePlans.NbPlans = TableEnregistreurs.NbEnregistreurs = 0;
  }
  static void Peripherique(int i, std::uint32_t id, const char* libelle, int sorties) {
    TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[i];
    d.IdPeripherique = id;
    CopyField(d.Libelle, libelle);
    d.NbSorties = sorties;
  }
  // Opens a page of type T, or reloads the current one if it already has that type; a page of
  // another type is destroyed first. The ids must be set before ChargeSaisie, which uses them to
  // find the record.
  template <class T>
  T* Ouvre(const std::function<void(T*)>& ids) {
    T* page = dynamic_cast<T*>(page_.data());
    if (page == nullptr) {
      if (page_ != nullptr) plat::DestroyForm(page_);
      page = plat::NewForm<T>(nullptr);
      page_ = page;
    }
    ids(page);
    page->ChargeSaisie();
    return page;
  }
  std::string Cellule(QTableWidget* g, int ligne, int colonne) {
    const QTableWidgetItem* item = g->item(ligne, colonne);
    // A missing item reads as an empty string, so a test expecting "" does not tell a blank cell
    // from an absent one.
    return item != nullptr ? FromQString(item->text()) : std::string();
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  // A QPointer turns null when the page is deleted elsewhere, so TearDown does not destroy it
  // twice.
  QPointer<plat::Form> page_;
};

class PageSorties : public Pages {
 protected:
  TFormTelecommande* Ouvre(std::int32_t id) {
    return Pages::Ouvre<TFormTelecommande>([id](TFormTelecommande* p) { p->IdTelecommande = id; });
  }
  // The table is loaded from a real file, so a test starts from the bytes as stored. Call it
  // before Ouvre, which needs the record in the table.
  void Fichier(const std::string& octets) {
    inst.WriteFile("DONNEES/telecommandes_v1.dat", octets);
    ASSERT_TRUE(ChargeParametresTelecommandes());
  }
  std::string FichierSauve() {
    // Ok changes the table in memory; the file is written by this call, then read back.
    EXPECT_TRUE(SauveParametresTelecommandes());
    return inst.ReadFile("DONNEES/telecommandes_v1.dat");
  }
  // The output dialog as the page shows it, answered with that output (none: Annuler).
  void Choisit(std::int32_t periph, std::int32_t sortie, bool* vu = nullptr) {
    // The pilot must be armed before the click that opens the dialog, since that click does not
    // return until the dialog closes. Keeping it in a member lets it outlive this function; the
    // next Choisit replaces it.
    pilote_ = std::make_unique<Pilote<TFormDlgCommande>>([periph, sortie, vu](TFormDlgCommande* d) {
      EXPECT_EQ(d->height(), 175);
      // The type panel is hidden and the held type preselected, so an output picked from this page
      // comes back as held. That is why editing a pulse converts it.
      EXPECT_TRUE(d->PanelType->isHidden());
      EXPECT_TRUE(d->RbStable->isChecked());
      if (vu != nullptr) *vu = true;
      // Device 0 stands for Annuler: the dialog closes without choosing anything.
      if (periph == 0) {
        d->ButtonAnnulerClick();
        return;
      }
      d->LstPeriphs->setCurrentIndex(d->IndexListe(periph, sortie));
      d->ButtonOkClick();
    });
  }
  std::unique_ptr<Pilote<TFormDlgCommande>> pilote_;
};

TEST_F(PageSorties, OutputsAreHeldUniqueAndStoredAsWritten) {
  Bytes arrosage = Telecommande(3, "Arrosage");
  // One scheduled quarter-hour is needed, because Ok refuses an empty week.
  arrosage.U8(kPlanning + 10, 1);
  Sortie(arrosage, 0, 7, 2, false, 5);  // a pulse kept from an older record
  const Bytes eclairage = Telecommande(5, "Eclairage");
  Fichier(arrosage.str() + eclairage.str());
  TFormTelecommande* page = Ouvre(3);
  QTableWidget* g = page->GridPeriphs;
  // Row 0 is the heading, so one stored output makes two rows and output k is on row k + 1.
  ASSERT_EQ(g->rowCount(), 2);
  EXPECT_EQ(Cellule(g, 1, 1), "Portail");
  EXPECT_EQ(Cellule(g, 1, 2), "2");
  EXPECT_EQ(Cellule(g, 1, 3), "Impulsion");
  EXPECT_EQ(Cellule(g, 1, 4), "5");
  // The type column is filled although hidden, which lets the test read it.
  EXPECT_TRUE(g->isColumnHidden(3));
  EXPECT_EQ(page->Modifie, 0);

  Choisit(4, 1);
  page->BtnPeriphAjtClick();
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_EQ(Cellule(g, 2, 1), "Barriere");
  EXPECT_EQ(Cellule(g, 2, 3), "Stable");
  // A held output has no duration, so its cell stays blank rather than showing 0.
  EXPECT_EQ(Cellule(g, 2, 4), "");
  EXPECT_EQ(page->Modifie, 1);

  // The same output again, or a change onto another listed one: refused.
  boxes.Answer(IDOK);
  Choisit(7, 2);
  page->BtnPeriphAjtClick();
  boxes.Answer(IDOK);
  Choisit(7, 2);
  // Row 2 holds Barriere 1; changing it to Portail 2 would repeat row 1.
  page->GridPeriphsDblClickCell(2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto& b : boxes.Shown()) {
    // The box texts are cp1252 bytes, E9 for é and E0 for à, not UTF-8.
    EXPECT_EQ(b.text, "Cette sortie existe d\xE9j\xE0 dans la liste");
    EXPECT_EQ(b.caption, "doublon");
  }
  EXPECT_EQ(g->rowCount(), 3);
  // Its own output is accepted; a changed pulse becomes a held output.
  Choisit(4, 1);
  // The row being edited is left out of the duplicate search, otherwise confirming it unchanged
  // would be refused.
  page->GridPeriphsDblClickCell(2);
  Choisit(7, 3);
  page->GridPeriphsDblClickCell(1);
  EXPECT_EQ(Cellule(g, 1, 3), "Stable");
  // Cancelling changes nothing.
  Choisit(0, 0);
  page->GridPeriphsDblClickCell(1);
  EXPECT_EQ(Cellule(g, 1, 2), "3");
  // Still the two earlier refusals: neither the accepted changes nor the cancelled dialog opened a
  // box.
  EXPECT_EQ(boxes.Shown().size(), 2u);

  // The removal acts on the current row. With row 1 gone, Barriere moves up from row 2.
  g->setCurrentCell(1, 1);
  page->BtnPeriphSupprClick();
  ASSERT_EQ(g->rowCount(), 2);
  EXPECT_EQ(Cellule(g, 1, 1), "Barriere");
  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);

  Bytes attendu = Telecommande(3, "Arrosage");
  attendu.U8(kPlanning + 10, 1);
  // The remaining output takes slot 0, replacing the pulse of device 7, and its duration of 5 goes
  // back to 0.
  Sortie(attendu, 0, 4, 1, true, 0);
  // Comparing the whole file also shows that the second record was left as it was.
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), attendu.str() + eclairage.str()));

  // Removing the only output: the count goes back to 0.
  page->GridPeriphs->setCurrentCell(1, 0);
  page->BtnPeriphSupprClick();
  EXPECT_EQ(g->rowCount(), 1);
  page->ButtonOkClick();
  // A schedule without outputs is accepted, unlike an empty week; its count is stored as 0.
  EXPECT_EQ(GetI32(FichierSauve(), kNbSorties), 0);
}

TEST_F(PageSorties, ChecksRefuseAnEmptyWeekAndDuplicateOrBlankLabels) {
  Bytes arrosage = Telecommande(3, "Arrosage");
  // No quarter-hour is set in this record, so the label can be valid and the check still fails on
  // the week.
  Sortie(arrosage, 0, 4, 1, true, 0);
  Fichier(arrosage.str() + Telecommande(5, "Eclairage").str());
  TFormTelecommande* page = Ouvre(3);
  page->EditLibelle->setText("Arrosage nord");
  boxes.Answer(IDOK);
  EXPECT_FALSE(page->ValideSaisie(false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Le planning est vide");
  EXPECT_EQ(boxes.Shown()[0].caption, "Erreur");

  // Day 6, quarter 95 is the last slot of the 7 x 96 grid, so a scan that stopped short would
  // still report an empty week.
  page->PlanningEdite->Quarts[6][95] = 1;  // a single quarter-hour is enough
  // The first label matches "Eclairage" once trimmed and compared without regard to case; the
  // second is blank once trimmed.
  struct Cas {
    const char* libelle;
    const char* boite;
  } const cas[] = {
      {" ECLAIRAGE ", "Doublon :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
      {"  ", "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
  };
  for (const Cas& c : cas) {
    boxes.Answer(IDOK);
    page->EditLibelle->setText(c.libelle);
    EXPECT_FALSE(page->ValideSaisie(false)) << c.libelle;
    EXPECT_EQ(boxes.Shown().back().text, c.boite);
  }
  // Renamed: trimmed, the table sorted again and the page on the record's new place.
  page->EditLibelle->setText("  Zone sud ");
  EXPECT_TRUE(page->ValideSaisie(false));
  // Sorted by label the table is now Eclairage, Zone sud, so the edited record has moved from
  // index 0 to index 1.
  EXPECT_EQ(page->IndexTelecommandePage, 1);
  EXPECT_EQ(FieldText(TableTelecommandes.ParamTelecommandes[1].Libelle), "Zone sud");
  // The schedule was edited in the page's own copy; finding it at index 1 shows it was stored and
  // moved with its record.
  EXPECT_EQ(TableTelecommandes.ParamTelecommandes[1].Planning[6][95], 1);
  EXPECT_EQ(FromQString(page->EditLibelle->text()), "Zone sud");
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageSorties, FullListOpensNoDialogAndVanishedDevicesShowEmpty) {
  Bytes pleine = Telecommande(3, "Pleine");
  pleine.U8(kPlanning, 1);
  // 132 outputs fill the list. The first belongs to device 99, which is not in the device table;
  // the others belong to device 7.
  for (int k = 0; k < 132; ++k) Sortie(pleine, k, k == 0 ? 99 : 7, k + 1, true, 0);
  Fichier(pleine.str());
  TFormTelecommande* page = Ouvre(3);
  ASSERT_EQ(page->GridPeriphs->rowCount(), 133);
  EXPECT_EQ(Cellule(page->GridPeriphs, 1, 1), "");  // device 99 is gone
  // The record holds output 1 here, but with its device unknown the row shows 0.
  EXPECT_EQ(Cellule(page->GridPeriphs, 1, 2), "0");
  EXPECT_EQ(Cellule(page->GridPeriphs, 1, 5), "0");
  boxes.Answer(IDOK);
  bool vu = false;
  // If the dialog did open, the pilot would set vu and cancel. vu staying false proves the limit
  // is checked before the dialog is created.
  Choisit(0, 0, &vu);
  page->BtnPeriphAjtClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Nombre maximum d'\xE9l\xE9ments atteint");
  EXPECT_EQ(boxes.Shown()[0].caption, "Limite");
  EXPECT_FALSE(vu);
  EXPECT_EQ(page->Modifie, 0);
}

// --- Monitoring screens ----------------------------------------------------------------

constexpr int kTailleMonitoring = 110931;
constexpr int kEcrans = 31, kTailleEcran = 1059;

int Ecran(int j) {
  return kEcrans + kTailleEcran * j;
}
// A screen holds sixteen cells of 32 bytes from offset 35 up to 35 + 512 = 547, where its id is.
// Cell 0 of screen 0 is at 66 and cell 4 at 194.
int Case(int j, int c) {
  return Ecran(j) + 35 + 32 * c;
}

// One monitoring record with two screens, Accueil (id 4, layout 1) and Quai (id 9, layout 0). It
// is both the file loaded at the start and the base for the bytes expected after a save.
Bytes Monitoring() {
  Bytes b(kTailleMonitoring);
  b.I32(4, 1).I32(8, 2).I32(13, 10).I32(19, 6000).I32(23, 6001).I32(27, 8001);
  b.Text(Ecran(0), "Accueil").I32(Ecran(0) + 31, 1).I32(Ecran(0) + 547, 4);
  b.I32(Case(0, 0), 1).I32(Case(0, 0) + 4, 1);        // Hall
  b.I32(Case(0, 4) + 8, 1);                             // map Rez
  // These bytes must come back unchanged after a save, even when cell 2 receives a map.
  b.Fill(Case(0, 2) + 12, 20, 'x');                     // bytes no program reads
  b.Text(Ecran(1), "Quai").I32(Ecran(1) + 31, 0).I32(Ecran(1) + 547, 9);
  return b;
}

// Fixture for the screen page. It adds the cameras, maps and recorder channels that the cells
// refer to, and mouse helpers that send events straight to the cells.
class PageEcran : public Pages {
 protected:
  void SetUp() override {
    Pages::SetUp();
    inst.WriteFile("DONNEES/cameras_v1.dat", pages_test::Camera(1, "Hall", false).str() +
                                                 pages_test::Camera(2, "Dome", true).str());
    ASSERT_TRUE(ChargeParametresCameras());
    Bytes rez(5871);
    rez.I32(0, 1).Text(4, "Rez");
    Bytes etage(5871);
    etage.I32(0, 2).Text(4, "Etage");
    inst.WriteFile("DONNEES/plans_v1.dat", rez.str() + etage.str());
    ASSERT_TRUE(ChargeParametresPlans());
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 2;
    // The channels refer to cameras by id: 1 is Hall and 2 is Dome, the two entries the picker is
    // expected to list.
    TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 1;
    TableEnregistreurs.ParamEnregistreurs[0].Voies[1] = 2;
    TableEnregistreurs.NbEnregistreurs = 1;
    inst.WriteFile("DONNEES/monitorings_v1.dat", Monitoring().str());
    ASSERT_TRUE(ChargeParametresMonitoring());
  }
  // The page needs two ids, the monitoring and the screen within it; 4 is Accueil.
  TFormMonitoring* Ouvre(std::int32_t ecran) {
    return Pages::Ouvre<TFormMonitoring>([ecran](TFormMonitoring* p) {
      p->IdMonitoring = 1;
      p->IdEcran = ecran;
    });
  }
  std::string FichierSauve() {
    EXPECT_TRUE(SauveParametresMonitorings());
    return inst.ReadFile("DONNEES/monitorings_v1.dat");
  }
  // sendEvent runs the handlers before it returns, so the result can be checked on the next line.
  static void Appuie(QWidget* w, QPoint p = {5, 5}) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static void Relache(QWidget* w, QPoint global) {
    // During a drag the pressed cell goes on receiving the events, so the local position may lie
    // outside it; both positions describe the same point.
    const QPointF local = w->mapFromGlobal(QPointF(global));
    QMouseEvent e(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static void Deplace(QWidget* w, QPoint global) {
    const QPointF local = w->mapFromGlobal(QPointF(global));
    // For a move Qt reports no button as the cause and the left one as held; without the held
    // button this would not be a drag.
    QMouseEvent e(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // Drags cell a onto cell b.
  static void Glisse(TFormMonitoring* page, int a, int b) {
    QWidget* de = page->Cellules[a];
    const QPoint vers = page->Cellules[b]->mapToGlobal(page->Cellules[b]->rect().center());
    // The three events go to the source cell, so the target can be recognised only by the position
    // of the release.
    Appuie(de);
    Deplace(de, vers);
    Relache(de, vers);
  }
};

TEST(Dispositions, CellsOfEveryLayoutInThePreview) {
  // rfind with a start of 0 returns 0 when the text begins with this string, here the first row of
  // a 4 x 4 grid.
  EXPECT_EQ(TexteDisposition(0).rfind("0,0,1/4,1/4; 1/4,0,1/4,1/4; 1/2,0,1/4,1/4; 3/4,0,1/4,1/4;", 0),
            0u);
  // Indexed by layout code: code 0 has 16 cells, code 1 has 9, and codes 12 and 13 have none.
  const int cellules[kNbCodesDisposition] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 0, 0, 2};
  for (int code = 0; code < kNbCodesDisposition; ++code) {
    int n = 0;
    QRect r;
    // RectangleCellule returns false past the last cell, so n ends as the number of cells.
    while (RectangleCellule(code, n, 500, 328, r)) {
      // Two pixels of margin are allowed because rounding thirds up can pass the edge of the 500 x
      // 328 area.
      EXPECT_TRUE(QRect(0, 0, 502, 330).contains(r)) << code << " " << n;
      ++n;
    }
    EXPECT_EQ(n, cellules[code]) << code;
  }
  // Thirds are widened so that three of them fill the area.
  QRect r;
  ASSERT_TRUE(RectangleCellule(1, 1, 500, 328, r));
  // 500 / 3 is 166.67, rounded up to 167, so the third column starts at 334.
  EXPECT_EQ(r.left(), 167);
  ASSERT_TRUE(RectangleCellule(1, 2, 500, 328, r));
  EXPECT_EQ(r.left(), 334);
  ASSERT_TRUE(RectangleCellule(11, 0, 500, 328, r));
  // A band of full width and half height, centred: 328 / 4 = 82 above it and 328 / 2 = 164 high.
  EXPECT_EQ(r, QRect(0, 82, 500, 164));
  // Buttons count from 1 and do not follow the codes one for one: button 13 is code 14, and code
  // 12 has no button, hence -1.
  EXPECT_EQ(CodeBoutonDisposition(13), 14);
  EXPECT_EQ(BoutonCodeDisposition(14), 13);
  EXPECT_EQ(BoutonCodeDisposition(12), -1);
}

TEST_F(PageEcran, LayoutRadiosSetTheModifiedStateAndReloadChecked) {
  TFormMonitoring* page = Ouvre(4);
  // rbDispo is indexed from 0, so entry 1 is button 2, which stands for the stored code 1.
  EXPECT_TRUE(page->rbDispo[1]->isChecked());
  EXPECT_EQ(FromQString(page->Cellules[0]->text()), "Hall");
  EXPECT_EQ(FromQString(page->Cellules[4]->text()), "Rez");
  // Layout 1 has nine cells, 0 to 8, so cell 9 is the first hidden one.
  EXPECT_TRUE(page->Cellules[9]->isHidden());
  for (int n = 1; n <= kNbBoutonsDisposition; ++n) {
    SCOPED_TRACE(n);
    page->rbDispo[n - 1]->click();
    // Modifie compares the page with the record instead of remembering clicks: button 2 is the
    // stored layout, and going back to it clears the mark.
    EXPECT_EQ(page->Modifie, n == 2 ? 0 : 1);
    page->rbDispo[1]->click();
    EXPECT_EQ(page->Modifie, 0);
  }
  // One cell shown; the others keep what they hold.
  page->rbDispo[5]->click();
  EXPECT_FALSE(page->Cellules[0]->isHidden());
  EXPECT_TRUE(page->Cellules[4]->isHidden());
  EXPECT_EQ(page->Cellules[0]->geometry(), QRect(0, 0, 500, 328));
  page->rbDispo[1]->click();
  EXPECT_EQ(FromQString(page->Cellules[4]->text()), "Rez");

  for (int n = 1; n <= kNbBoutonsDisposition; ++n) {
    SCOPED_TRACE(n);
    page->rbDispo[n - 1]->click();
    page->ButtonOkClick();
    ASSERT_EQ(page->Modifie, 0);
    const std::int32_t stockee =
        TableMonitorings.ParamMonitorings[0].Ecrans[page->IndexEcranPage].Disposition;
    EXPECT_EQ(stockee, CodeBoutonDisposition(n));
    // Another button is checked before the reload: it lies four places further round the 13, so it
    // is never button n, and the reload has to bring n back.
    page->rbDispo[(n + 3) % 13]->click();
    page->ChargeSaisie();
    EXPECT_TRUE(page->rbDispo[n - 1]->isChecked());
  }
  // The loop ended on button 13, so code 14 is what reaches the file.
  EXPECT_EQ(GetI32(FichierSauve(), Ecran(0) + 31), 14);
}

TEST_F(PageEcran, CellsFilledByPickerDragAndDeleteAreStoredAsWritten) {
  TFormMonitoring* page = Ouvre(4);
  // Nothing selected: the commands do nothing.
  page->MenuAjtCam->trigger();
  // No pilot is armed here: the command must return without opening a picker.
  EXPECT_EQ(page->Modifie, 0);

  Appuie(page->Cellules[1]);
  Relache(page->Cellules[1], page->Cellules[1]->mapToGlobal(QPoint(5, 5)));
  EXPECT_EQ(page->CaseSelectionnee, 1);
  {
    // The pilot has to exist before the trigger, which returns once the picker is closed; the
    // block ends its life before the next one is made.
    Pilote<TFormListeCams> picker([](TFormListeCams* p) {
      EXPECT_TRUE(p->PanelVoies->isVisible());
      EXPECT_FALSE(p->PanelCameras->isVisible());
      ASSERT_EQ(p->ListeVoies->count(), 2);
      p->ListeVoies->item(0)->setSelected(true);  // Dome, sorted first
      p->ListeVoies->setCurrentRow(0, QItemSelectionModel::Select);
      p->ButtonOkClick();
    });
    page->MenuAjtCam->trigger();
    // Confirms that the picker really opened and the checks inside it ran.
    EXPECT_TRUE(picker.Fait());
  }
  EXPECT_EQ(FromQString(page->Cellules[1]->text()), "Dome");
  EXPECT_EQ(page->Modifie, 1);

  // A map in cell 2 empties the other map cell.
  Appuie(page->Cellules[2]);
  Relache(page->Cellules[2], page->Cellules[2]->mapToGlobal(QPoint(5, 5)));
  {
    Pilote<TFormListePlans> picker([](TFormListePlans* p) {
      ASSERT_EQ(p->ListePlans->count(), 2);
      p->ListePlans->item(0)->setSelected(true);  // Etage
      p->ListePlans->setCurrentRow(0, QItemSelectionModel::Select);
      p->ButtonOkClick();
    });
    page->MenuAjtPlan->trigger();
  }
  EXPECT_EQ(FromQString(page->Cellules[2]->text()), "Etage");
  // A screen shows one map at a time, so placing Etage in cell 2 removed Rez from cell 4.
  EXPECT_EQ(FromQString(page->Cellules[4]->text()), "");

  // Cell 0 dropped on cell 6 exchanges them; a drop on itself does nothing.
  Glisse(page, 0, 6);
  EXPECT_EQ(FromQString(page->Cellules[6]->text()), "Hall");
  // Cell 6 was empty, so the exchange leaves cell 0 empty.
  EXPECT_EQ(FromQString(page->Cellules[0]->text()), "");
  Glisse(page, 6, 6);
  EXPECT_EQ(FromQString(page->Cellules[6]->text()), "Hall");

  // Delete empties the selected cell, unless the name is being typed.
  Appuie(page->Cellules[1]);
  Relache(page->Cellules[1], page->Cellules[1]->mapToGlobal(QPoint(5, 5)));
  QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  // The key goes to the page, not to the cell; the page applies it to the selected cell, 1.
  QApplication::sendEvent(page, &suppr);
  EXPECT_EQ(FromQString(page->Cellules[1]->text()), "");

  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  // Cell 1 needs no change here: Dome was added and then deleted, so its bytes are those of the
  // start. Hall moves from cell 0 to cell 6, with both of its values.
  Bytes attendu = Monitoring();
  attendu.I32(Case(0, 0), 0).I32(Case(0, 0) + 4, 0);
  attendu.I32(Case(0, 6), 1).I32(Case(0, 6) + 4, 1);
  attendu.I32(Case(0, 2) + 8, 2);
  attendu.I32(Case(0, 4) + 8, 0);
  EXPECT_TRUE(pages_test::MemesOctets(FichierSauve(), attendu.str()));
}

TEST_F(PageEcran, NamesAreUniqueWithoutRegardToCase) {
  TFormMonitoring* page = Ouvre(4);
  struct Cas {
    const char* nom;
    const char* boite;
  } const cas[] = {
      {"quai", "Doublon :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
      {"   ", "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
  };
  // "quai" collides with the screen Quai whatever the case, and the name made of spaces counts as
  // empty.
  for (const Cas& c : cas) {
    boxes.Answer(IDOK);
    page->EditLibelle->setText(c.nom);
    EXPECT_FALSE(page->ValideSaisie(false)) << c.nom;
    EXPECT_EQ(boxes.Shown().back().text, c.boite);
    EXPECT_EQ(boxes.Shown().back().caption, "Erreur");
  }
  // Its own name in other letters is accepted; the screens are sorted again.
  page->EditLibelle->setText(" ACCUEIL ");
  EXPECT_TRUE(page->ValideSaisie(false));
  // The screen is looked up through IndexEcranPage because the sort may have moved it.
  EXPECT_EQ(FieldText(TableMonitorings.ParamMonitorings[0].Ecrans[page->IndexEcranPage].Libelle),
            "ACCUEIL");
  EXPECT_EQ(page->Modifie, 0);
  // An unknown screen shows nothing and stores nothing.
  page = Ouvre(77);
  EXPECT_EQ(FromQString(page->EditLibelle->text()), "");
  page->EditLibelle->setText("Autre");
  // With no record behind the page, typing does not mark it modified and validation succeeds.
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ValideSaisie(true));
}

}  // namespace
