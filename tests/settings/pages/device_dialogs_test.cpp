// The output-command and input-state dialogs (their lists, preselection, shared values on Ok
// and Annuler, keys, placement) and the input-action dialog (the rules an input triggers,
// navigation, the week's colours and the recipients).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/alarm.h"
#include "suite/records/device.h"
#include "suite/records/recipient.h"
#include "settings/pages/input_action_dialog.h"
#include "settings/pages/input_state_dialog.h"
#include "settings/pages/output_command_dialog.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::text::CopyField;
using plat::text::FromQString;
using testing_support::ScriptedBoxes;

namespace {

using window_tests::Libere;

// The device tables are program globals, so this fixture refills them for every test and empties
// them afterwards. The list positions checked below all derive from its three devices. Outputs
// give entry 0 for device 4, entries 1 to 4 for device 7 and entry 5 for device 9; inputs give
// entries 0 and 1 for device 4 and entries 2 to 9 for device 7.
class Dialogues : public ::testing::Test {
 protected:
  void SetUp() override {
    window_tests::TablesLangueVides();
    // Peripherique writes just six fields of a record, so the others are zero because of this
    // clearing.
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TablePeripheriques.NbPeripheriques = 0;
    // The order of these three calls is the order of the dialogs' lists; changing it or a count
    // shifts the entry numbers the tests expect.
    Peripherique(4, "Barriere", "10.0.0.4", 1, 2, 1);
    Peripherique(7, "Portail", "10.0.0.7", 2, 8, 4);
    Peripherique(9, "Projo", "10.0.0.9", 6, 0, 1);
  }
  void TearDown() override {
    TablePeripheriques.NbPeripheriques = 0;
    // Resetting the counts is enough for these two tables, because the tests below clear an alarm
    // or recipient record before they fill it.
    TableAlarmes.NbAlarmes = TableDestinataires.NbDestinataires = 0;
    Libere();
  }

  // Appends at the current count and then raises it, so the first call fills slot 0.
  void Peripherique(std::uint32_t id, const char* libelle, const char* ip, std::int32_t modele,
                    std::int32_t entrees, std::int32_t sorties) {
    TParamPeripherique& d =
        TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques++];
    d.IdPeripherique = id;
    CopyField(d.Libelle, libelle);
    CopyField(d.AdresseIp, ip);
    d.Modele = modele;
    d.NbEntrees = entrees;
    d.NbSorties = sorties;
  }

  // A dialog takes its preselection from CommandeSortie when it is created, so values left by an
  // earlier test would show up unless they are reset before NewForm.
  static void NouvelleCommande() { CommandeSortie = TCommandeSortie{}; }

  testing_support::TempInstallation inst;
  ScriptedBoxes boxes;
};

TEST_F(Dialogues, NewCommandChosenAndConfirmed) {
  NouvelleCommande();
  QWidget proprietaire;
  TFormDlgCommande* d = plat::NewForm<TFormDlgCommande>(&proprietaire);
  // Every output of every device, in table order (the projector's one output included).
  ASSERT_EQ(d->LstPeriphs->count(), 1 + 4 + 1);
  // Device 4 takes entry 0 with its single output and device 7 starts at entry 1, so its output 3
  // is entry 1 + (3 - 1) = 3.
  EXPECT_EQ(FromQString(d->LstPeriphs->itemText(3)), "Portail             , Sortie   3");
  EXPECT_EQ(d->IndexListe(7, 3), 3);
  // Device 7 has four outputs. A pair that is not in the list gives 0, the same value as a match
  // on the first entry, so the result alone does not tell whether the pair was found.
  EXPECT_EQ(d->IndexListe(7, 9), 0);
  // A new command selects nothing, although a failed search would give entry 0.
  EXPECT_EQ(d->LstPeriphs->currentIndex(), -1);
  EXPECT_TRUE(d->RbImpulsion->isChecked());
  EXPECT_TRUE(d->SpinDuree->isEnabled());
  EXPECT_EQ(d->SpinDuree->value(), 2);
  EXPECT_EQ(d->SpinDuree->maximum(), 255);

  // Nothing chosen: the box, the values untouched.
  boxes.Answer(plat::dialogs::IDOK);
  // The box opens inside this call, which is why its answer is queued beforehand.
  d->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(
      boxes.Shown()[0].text,
      "Veuillez renseigner les champs suivants :\r\n\r\nLe p\xE9riph\xE9rique et la sortie\r\n");
  EXPECT_EQ(boxes.Shown()[0].caption, "Erreur");

  d->LstPeriphs->setCurrentIndex(3);
  EXPECT_EQ(FromQString(d->EditAdresseIp->text()), "10.0.0.7");
  EXPECT_EQ(FromQString(d->EditModele->text()), "NetIO-SX");
  // The same dialog is confirmed after its refused Ok, this time with entry 3 selected, and Ok now
  // writes the device, output, type and duration to CommandeSortie.
  d->ButtonOkClick();
  EXPECT_EQ(CommandeSortie.IdPeripherique, 7);
  EXPECT_EQ(CommandeSortie.NumSortie, 3);
  EXPECT_EQ(CommandeSortie.Stable, 0);
  EXPECT_EQ(CommandeSortie.Duree, 2);
}

// All four shared values are set before the form is created, since it reads them at that moment.
// Device 4 with output 1 is the first entry of the list.
TEST_F(Dialogues, ExistingSteadyCommandIsPreselected) {
  CommandeSortie.IdPeripherique = 4;
  CommandeSortie.NumSortie = 1;
  CommandeSortie.Stable = 1;
  CommandeSortie.Duree = 30;
  QWidget proprietaire;
  TFormDlgCommande* d = plat::NewForm<TFormDlgCommande>(&proprietaire);
  EXPECT_EQ(d->LstPeriphs->currentIndex(), 0);
  EXPECT_EQ(FromQString(d->EditAdresseIp->text()), "10.0.0.4");
  EXPECT_TRUE(d->RbStable->isChecked());
  EXPECT_FALSE(d->SpinDuree->isEnabled());
  // A steady command keeps its duration in the disabled box, so going back to a pulse starts from
  // 30 rather than from the default of 2.
  EXPECT_EQ(d->SpinDuree->value(), 30);
  d->RbImpulsion->click();
  EXPECT_TRUE(d->SpinDuree->isEnabled());

  // A device gone from the table: the first entry, empty boxes.
  CommandeSortie.IdPeripherique = 55;
  TFormDlgCommande* e = plat::NewForm<TFormDlgCommande>(&proprietaire);
  EXPECT_EQ(e->LstPeriphs->currentIndex(), 0);
  // Entry 0 belongs to device 4 at 10.0.0.4. The empty address shows that falling back to the
  // first entry does not pass that device off as the stored one.
  EXPECT_EQ(FromQString(e->EditAdresseIp->text()), "");
}

TEST_F(Dialogues, HiddenTypeShortDialogAndKeys) {
  NouvelleCommande();
  CommandeSortie.Stable = 1;
  QWidget proprietaire;
  TFormDlgCommande* d = plat::NewForm<TFormDlgCommande>(&proprietaire);
  // Show lays the dialog out from this flag, so it has to be set first; the height is then 175
  // instead of the 264 of the full dialog.
  d->AfficheType = false;
  d->RbStable->setChecked(true);
  d->Show();
  EXPECT_EQ(d->height(), 175);
  EXPECT_TRUE(d->PanelType->isHidden());
  // Enter on the list confirms.
  d->LstPeriphs->setCurrentIndex(0);
  QTest::keyClick(d->LstPeriphs, Qt::Key_Return);
  EXPECT_EQ(CommandeSortie.IdPeripherique, 4);
  EXPECT_EQ(CommandeSortie.NumSortie, 1);
  // The type comes from the radio button even while its panel is hidden, so a caller that hides it
  // must set the button itself.
  EXPECT_EQ(CommandeSortie.Stable, 1);
  EXPECT_FALSE(d->isVisible());

  // Escape anywhere cancels: id 0, the rest as written.
  CommandeSortie.IdPeripherique = 7;
  CommandeSortie.NumSortie = 2;
  TFormDlgCommande* e = plat::NewForm<TFormDlgCommande>(&proprietaire);
  e->Show();
  // The key goes to a child control and not to the form, which proves that the shortcut does not
  // depend on where the focus is.
  QTest::keyClick(e->SpinDuree, Qt::Key_Escape);
  // Id 0 is what marks the cancelled dialog. NumSortie still holds 2 and therefore says nothing
  // about a choice.
  EXPECT_EQ(CommandeSortie.IdPeripherique, 0);
  EXPECT_EQ(CommandeSortie.NumSortie, 2);
  EXPECT_FALSE(e->isVisible());
}

// Show reads PosX and PosY and keeps the dialog on the screen. A left edge 100 pixels before the
// screen's right side leaves too little room, so the dialog moves to the screen width minus its
// own, while -50 becomes 0. The height of 40 already fits and stays.
TEST_F(Dialogues, PlacedWithinTheScreen) {
  const int ecran = QGuiApplication::primaryScreen()->geometry().width();
  QWidget proprietaire;
  TFormDlgEtat* d = plat::NewForm<TFormDlgEtat>(&proprietaire);
  d->PosX = ecran - 100;
  d->PosY = 40;
  d->Show();
  EXPECT_EQ(d->x(), ecran - d->width());
  EXPECT_EQ(d->y(), 40);
  d->Close();
  TFormDlgCommande* c = plat::NewForm<TFormDlgCommande>(&proprietaire);
  c->PosX = -50;
  c->Show();
  EXPECT_EQ(c->x(), 0);
  EXPECT_EQ(c->height(), 264);
  EXPECT_EQ(c->width(), 485);
}

TEST_F(Dialogues, StateDialogListsInputsAndCancels) {
  EtatEntree.IdPeripherique = 7;
  EtatEntree.NumEntree = 5;
  QWidget proprietaire;
  TFormDlgEtat* d = plat::NewForm<TFormDlgEtat>(&proprietaire);
  // Inputs only: the projector has none, the register terminal two.
  ASSERT_EQ(d->LstPeriphs->count(), 2 + 8);
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows it,
  // and the letter e is one.
  EXPECT_EQ(FromQString(d->LstPeriphs->itemText(0)),
            "Barriere            , Entr\xE9"
            "e   1");
  // The two inputs of device 4 come first, so input 5 of device 7 is at 2 + (5 - 1) = 6.
  EXPECT_EQ(d->LstPeriphs->currentIndex(), 2 + 4);
  EXPECT_EQ(FromQString(d->EditModele->text()), "NetIO-SX");
  EXPECT_EQ(FromQString(d->LabelForm->text()), "Etat");
  // Enter has no shortcut here.
  d->Show();
  QTest::keyClick(d->LstPeriphs, Qt::Key_Return);
  EXPECT_TRUE(d->isVisible());
  d->ButtonAnnulerClick();
  EXPECT_EQ(EtatEntree.IdPeripherique, 0);
  EXPECT_EQ(EtatEntree.NumEntree, 5);

  EtatEntree.IdPeripherique = 0;
  TFormDlgEtat* e = plat::NewForm<TFormDlgEtat>(&proprietaire);
  // With id 0 nothing is preselected, even though NumEntree still holds 5 from the cancelled
  // dialog.
  EXPECT_EQ(e->LstPeriphs->currentIndex(), -1);
  boxes.Answer(plat::dialogs::IDOK);
  e->ButtonOkClick();
  EXPECT_EQ(boxes.Shown().back().text,
            "Veuillez renseigner les champs suivants :\r\n\r\nLe p\xE9riph\xE9rique et l'entr\xE9"
            "e\r\n");
  // Entry 9 is the last one: 9 - 2 = 7 entries into device 7, hence its input 8.
  e->LstPeriphs->setCurrentIndex(9);
  e->ButtonOkClick();
  EXPECT_EQ(EtatEntree.IdPeripherique, 7);
  EXPECT_EQ(EtatEntree.NumEntree, 8);
}

// Without devices there is no entry to choose, so Ok can only bring up the box and leave the id at
// 0.
TEST_F(Dialogues, EmptyDeviceTableOnlyCancels) {
  TablePeripheriques.NbPeripheriques = 0;
  NouvelleCommande();
  QWidget proprietaire;
  TFormDlgCommande* d = plat::NewForm<TFormDlgCommande>(&proprietaire);
  EXPECT_EQ(d->LstPeriphs->count(), 0);
  boxes.Answer(plat::dialogs::IDOK);
  d->ButtonOkClick();
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(CommandeSortie.IdPeripherique, 0);
}

// --- Input-action dialog -------------------------------------------------------------------

class DialogueActions : public Dialogues {
 protected:
  // The record is cleared before it is filled because tearing down resets the count alone.
  // SurAlarmeIo makes the rule react to inputs. The returned reference lets a test complete the
  // rule in the table, which must happen before Dialogue loads it.
  TParamAlarme& Regle(std::uint32_t id, const char* libelle) {
    TParamAlarme& r = TableAlarmes.ParamAlarmes[TableAlarmes.NbAlarmes++];
    std::memset(&r, 0, sizeof r);
    r.IdAlarme = id;
    CopyField(r.Libelle, libelle);
    r.SurAlarmeIo = 1;
    return r;
  }
  // ChargeActions searches the rules for this device and input, so both fields are set before it
  // is called.
  TFormDlgInputAction* Dialogue(std::uint32_t periph, std::int32_t entree) {
    d = plat::NewForm<TFormDlgInputAction>(nullptr);
    d->IdPeriphAction = periph;
    d->NumEntreeAction = entree;
    d->ChargeActions();
    return d;
  }
  // The dialog goes before the base class empties the tables. The pointer is already null if the
  // dialog has freed itself.
  void TearDown() override {
    if (d != nullptr) plat::DestroyForm(d);
    Dialogues::TearDown();
  }
  QPointer<TFormDlgInputAction> d;
};

TEST_F(DialogueActions, OneRuleHidesTheListAndTheButtons) {
  TParamAlarme& r = Regle(1, "Intrusion");
  r.EntreesListe[0] = {7, 3};
  r.EnvoiMail = 1;
  r.Consigne = 1;
  r.DestGeneral = 1;
  // Monday 08:00 to 09:00.
  for (int q = 32; q < 36; ++q) r.PlanningActif.Quarts[0][q] = 1;
  Regle(2, "Sans IO").SurAlarmeIo = 0;  // reacts to no input
  // IoGeneral would match every input, but SurAlarmeIo at 0 outweighs it, so the list below holds
  // one rule and not two.
  TableAlarmes.ParamAlarmes[1].IoGeneral = 1;
  Dialogue(7, 3);
  EXPECT_EQ(FromQString(d->LabelForm->text()),
            "Alarme si Portail, Entr\xE9"
            "e 3");
  ASSERT_EQ(d->ComboBoxActions->count(), 1);
  EXPECT_EQ(FromQString(d->EditLibelle->text()), "Intrusion");
  EXPECT_TRUE(d->PanelRecherche->isHidden());
  EXPECT_TRUE(d->BtnPrecedent->isHidden());
  EXPECT_TRUE(d->BtnSuivant->isHidden());
  EXPECT_FALSE(d->PanelMedia->isHidden());
  EXPECT_TRUE(d->cbEnvoiMail->isChecked());
  EXPECT_TRUE(d->cbConsigne->isChecked());
  EXPECT_FALSE(d->cbEnvoiSms->isChecked());
  EXPECT_TRUE(d->rbDestGeneralOn->isChecked());
  // The rule's settings are displayed but cannot be changed here.
  EXPECT_FALSE(d->PanelMedia->isEnabled());
  for (int q = 0; q < 96; ++q) {
    // Quarter hours are counted from midnight: 08:00 is 8 * 4 = 32, and 35 is the last quarter
    // before 09:00.
    EXPECT_EQ(d->CouleurCellule(0, q, false), q >= 32 && q < 36 ? 0x00FF8080 : 16771304) << q;
  }
  // The same hour on Tuesday stays inactive, so the two indexes are not swapped.
  EXPECT_EQ(d->CouleurCellule(1, 33, false), 16771304);
  EXPECT_EQ(d->CouleurCellule(0, 33, true), 0x00800000);
}

// The matches sit in slots 5 and 99 with empty slots before them, so the search must not stop at
// the first empty one. Rule 2 names input 4 and is left out, which makes Trois the third entry.
TEST_F(DialogueActions, ThreeRulesStepWithTheButtons) {
  Regle(1, "Un").EntreesListe[5] = {7, 3};
  Regle(2, "Autre entree").EntreesListe[0] = {7, 4};
  Regle(3, "Deux").IoGeneral = 1;  // every input of every device
  Regle(4, "Trois").EntreesListe[99] = {7, 3};
  Dialogue(7, 3);
  ASSERT_EQ(d->ComboBoxActions->count(), 3);
  EXPECT_EQ(FromQString(d->ComboBoxActions->itemText(1)), "Deux");
  EXPECT_EQ(d->ComboBoxActions->currentIndex(), 0);
  EXPECT_FALSE(d->PanelRecherche->isHidden());
  EXPECT_FALSE(d->BtnPrecedent->Enabled());
  EXPECT_TRUE(d->BtnSuivant->Enabled());
  d->BtnSuivantClick();
  d->BtnSuivantClick();
  EXPECT_EQ(FromQString(d->EditLibelle->text()), "Trois");
  EXPECT_TRUE(d->BtnPrecedent->Enabled());
  EXPECT_FALSE(d->BtnSuivant->Enabled());
  // Calling the handler directly bypasses the disabled button, so the handler itself must stop at
  // the last entry.
  d->BtnSuivantClick();
  EXPECT_EQ(d->ComboBoxActions->currentIndex(), 2);
}

TEST_F(DialogueActions, RecipientsOfTheRule) {
  TParamDestinataire& dest = TableDestinataires.ParamDestinataires[0];
  std::memset(&dest, 0, sizeof dest);
  dest.IdDestinataire = 3;
  CopyField(dest.Libelle, "Gardien");
  TableDestinataires.NbDestinataires = 1;
  TParamAlarme& r = Regle(1, "Intrusion");
  r.IoGeneral = 1;
  r.DestinatairesListe[0] = 3;
  r.DestinatairesListe[1] = 0;
  r.DestinatairesListe[2] = 7;  // gone
  Dialogue(4, 1);
  QTableWidget* g = d->GridDestinataires;
  // Row 0 holds the headings. Of the three slots, the empty one and the id without a recipient are
  // skipped, which leaves one data row.
  ASSERT_EQ(g->rowCount(), 2);
  EXPECT_EQ(FromQString(g->item(0, 1)->text()), "Libell\xE9");
  EXPECT_EQ(FromQString(g->item(1, 0)->text()), "1");
  EXPECT_EQ(FromQString(g->item(1, 1)->text()), "Gardien");
  // The hidden third column carries the recipient's id.
  EXPECT_EQ(FromQString(g->item(1, 2)->text()), "3");
  EXPECT_TRUE(g->isColumnHidden(2));
  EXPECT_TRUE(g->property("LigneFixe").toBool());
  EXPECT_TRUE(d->rbDestGeneralOff->isChecked());
}

TEST_F(DialogueActions, NoRuleShowsOnlyTheTitleAndEscapeCloses) {
  Dialogue(7, 3);
  EXPECT_EQ(FromQString(d->EditLibelle->text()), "(pas d'action)");
  EXPECT_TRUE(d->PanelPlaning->isHidden());
  EXPECT_TRUE(d->PanelMedia->isHidden());
  EXPECT_TRUE(d->PanelDest->isHidden());
  d->BtnSuivantClick();  // does nothing
  d->Show();
  EXPECT_TRUE(d->isVisible());
  QTest::keyClick(d->ComboBoxActions, Qt::Key_Escape);
  // The closed form is deleted later and not within the key press, so pending deletions are
  // delivered before the pointer is checked.
  Libere();
  EXPECT_TRUE(d.isNull());  // frees itself once closed
}

// KP_CAPTURE_PAGE names a PNG file prefix that receives the dialogs' pictures.
TEST_F(DialogueActions, Pictures) {
  TParamAlarme& r = Regle(1, "Intrusion");
  r.IoGeneral = 1;
  r.EnvoiMail = 1;
  for (int j = 0; j < 5; ++j) {
    // Quarters 32 to 71 cover 08:00 to 18:00, on the first five days.
    for (int q = 32; q < 72; ++q) r.PlanningActif.Quarts[j][q] = 1;
  }
  Regle(2, "Incendie").IoGeneral = 1;
  Dialogue(7, 3);
  d->Show();
  // Pending events are handled first so that the sizes checked next are those of the shown dialog.
  QApplication::processEvents();
  EXPECT_EQ(d->LargeurCellule, 7);
  EXPECT_LE(d->Grilles[0]->geometry().right(), d->width());
  CommandeSortie.IdPeripherique = 7;
  CommandeSortie.NumSortie = 2;
  QWidget proprietaire;
  TFormDlgCommande* c = plat::NewForm<TFormDlgCommande>(&proprietaire);
  c->Show();
  EtatEntree.IdPeripherique = 4;
  TFormDlgEtat* e = plat::NewForm<TFormDlgEtat>(&proprietaire);
  e->Show();
  QApplication::processEvents();
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    const QString base = QString::fromLocal8Bit(cible);
    EXPECT_TRUE(d->grab().save(base + "_actions.png"));
    EXPECT_TRUE(c->grab().save(base + "_commande.png"));
    EXPECT_TRUE(e->grab().save(base + "_etat.png"));
  }
}

}  // namespace
