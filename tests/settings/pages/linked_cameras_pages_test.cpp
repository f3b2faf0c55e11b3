// The cash-register, access-control and measuring-point pages: the record and its cameras
// loaded into the page, the camera picker within the limits of cameras per record and
// records per camera with their boxes, the checks, the conflict question, the store read back
// at the record offsets, and their registration with the dispatcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/records/camera.h"
#include "suite/records/till.h"
#include "settings/engine/open_pages.h"
#include "settings/pages/access_page.h"
#include "settings/pages/cash_register_page.h"
#include "settings/pages/measures_page.h"
#include "settings/pages/pages.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;
using testing_support::ScriptedBoxes;

namespace {

using window_tests::Libere;

using window_tests::Texte;

// Fixture for pages that edit one record of a global table. SetUp empties the four tables and
// fills the camera table, a test appends records, opens a real page on a record id, drives its
// controls and reads the table back. A page works on its own copy: until ValideSaisie or
// ButtonOkClick succeeds the record keeps its old values, which the refusal tests rely on. Message
// boxes are answered from a queue, so an answer is queued before the call that raises the box.
class PagesCameras : public ::testing::Test {
 protected:
  void SetUp() override {
    window_tests::TablesLangueVides();
    // The tables are process-wide, so whole records are zeroed as well as the counts; otherwise
    // bytes left by an earlier test could show up in the checks that read a record at raw offsets.
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TableCaisses.ParamCaisses, 0, sizeof TableCaisses.ParamCaisses);
    std::memset(TableAcces.ParamAcces, 0, sizeof TableAcces.ParamAcces);
    std::memset(TableMesures.ParamMesures, 0, sizeof TableMesures.ParamMesures);
    TableCameras.NbCameras = TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures =
        0;
    // Camera i has id i, label "Cam i" and address 10.0.0.i, at table position i - 1. Twelve are
    // enough to fill a page with ten and still have an eleventh to refuse, and id 50 stays free to
    // stand for a camera that is gone.
    for (int i = 1; i <= 12; ++i) {
      TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
      c.IdCamera = i;
      CopyField(c.Libelle, "Cam " + std::to_string(i));
      CopyField(c.AdresseIp, "10.0.0." + std::to_string(i));
    }
    ConfigModifiee = false;
  }
  void TearDown() override {
    for (plat::Form* f : pages) {
      if (f != nullptr) plat::DestroyForm(f);
    }
    Libere();
    TableCameras.NbCameras = TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures =
        0;
  }

  // Appends a register and returns a reference to its table slot. InitNouvelleCaisse gets the
  // index of the first free slot, so the count grows only after it; the id the tests read comes
  // from that call. The ids given must fit the record's camera array.
  TParamCaisse& Caisse(const char* libelle, std::int32_t code, std::int32_t modele,
                       std::vector<std::uint32_t> cameras = {}) {
    const int i = TableCaisses.NbCaisses;
    InitNouvelleCaisse(i);
    ++TableCaisses.NbCaisses;
    TParamCaisse& c = TableCaisses.ParamCaisses[i];
    CopyField(c.Libelle, libelle);
    c.CodeCaisse = code;
    c.Modele = modele;
    for (std::uint32_t id : cameras) c.Cameras[c.NbCameras++] = id;
    return c;
  }

  // Creates a page without a parent and loads the record. IdFiche has to be set before
  // ChargeSaisie, which takes the record to load from it. The page stays alive for the whole test
  // unless the test destroys it.
  template <class T>
  T* Ouvre(std::uint32_t id) {
    T* p = plat::NewForm<T>(nullptr);
    pages.push_back(p);
    p->IdFiche = static_cast<std::int32_t>(id);
    EXPECT_TRUE(p->ChargeSaisie());
    return p;
  }

  // Runs the page's camera picker choosing the cameras of those ids, in that order.
  static void Choisit(TFormCamerasLiees* page, std::vector<int> ids) {
    // The pilot must exist before AjouteCameras opens the picker, because it is what selects the
    // lines and presses OK there. Fait() afterwards proves that the picker did open, so a page
    // that skipped it would fail here.
    window_tests::Pilote<TFormListeCams> pilote([ids](TFormListeCams* f) {
      EXPECT_TRUE(f->PanelVoies->isHidden());
      EXPECT_TRUE(f->MultiSelection);
      for (int id : ids) {
        for (int i = 0; i < f->ListeCameras->count(); ++i) {
          const std::string ligne = FromQString(f->ListeCameras->item(i)->text());
          // The trailing space keeps one id from matching a longer one: for id 1 the prefix is
          // "Cam 1 ", which "Cam 10" and "Cam 12" do not start with. With 0 as its position, rfind
          // tests the start of the line only.
          if (ligne.rfind("Cam " + std::to_string(id) + " ", 0) == 0) {
            f->ListeCameras->item(i)->setSelected(true);
          }
        }
      }
      f->ButtonOkClick();
    });
    page->AjouteCameras();
    EXPECT_TRUE(pilote.Fait());
    Libere();
  }

  static std::vector<std::string> Lignes(const TFormCamerasLiees* page) {
    std::vector<std::string> l;
    for (int r = 1; r < page->GridCams->rowCount(); ++r) {
      l.push_back(FromQString(page->GridCams->item(r, 0)->text()) + "|" +
                  FromQString(page->GridCams->item(r, 1)->text()) + "|" +
                  FromQString(page->GridCams->item(r, 2)->text()));
    }
    return l;
  }

  testing_support::TempInstallation inst;
  ScriptedBoxes boxes;
  // A QPointer turns null when its page is deleted, so a test may destroy a page itself, or let a
  // parent do it, and TearDown then skips the entry.
  std::vector<QPointer<plat::Form>> pages;
};

TEST_F(PagesCameras, RegisterLoadsLowerCaseLabelAndItsCameras) {
  // A listed camera gone from the table gets no row and leaves no gap.
  const std::uint32_t id = Caisse("CAISSE Nord", 12, 0, {50, 7}).IdCaisse;
  TableCaisses.ParamCaisses[0].OuvertureAutomatique = 1;
  auto* p = Ouvre<TFormCaisse>(id);
  EXPECT_EQ(Texte(p->EditLibelle), "caisse nord");
  EXPECT_EQ(p->SpinNumero->value(), 12);
  EXPECT_EQ(FromQString(p->LstModeles->currentText()), "LEO 2");
  EXPECT_TRUE(p->cbFlagOuverture->isChecked());
  EXPECT_FALSE(p->cbFlagOuverture->isHidden());
  // The record lists 50 then 7, and only 7 is in the camera table, so it takes the first row under
  // the headings.
  EXPECT_EQ(Lignes(p), (std::vector<std::string>{"Cam 7|10.0.0.7|7"}));
  EXPECT_EQ(FromQString(p->GridCams->item(0, 0)->text()), "Libell\xE9");
  EXPECT_EQ(FromQString(p->GridCams->item(0, 1)->text()), "Adresse IP");
  EXPECT_TRUE(p->GridCams->isColumnHidden(2));
  EXPECT_EQ(FromQString(p->LabelNotaBene->text()),
            "Nota : 5 cam\xE9ra(s) au plus pour ce mod\xE8le de caisse");
  EXPECT_EQ(p->Modifie, 0);  // the lower case is no change

  // Storing another change writes the lower-case label and drops the missing camera.
  p->SpinNumero->setValue(13);
  EXPECT_EQ(p->Modifie, 1);
  p->ButtonOkClick();
  // The record is looked up again by id, so the check does not depend on the position it has after
  // the store.
  const TParamCaisse& c = TableCaisses.ParamCaisses[IndexCaisse(id)];
  // The raw bytes are compared so that a shifted field is noticed even when the code still agrees
  // with itself: the id is at 4, the label at 8, the register number at 29, the camera count at 73
  // and the camera ids from 77 in steps of four.
  const std::string b(reinterpret_cast<const char*>(&c), sizeof c);
  EXPECT_EQ(GetI32(b, 4), static_cast<std::int32_t>(id));
  EXPECT_EQ(GetText(b, 8), "caisse nord");
  EXPECT_EQ(GetI32(b, 29), 13);
  EXPECT_EQ(GetI32(b, 73), 1);
  EXPECT_EQ(GetI32(b, 77), 7);
  // Camera 7 was in the second slot and is now in the first; the slot it left must read 0 and not
  // keep the old id.
  EXPECT_EQ(GetI32(b, 81), 0);
  EXPECT_EQ(GetI32(b, 117), 0);
  EXPECT_EQ(GetU8(b, 121), 1);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(p->Modifie, 0);
  plat::DestroyForm(p);
  Libere();
}

TEST_F(PagesCameras, RegisterModelLimitsItsCameras) {
  // The last argument is the model: 1 allows a single camera and hides the opening check box,
  // while model 0 allows five and shows it.
  const std::uint32_t id = Caisse("Omc", 1, 1).IdCaisse;
  auto* p = Ouvre<TFormCaisse>(id);
  EXPECT_TRUE(p->cbFlagOuverture->isHidden());
  EXPECT_EQ(FromQString(p->LabelNotaBene->text()),
            "Nota : 1 cam\xE9ra(s) au plus pour ce mod\xE8le de caisse");
  boxes.Answer(plat::dialogs::IDOK);
  // Camera 2 uses up the only place, so camera 3 raises the box and is left out, while 2 stays in
  // the grid.
  Choisit(p, {2, 3});
  EXPECT_EQ(Lignes(p), (std::vector<std::string>{"Cam 2|10.0.0.2|2"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Nombre maximum de cam\xE9ras atteint : 1 cam\xE9ra(s) pour ce mod\xE8le de caisse");
  EXPECT_EQ(boxes.Shown()[0].caption, "Ajout de cam\xE9ras");
  // Picking a camera already in the grid adds nothing and shows nothing.
  Choisit(p, {2});
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(p->Modifie, 1);
  p->ButtonOkClick();
  // The unary plus passes the field's value and not a reference into the record, whose integers
  // lie at unaligned offsets such as 29 and 73.
  EXPECT_EQ(+TableCaisses.ParamCaisses[0].NbCameras, 1);
  EXPECT_EQ(+TableCaisses.ParamCaisses[0].Cameras[0], 2u);
}

TEST_F(PagesCameras, SwitchingToASmallerModelIsRefusedAtStore) {
  const std::uint32_t id = Caisse("Leo", 1, 0, {1, 2, 3}).IdCaisse;
  auto* p = Ouvre<TFormCaisse>(id);
  // The page lets the model change while three cameras are listed, although model 1 takes one; the
  // limit is enforced when the entry is validated. IndexModele turns the model number into its
  // line in the list.
  p->LstModeles->setCurrentIndex(p->IndexModele(1));
  EXPECT_TRUE(p->cbFlagOuverture->isHidden());
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_FALSE(p->ValideSaisie(false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The literal is split after \xE9 because the "e" that follows is a hexadecimal digit and would
  // be read as part of the escape.
  EXPECT_EQ(boxes.Shown()[0].text,
            "Veuillez renseigner les champs suivants : :\r\n\r\n"
            "1 cam\xE9ra(s) associ\xE9"
            "e(s) au plus pour ce mod\xE8le de caisse\r\n");
  // A refused validation must leave the record alone: the model is still 0.
  EXPECT_EQ(+TableCaisses.ParamCaisses[0].Modele, 0);
}

TEST_F(PagesCameras, ACameraServesAtMostFiveRegisters) {
  // Five registers already use camera 4, which is the limit, so the sixth register cannot take it.
  // All have model 0, so the refusal comes from the camera's own limit and not from the register's
  // five places.
  for (int k = 0; k < 5; ++k) Caisse(("C" + std::to_string(k)).c_str(), k + 1, 0, {4});
  const std::uint32_t id = Caisse("Sixieme", 9, 0).IdCaisse;
  auto* p = Ouvre<TFormCaisse>(id);
  boxes.Answer(plat::dialogs::IDOK);
  Choisit(p, {4, 5});
  EXPECT_TRUE(Lignes(p).empty());  // adding stops at the refused camera
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Nombre maximum de cam\xE9ras atteint");
  EXPECT_EQ(boxes.Shown()[0].caption, "Ajout de cam\xE9ras");
}

TEST_F(PagesCameras, TwinPagesTakeTenRecordsPerCameraAndTryTheNextCamera) {
  // After the loop camera 4 is in ten access records, the limit, but in nine measuring records
  // only: the tenth is created without it so that it can still claim the last place.
  for (int k = 0; k < 10; ++k) {
    InitNouvelAcces(TableAcces.NbAcces);
    TParamAcces& a = TableAcces.ParamAcces[TableAcces.NbAcces++];
    a.Cameras[a.NbCameras++] = 4;
    InitNouvellesMesures(TableMesures.NbMesures);
    TParamMesures& m = TableMesures.ParamMesures[TableMesures.NbMesures++];
    if (k < 9) m.Cameras[m.NbCameras++] = 4;
  }
  // This is the eleventh access record, the one that is over the limit.
  InitNouvelAcces(TableAcces.NbAcces);
  const std::uint32_t idAcces = TableAcces.ParamAcces[TableAcces.NbAcces++].IdAcces;
  auto* a = Ouvre<TFormAcces>(idAcces);
  boxes.Answer(plat::dialogs::IDOK);
  Choisit(a, {4, 5});
  // Camera 4 is refused but camera 5, picked after it, is still added. The register page stops at
  // the first refusal instead.
  EXPECT_EQ(Lignes(a), (std::vector<std::string>{"Cam 5|10.0.0.5|5"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Une cam\xE9ra ne peut \xEAtre affect\xE9"
            "e \xE0 plus de 10 contr\xF4les d'acc\xE8s");
  EXPECT_EQ(boxes.Shown()[0].caption, "Ajout de cam\xE9ras");

  // The tenth measuring point may still take the camera.
  const std::uint32_t idMesures = TableMesures.ParamMesures[9].IdMesures;
  auto* m = Ouvre<TFormMesures>(idMesures);
  EXPECT_EQ(FromQString(m->LabelForm->text()), "Points de mesures ");
  Choisit(m, {4});
  EXPECT_EQ(Lignes(m), (std::vector<std::string>{"Cam 4|10.0.0.4|4"}));
  // Still the single box of the access page: taking the tenth place is allowed silently.
  EXPECT_EQ(boxes.Shown().size(), 1u);
  m->ButtonOkClick();
  const TParamMesures& r = TableMesures.ParamMesures[IndexMesures(idMesures)];
  const std::string b(reinterpret_cast<const char*>(&r), sizeof r);
  // In this record the camera count is at 29 and the first id at 33, whereas the register record
  // has them at 73 and 77.
  EXPECT_EQ(GetI32(b, 29), 1);
  EXPECT_EQ(GetI32(b, 33), 4);
}

TEST_F(PagesCameras, TwinPageHoldsTenCameras) {
  InitNouvelAcces(TableAcces.NbAcces);
  const std::uint32_t id = TableAcces.ParamAcces[TableAcces.NbAcces++].IdAcces;
  auto* a = Ouvre<TFormAcces>(id);
  // Exactly ten must go in without a box; the single box counted below belongs to the eleventh
  // camera.
  Choisit(a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(Lignes(a).size(), 10u);
  boxes.Answer(plat::dialogs::IDOK);
  Choisit(a, {11});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Nombre maximum de cam\xE9ras atteint");
  EXPECT_EQ(Lignes(a).size(), 10u);
}

TEST_F(PagesCameras, RegisterChecksRefuseDuplicates) {
  Caisse("Nord", 5, 0);
  const std::uint32_t id = Caisse("Sud", 6, 0).IdCaisse;
  auto* p = Ouvre<TFormCaisse>(id);
  // One refused entry: the label and number typed, and the exact text of the box. Each case breaks
  // one rule only: "NORD" equals "Nord" when case is ignored, number 5 belongs to the first
  // register, and a label of blanks counts as empty. Number 6 is the record's own and is no
  // duplicate.
  struct Cas {
    const char* libelle;
    int code;
    const char* boite;
  } const cas[] = {
      {"NORD", 6,
       "Doublon : :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra\r\n"},
      {"Sud 2", 5, "Doublon : :\r\n\r\nCe code caisse est d\xE9j\xE0 utilis\xE9\r\n"},
      {"   ", 6, "Veuillez renseigner les champs suivants : :\r\n\r\nLibell\xE9\r\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.libelle);
    // Shown() keeps growing over the cases, so each one is checked against the count taken before
    // it and reads the box at that position.
    const std::size_t avant = boxes.Shown().size();
    p->EditLibelle->setText(plat::text::ToQString(c.libelle));
    p->SpinNumero->setValue(c.code);
    boxes.Answer(plat::dialogs::IDOK);
    EXPECT_FALSE(p->ValideSaisie(false));
    ASSERT_EQ(boxes.Shown().size(), avant + 1);
    EXPECT_EQ(boxes.Shown()[avant].text, c.boite);
    EXPECT_EQ(boxes.Shown()[avant].caption, "Erreur");
  }
  EXPECT_EQ(FieldText(TableCaisses.ParamCaisses[1].Libelle), "Sud");
}

// Here labels are compared with their case, unlike on the register page: "Hall" is refused next to
// "Hall", while "hall" is stored.
TEST_F(PagesCameras, TwinLabelsDifferingInCaseAreAccepted) {
  InitNouvelAcces(TableAcces.NbAcces);
  CopyField(TableAcces.ParamAcces[TableAcces.NbAcces++].Libelle, "Hall");
  InitNouvelAcces(TableAcces.NbAcces);
  const std::uint32_t id = TableAcces.ParamAcces[TableAcces.NbAcces++].IdAcces;
  auto* a = Ouvre<TFormAcces>(id);
  a->EditLibelle->setText("Hall");
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_FALSE(a->ValideSaisie(false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(
      boxes.Shown()[0].text,
      "Doublon : :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra\r\n");
  a->EditLibelle->setText("hall");
  EXPECT_TRUE(a->ValideSaisie(false));
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(FieldText(TableAcces.ParamAcces[IndexAcces(id)].Libelle), "hall");
}

TEST_F(PagesCameras, ModelConflictIsConfirmed) {
  // One register has model 1 and the edited one model 0, which gives the count of 1 in the
  // question.
  Caisse("Omc", 1, 1);
  const std::uint32_t id = Caisse("Leo", 2, 0).IdCaisse;
  auto* p = Ouvre<TFormCaisse>(id);
  p->SpinNumero->setValue(3);
  boxes.Answer(IDNO);
  EXPECT_FALSE(p->ValideSaisie(false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Conflit : 1 caisse(s) sont de mod\xE8le diff\xE9rent.\r\n\r\n"
            "Confirmez-vous votre saisie (O/N) ?");
  // Answering No stores nothing, so the number is still 2; the page keeps the 3 that was typed,
  // and the same call goes through once the answer is Yes.
  EXPECT_EQ(+TableCaisses.ParamCaisses[IndexCaisse(id)].CodeCaisse, 2);
  boxes.Answer(IDYES);
  EXPECT_TRUE(p->ValideSaisie(false));
  EXPECT_EQ(+TableCaisses.ParamCaisses[IndexCaisse(id)].CodeCaisse, 3);
}

TEST_F(PagesCameras, RemovingACamera) {
  const std::uint32_t id = Caisse("Leo", 2, 0, {1, 2, 3}).IdCaisse;
  auto* p = Ouvre<TFormCaisse>(id);
  // Cell (-1, -1) leaves the grid without a current cell, the state in which the removal can only
  // report that nothing is selected.
  p->GridCams->setCurrentCell(-1, -1);
  boxes.Answer(plat::dialogs::IDOK);
  p->SupprimeCamera();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Aucune cam\xE9ra s\xE9lectionn\xE9"
            "e");
  EXPECT_EQ(boxes.Shown()[0].caption, "Supprimer la s\xE9lection");
  // Row 0 is the headings, so row 2 is the second camera, id 2.
  p->GridCams->setCurrentCell(2, 0);
  p->SupprimeCamera();
  EXPECT_EQ(Lignes(p), (std::vector<std::string>{"Cam 1|10.0.0.1|1", "Cam 3|10.0.0.3|3"}));
  // ListeCameras is the page's working list, counted from 0 without a heading. Removing the middle
  // of 1, 2, 3 must close the gap and clear the end, giving 1, 3, 0.
  EXPECT_EQ(p->ListeCameras[0], 1u);
  EXPECT_EQ(p->ListeCameras[1], 3u);
  EXPECT_EQ(p->ListeCameras[2], 0u);
  EXPECT_EQ(p->Modifie, 1);
  // The Yes is queued for the cancellation of a modified page. The record was never written, so
  // all three cameras come back from it.
  boxes.Answer(IDYES);
  p->ButtonCancelClick();
  EXPECT_EQ(Lignes(p).size(), 3u);
  EXPECT_EQ(p->Modifie, 0);
}

TEST_F(PagesCameras, TreeNodesOpenThePages) {
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  // Puts the pages in place for the whole process, so RetirePages has to undo it at the end of the
  // test.
  InstallePagesReglage(ServicesPagesProgramme());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  // A global that points at the window; it is set back to null once the window is destroyed, so
  // that it does not dangle into the next test.
  FormReglage = fenetre;
  fenetre->Show();
  const std::uint32_t caisse = Caisse("Leo", 2, 0, {1}).IdCaisse;
  InitNouvelAcces(TableAcces.NbAcces);
  const std::uint32_t acces = TableAcces.ParamAcces[TableAcces.NbAcces++].IdAcces;
  InitNouvellesMesures(TableMesures.NbMesures);
  const std::uint32_t mesures = TableMesures.ParamMesures[TableMesures.NbMesures++].IdMesures;
  TArbreReglage* arbre = ArbreReglage(fenetre);
  // The records are created before this call because the tree is built from the tables, and each
  // needs a node to be found below.
  arbre->ConstruitArbre(0);
  struct {
    const char* objet;
    std::uint32_t id;
    TClePage ouverte;  // the page class open at the node
  } const cas[] = {{"CAISSE", caisse, ClePage<TFormCaisse>()},
                   {"ACCES", acces, ClePage<TFormAcces>()},
                   {"MESURES", mesures, ClePage<TFormMesures>()}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.objet);
    // A negative result means that no node was found, and the assertion stops before it is used as
    // an index.
    const int noeud = arbre->ChercheNoeud(c.objet, static_cast<std::int32_t>(c.id), "SETUP");
    ASSERT_GE(noeud, 0);
    // Making the node current is the only action taken here: it must be enough to open the page of
    // that record's kind.
    fenetre->TreeViewRec->setCurrentItem(arbre->Element(noeud));
    Libere();
    EXPECT_TRUE(PagesOuvertes.Ouverte(c.ouverte));
  }
  // The measuring-point node was selected last, so its page is the one still open. The assertion
  // protects the dereferences that follow.
  ASSERT_NE(PagesOuvertes.Page<TFormMesures>(), nullptr);
  EXPECT_EQ(PagesOuvertes.Page<TFormMesures>()->parentWidget(),
            static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_EQ(PagesOuvertes.Page<TFormMesures>()->IdFiche, static_cast<std::int32_t>(mesures));
  // The open page is a child of the window's panel and goes with the window; only then are the
  // pages withdrawn.
  plat::DestroyForm(fenetre);
  FormReglage = nullptr;
  Libere();
  RetirePages();
}

// KP_CAPTURE_PAGE names a PNG file prefix that receives the page's picture.
TEST_F(PagesCameras, FillsItsPanel) {
  const std::uint32_t id = Caisse("Caisse 1", 2, 0, {1, 2}).IdCaisse;
  // The page becomes a child of this local panel and is deleted with it when the test ends, before
  // TearDown, where its QPointer is already null.
  window_tests::PanneauPage panneau(770, 520);
  auto* p = Ouvre<TFormCaisse>(id);
  // Changing the parent hides a Qt widget, which is why the page needs its own show() after the
  // panel's.
  p->setParent(&panneau, Qt::Widget);
  panneau.show();
  p->show();
  QApplication::processEvents();
  // Both rectangles are in panel coordinates, so equality means that the page covers the panel
  // from corner to corner.
  EXPECT_EQ(p->geometry(), panneau.rect());
  EXPECT_FALSE(p->GridCams->geometry().intersects(p->ButtonSelect->geometry()));
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    EXPECT_TRUE(panneau.grab().save(QString::fromLocal8Bit(cible) + "_caisse.png"));
  }
}

}  // namespace
