// The alarm rule page: loading a rule, its checks in their order with their texts, the store
// at the record offsets, the re-sort on a new label, the three lists (picker lines, capacity,
// removal, scope switches) and its registration with the dispatcher for the ACTION node.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "suite/controls/panel.h"
#include "settings/pages/schedule_grid.h"

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "settings/engine/open_pages.h"
#include "settings/pages/alarm_page.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/pages.h"
#include "settings/pages/schedule_grid.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/sound_recorder.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FromQString;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

// Delivers the deletions that Qt has only queued. No event loop runs between the steps of a test,
// so without this call a destroyed form could outlive the test, or still look open to the next
// check.
void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Copies the raw bytes of the record, with an explicit length so that zero bytes do not end the
// string. The result is a snapshot: take it after the store it is meant to check.
std::string Octets(const TParamAlarme& a) {
  return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}

// A cell without an item gives "(none)", which a test can tell apart from a cell holding empty
// text. Row 0 of the page's lists is the heading row, so entries start at row 1.
std::string Cellule(const QTableWidget* g, int l, int c) {
  const QTableWidgetItem* item = g->item(l, c);
  return item != nullptr ? FromQString(item->text()) : "(none)";
}

// Fixture around the program's global tables, which the page reads and writes directly. A test
// fills them through Regle, Camera and Destinataire, opens the page with Ouvre, queues answers in
// boxes and picker choices with Choisira, then acts on the page and reads the tables back. The
// tables outlive each test, so SetUp clears them and TearDown puts their counts back to 0.
class PageAlarme : public ::testing::Test {
 protected:
  void SetUp() override {
    window_tests::TablesLangueVides();
    EnregistreTextesPage(TextesPageEnvoiAlarme());
    EnregistreTextesPage(TextesEditeurPlanning());
    inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
    ASSERT_TRUE(InitialiseRepertoires());
    // The helpers set only a few fields of the slot they take, so a list or flag left by an
    // earlier test would show up in the new record unless the whole tables were zeroed.
    std::memset(TableAlarmes.ParamAlarmes, 0, sizeof TableAlarmes.ParamAlarmes);
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    std::memset(TableDestinataires.ParamDestinataires, 0,
                sizeof TableDestinataires.ParamDestinataires);
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableAlarmes.NbAlarmes = TableCameras.NbCameras = TablePeripheriques.NbPeripheriques =
        TableDestinataires.NbDestinataires = 0;
    // One recorder with 8 channels is present in each test; Camera attaches cameras to it.
    TableEnregistreurs.NbEnregistreurs = 1;
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 8;
    // Cleared so that finding it true after a store proves that this store set it.
    ConfigModifiee = false;
  }
  void TearDown() override {
    // The QPointer is null when the page was never opened or has already gone with its parent. The
    // page is destroyed before the counts drop to 0, so it never outlives the rules it shows.
    if (page != nullptr) plat::DestroyForm(page);
    Libere();
    TableAlarmes.NbAlarmes = TableCameras.NbCameras = TablePeripheriques.NbPeripheriques =
        TableDestinataires.NbDestinataires = TableEnregistreurs.NbEnregistreurs = 0;
  }

  // A rule that passes every check: motion from every camera, a beep, Monday 00:00.
  TParamAlarme& Regle(std::uint32_t id, const char* libelle) {
    // Takes the next free slot without a bounds check. The reference returned names the slot, not
    // the rule: once a new label has re-sorted the table, the same slot may hold another rule.
    TParamAlarme& a = TableAlarmes.ParamAlarmes[TableAlarmes.NbAlarmes++];
    a.IdAlarme = id;
    CopyField(a.Libelle, libelle);
    a.SurAlarmeMvt = 1;
    a.CamGeneral = 1;
    a.IoGeneral = 1;
    a.DestGeneral = 1;
    a.BipSonore = 1;
    a.PlanningActif.Quarts[0][0] = 1;
    return a;
  }
  // Channels count from 1 while Voies counts from 0, so voie 2 fills Voies[1]. A voie of 0 leaves
  // the camera on no channel; for this recorder the other values must stay within 1 to 8.
  void Camera(std::int32_t id, const char* libelle, int voie) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    if (voie > 0)
      TableEnregistreurs.ParamEnregistreurs[0].Voies[voie - 1] = static_cast<std::uint32_t>(id);
  }
  void Destinataire(std::uint32_t id, const std::string& libelle) {
    TParamDestinataire& d =
        TableDestinataires.ParamDestinataires[TableDestinataires.NbDestinataires++];
    d.IdDestinataire = id;
    CopyField(d.Libelle, libelle);
  }
  // The form is created once and loaded again on later calls, so a second Ouvre also checks that
  // loading wipes earlier edits. The identifier must be set before ChargeSaisie, which loads that
  // rule. EXPECT is used because ASSERT needs a function returning void.
  TFormEnvoiAlarme* Ouvre(std::uint32_t id) {
    if (page == nullptr)
      page = plat::NewForm<TFormEnvoiAlarme>(nullptr, OuvreEnregistreurSon);
    page->IdAlarme = static_cast<std::int32_t>(id);
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }
  // Chooses the picker's lines whose text begins with one of the prefixes; the lines offered
  // are kept.
  void Choisira(std::vector<std::string> prefixes) {
    // Must be set up before the click that opens the picker. The prefixes are captured by value
    // because the handler runs after this function has returned. Each call replaces the previous
    // handler.
    pilote_ = std::make_unique<window_tests::Pilote<TFormListe>>([this, prefixes](TFormListe* f) {
      // Cleared at each run, so offertes describes only the last picker handled.
      offertes.clear();
      for (int i = 0; i < f->ListeElements->count(); ++i) {
        const std::string texte = FromQString(f->ListeElements->item(i)->text());
        offertes.push_back(texte);
        for (const std::string& p : prefixes) {
          // A search limited to position 0 matches at the start only: "D" selects D01 to D21 in
          // one go but not a line with a D further on.
          if (texte.rfind(p, 0) == 0) f->ListeElements->item(i)->setSelected(true);
        }
      }
      f->ButtonOkClick();
    });
  }
  // An index past the last box gives "(none)", so a box that never appeared fails as a text
  // mismatch instead of reading out of range.
  std::string Boite(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].text : "(none)";
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  QPointer<TFormEnvoiAlarme> page;
  std::vector<std::string> offertes;
  std::unique_ptr<window_tests::Pilote<TFormListe>> pilote_;
};

TEST_F(PageAlarme, LoadsTheRuleAndStoresEveryFlagAtItsOffset) {
  TParamAlarme& a = Regle(3, "Intrusion");
  a.SurAlarmeObjet = 1;
  a.EnvoiFtp = 1;  // kept as loaded, not editable
  CopyField(a.FichierConsignes, "nuit.txt");
  // Filled with a pattern so that a store which rebuilt the record instead of updating it would be
  // noticed. Reserve[1] plays the same part at offset 1.
  std::memset(a.Inutilise2, 0x5A, sizeof a.Inutilise2);
  a.Reserve[1] = 7;
  Ouvre(3);
  EXPECT_EQ(FromQString(page->EditLibelle->text()), "Intrusion");
  EXPECT_TRUE(page->cbSurAlarmeObjet->isChecked());
  EXPECT_TRUE(page->rbCamGeneralOn->isChecked());
  EXPECT_TRUE(page->cbEnvoiFtp->isChecked());
  EXPECT_FALSE(page->cbEnvoiFtp->isEnabled());
  EXPECT_EQ(FromQString(page->cbSurInactivite->text()), "Inactivit\xE9");
  EXPECT_EQ(FromQString(page->cbSortieIo->text()), "P\xE9riph\xE9rique (Sortie)");
  // The rule covers all cameras, so its list is disabled and holds only the heading row.
  EXPECT_FALSE(page->GridCameras->isEnabled());
  EXPECT_EQ(page->GridCameras->rowCount(), 1);
  EXPECT_EQ(Cellule(page->GridCameras, 0, 1), "Libell\xE9");
  // Loading sets the same widgets that raise Modifie when they change below, yet it must leave the
  // page unmodified.
  EXPECT_EQ(page->Modifie, 0);

  page->cbSurAlarmeSysteme->setChecked(true);
  page->cbTaIp->setChecked(true);
  page->cbMsgHpPc->setChecked(true);
  page->cbConsigne->setChecked(true);
  page->cbEnvoiSms->setChecked(true);
  page->rbDestGeneralOn->setChecked(true);
  TEditeurPlanning* e = page->Editeur;
  // Selects columns 94 and 95, the last two quarter hours, of the seventh day. GrilleActive tells
  // the Add button which grid to use; grid names count from 1, so Grille[6] is "Grille7".
  e->Selectionne(e->Grille[6], {94, 0, 95, 0});
  e->GrilleActive = "Grille7";
  e->ButtonAjouterClick();
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);

  const std::string b = Octets(TableAlarmes.ParamAlarmes[0]);
  EXPECT_EQ(GetU8(b, 1), 7);
  EXPECT_EQ(GetI32(b, 4), 3);
  EXPECT_EQ(GetText(b, 8), "Intrusion");
  // The schedule starts at offset 39 with 96 bytes for each day. The last quarter of day 7 is 39 +
  // 6 * 96 + 95 = 710, so the flags begin right after it at 711.
  EXPECT_EQ(GetU8(b, 39 + 0), 1);
  EXPECT_EQ(GetU8(b, 39 + 6 * 96 + 95), 1);
  // Flags checked by offset, both set and clear, so that a value stored in the wrong field is
  // caught. The gaps are the lists: camera identifiers start at 719, and (1119 - 719) / 4 leaves
  // room for 100 of them before the next flag.
  const struct {
    int offset;
    int valeur;
  } drapeaux[] = {{711, 1},  {712, 1},  {713, 0},  {717, 0},  {718, 1},
                  {1119, 1}, {1920, 0}, {1921, 1}, {1922, 1}, {1929, 1},
                  {1930, 1}, {2025, 1}, {2026, 1}, {2027, 1}, {2059, 1}};
  for (const auto& d : drapeaux) EXPECT_EQ(GetU8(b, d.offset), d.valeur) << d.offset;
  EXPECT_EQ(GetText(b, 2028), "nuit.txt");
  EXPECT_EQ(GetI32(b, 2011), 0);
  // Both offsets lie in the block filled with 0x5A, which the store must leave as it was.
  EXPECT_EQ(GetU8(b, 2060), 0x5A);
  EXPECT_EQ(GetU8(b, 7330), 0x5A);
}

// The checks in their order, one rule broken at a time from a rule that passes.
TEST_F(PageAlarme, ChecksInTheirOrderWithTheirTexts) {
  // Rule 4 is there for the duplicate case: " PARKING " collides with "Parking", so the comparison
  // ignores outer blanks and case.
  Regle(3, "Intrusion");
  Regle(4, "Parking");
  const struct {
    const char* cas;
    std::function<void(TFormEnvoiAlarme*)> casse;
    std::string texte;
  } cas[] = {
      {"no trigger", [](TFormEnvoiAlarme* p) { p->cbSurAlarmeMvt->setChecked(false); },
       MessagePage(85)},
      {"no action", [](TFormEnvoiAlarme* p) { p->cbBipSonore->setChecked(false); },
       MessagePage(86)},
      {"empty camera list", [](TFormEnvoiAlarme* p) { p->rbCamGeneralOff->click(); },
       MessagePage(87)},
      {"empty input list",
       [](TFormEnvoiAlarme* p) {
         // The motion trigger stays on with all cameras, so the empty input list is the only thing
         // left to refuse.
         p->cbSurAlarmeIo->setChecked(true);
         p->rbIoGeneralOff->click();
       },
       MessagePage(88)},
      {"empty schedule",
       [](TFormEnvoiAlarme* p) {
         // The quarter is cleared directly in the page's working copy, not through the editor,
         // hence the explicit refresh. Mail is a valid action here because the rule goes to all
         // recipients, which leaves the empty schedule as the single fault.
         p->PlanningEdite[0].Quarts[0][0] = 0;
         p->MajEtatSaisie();
         p->cbEnvoiMail->setChecked(true);
       },
       MessagePage(89)},
      {"two monitoring actions",
       [](TFormEnvoiAlarme* p) {
         // The beep stays on as well; it is the pair of monitoring actions that is refused, and
         // the message names both before giving the reason.
         p->cbMonitoringPlan->setChecked(true);
         p->cbMonitoringPleinEcran->setChecked(true);
       },
       "Ecran pr\xE9"
       "d\xE9"
       "fini et Alarme Plein \xE9"
       "cran\r\n" +
           MessagePage(90) + "\r\n"},
      {"empty recipient list",
       [](TFormEnvoiAlarme* p) {
         p->rbDestGeneralOff->click();
         p->cbSortieIo->setChecked(true);
       },
       MessagePage(91)},
      {"duplicate label", [](TFormEnvoiAlarme* p) { p->EditLibelle->setText(" PARKING "); },
       "Doublon :\r\n\r\n" + MessagePage(47)},
      {"blank label", [](TFormEnvoiAlarme* p) { p->EditLibelle->setText("  \t "); },
       "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
  };
  // Boxes pile up over the whole loop, so n is the index of the box this case should show. A size
  // of n + 1 also proves that checking stops at the first fault, with a single message.
  std::size_t n = 0;
  for (const auto& c : cas) {
    Ouvre(3);
    c.casse(page);
    // Confirms that the edit was noticed, so that a failure here points at the edit and not at the
    // check.
    ASSERT_EQ(page->Modifie, 1) << c.cas;
    // Answers are queued before the call that shows the box.
    boxes.Answer(plat::dialogs::IDOK);
    EXPECT_FALSE(page->ValideSaisie(false)) << c.cas;
    ASSERT_EQ(boxes.Shown().size(), n + 1) << c.cas;
    EXPECT_EQ(Boite(n), c.texte) << c.cas;
    EXPECT_EQ(boxes.Shown()[n].caption, "Erreur") << c.cas;
    ++n;
    // A refused validation must leave the stored rule untouched, whatever the page shows.
    EXPECT_EQ(FromQString(TableAlarmes.ParamAlarmes[0].Libelle), "Intrusion");
  }
  // The blank label was cleaned in the box.
  EXPECT_TRUE(page->EditLibelle->text().isEmpty());

  // Camera triggers listed from an empty list pass when the input trigger is on too; only
  // "Alarme système" with one action needs no list.
  Ouvre(3);
  // This is the state refused in the "empty camera list" case. It passes once the input trigger,
  // which covers all inputs, is added.
  page->rbCamGeneralOff->click();
  page->cbSurAlarmeIo->setChecked(true);
  EXPECT_TRUE(page->VerifieSaisie());
  page->cbSurAlarmeMvt->setChecked(false);
  page->cbSurAlarmeIo->setChecked(false);
  page->cbSurAlarmeSysteme->setChecked(true);
  EXPECT_TRUE(page->VerifieSaisie());
  // Still the nine boxes of the loop: neither passing check showed one.
  EXPECT_EQ(boxes.Shown().size(), n);
}

TEST_F(PageAlarme, ANewLabelResortsTheTableAndAnsweringNoStoresNothing) {
  Regle(3, "Alpha");
  Regle(4, "Beta");
  Ouvre(3);
  page->cbEnvoiMail->setChecked(true);
  page->rbDestGeneralOn->setChecked(true);
  // With true, ValideSaisie asks before storing. Answering No still returns true, so the page may
  // be left, but the edit is dropped and Modifie cleared.
  boxes.Answer(IDNO);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), "Enregistrer les modifications ?");
  EXPECT_EQ(page->Modifie, 0);
  // The unary plus makes a temporary copy. The record has 4-byte fields at odd offsets, such as
  // 719, and the test macros take references, which must not be bound to such fields.
  EXPECT_EQ(+TableAlarmes.ParamAlarmes[0].EnvoiMail, 0);

  Ouvre(3);
  page->EditLibelle->setText("Zulu");
  EXPECT_EQ(page->LibelleModifie, 1);
  boxes.Answer(IDYES);
  EXPECT_TRUE(page->ValideSaisie(true));
  // "Zulu" sorts after "Beta", so the two rules swap slots.
  EXPECT_EQ(+TableAlarmes.ParamAlarmes[0].IdAlarme, 4u);
  EXPECT_EQ(+TableAlarmes.ParamAlarmes[1].IdAlarme, 3u);
  EXPECT_EQ(FromQString(TableAlarmes.ParamAlarmes[1].Libelle), "Zulu");
  // The page's index must follow its rule to slot 1, or the next store from this page would
  // overwrite rule 4.
  EXPECT_EQ(page->IndexAlarmePage, 1);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageAlarme, CameraPickerOffersChannelCamerasAndStopsAtItsCapacity) {
  Camera(7, "Porte", 2);
  Camera(8, "Quai", 3);
  Camera(9, "Sans voie", 0);
  // A scope of 0 means that the rule uses its own list, which enables the grid.
  Regle(3, "Intrusion").CamGeneral = 0;
  Ouvre(3);
  EXPECT_TRUE(page->GridCameras->isEnabled());
  Choisira({"Porte", "Quai"});
  page->BtnCamAjtClick();
  ASSERT_EQ(offertes.size(), 2u);  // the camera on no channel is not offered
  EXPECT_EQ(page->NbCamerasListe, 2);
  EXPECT_EQ(page->GridCameras->rowCount(), 3);
  // Column 0 holds the entry number, column 1 the label and the hidden column 2 the camera's
  // identifier.
  EXPECT_EQ(Cellule(page->GridCameras, 1, 0), "1");
  EXPECT_EQ(Cellule(page->GridCameras, 1, 1), "Porte");
  EXPECT_EQ(Cellule(page->GridCameras, 2, 2), "8");
  EXPECT_TRUE(page->GridCameras->isColumnHidden(2));
  // Choosing an already listed camera adds nothing and says nothing.
  Choisira({"Porte"});
  page->BtnCamAjtClick();
  EXPECT_EQ(page->NbCamerasListe, 2);
  EXPECT_TRUE(boxes.Shown().empty());

  // Removing row 1 moves entry 2 up.
  page->GridCameras->setCurrentCell(1, 1);
  // Removal acts on the current row. Row 1 is entry 0 because of the heading row, so camera 7
  // goes, camera 8 takes its place and the freed slot is set back to 0.
  page->BtnCamSupprClick();
  EXPECT_EQ(page->CamerasListe[0], 8u);
  EXPECT_EQ(page->CamerasListe[1], 0u);
  EXPECT_EQ(page->NbCamerasListe, 1);
  page->ButtonOkClick();
  const std::string b = Octets(TableAlarmes.ParamAlarmes[0]);
  // Identifiers follow each other every 4 bytes from 719, so 723 is the second slot and must be 0;
  // the count is kept apart at 2011.
  EXPECT_EQ(GetI32(b, 719), 8);
  EXPECT_EQ(GetI32(b, 723), 0);
  EXPECT_EQ(GetI32(b, 2011), 1);
  EXPECT_EQ(GetU8(b, 718), 0);

  // With 99 entries, any further choice, even one listed already, is refused.
  for (int i = 0; i < 99; ++i) page->CamerasListe[i] = 8;
  // The page's list and count are set directly, which avoids creating 99 cameras. "Quai" is camera
  // 8, already listed: it was ignored silently with room left, so the box shows that capacity is
  // tested before duplicates.
  page->NbCamerasListe = 99;
  boxes.Answer(plat::dialogs::IDOK);
  Choisira({"Quai"});
  page->BtnCamAjtClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), "Nombre maximum d'\xE9l\xE9ments atteint");
  EXPECT_EQ(boxes.Shown()[0].caption, "Limite");
  EXPECT_EQ(page->NbCamerasListe, 99);
}

TEST_F(PageAlarme, InputLinesAndTheRecipientCapacity) {
  TParamPeripherique& d =
      TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques++];
  d.IdPeripherique = 12;
  CopyField(d.Libelle, "Boitier");
  d.NbEntrees = 3;
  TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques++].IdPeripherique =
      13;  // no inputs, no line
  // Two-digit labels make text order and identifier order agree, so entry 18 can be expected to
  // hold recipient 19.
  for (int i = 1; i <= 21; ++i)
    Destinataire(static_cast<std::uint32_t>(i), plat::text::Format("D%02d", i));
  TParamAlarme& a = Regle(3, "Intrusion");
  a.IoGeneral = 0;
  a.DestGeneral = 0;
  Ouvre(3);

  // The literal is split after \xE9 because the following "e" is a hexadecimal digit and would be
  // read as part of the escape.
  Choisira(
      {"Boitier              Entr\xE9"
       "e   2"});
  page->BtnPeriphAjtClick();
  ASSERT_EQ(offertes.size(), 3u);
  // The label is padded to 21 characters, then come 6 for the word and 4 for the number, 31 in
  // all. Three lines in total show that the device without inputs added none.
  EXPECT_EQ(offertes[0].substr(0, 31),
            "Boitier              Entr\xE9"
            "e   1");
  EXPECT_EQ(page->NbEntreesListe, 1);
  EXPECT_EQ(page->EntreesListe[0].IdPeripherique, 12u);
  EXPECT_EQ(page->EntreesListe[0].NumEntree, 2);
  EXPECT_EQ(Cellule(page->GridPeriphs, 1, 2), "2");

  boxes.Answer(plat::dialogs::IDOK);
  Choisira({"D"});  // all 21 recipients at once: the list stops at 19
  page->BtnDestAjtClick();
  EXPECT_EQ(page->NbDestinatairesListe, 19);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Limite");
  EXPECT_EQ(page->DestinatairesListe[18], 19u);
  // The slot after the nineteenth stays 0, so the refused recipients left nothing behind.
  EXPECT_EQ(page->DestinatairesListe[19], 0u);

  page->ButtonOkClick();
  const std::string b = Octets(TableAlarmes.ParamAlarmes[0]);
  // An input entry takes 8 bytes, the device at 1120 and the input number at 1124. Recipients take
  // 4 bytes each from 1931, so the nineteenth is at 1931 + 72 = 2003.
  EXPECT_EQ(GetI32(b, 1120), 12);
  EXPECT_EQ(GetI32(b, 1124), 2);
  EXPECT_EQ(GetI32(b, 2015), 1);
  EXPECT_EQ(GetI32(b, 1931 + 18 * 4), 19);
  EXPECT_EQ(GetI32(b, 2019), 19);
}

TEST_F(PageAlarme, SwitchingAScopeToEverySourceAsksBeforeEmptyingTheList) {
  Camera(7, "Porte", 2);
  TParamAlarme& a = Regle(3, "Intrusion");
  a.CamGeneral = 0;
  a.CamerasListe[0] = 7;
  a.NbCamerasListe = 1;
  Ouvre(3);
  ASSERT_EQ(page->NbCamerasListe, 1);

  boxes.Answer(IDNO);
  // click() is used because it acts as a user would. Refusing the question must put the selection
  // back on the list, keep its entry and leave the page unmodified.
  page->rbCamGeneralOn->click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), MessagePage(82));
  EXPECT_EQ(boxes.Shown()[0].caption, MessagePage(7));
  EXPECT_TRUE(page->rbCamGeneralOff->isChecked());
  EXPECT_EQ(page->NbCamerasListe, 1);
  EXPECT_EQ(page->Modifie, 0);

  boxes.Answer(IDYES);
  page->rbCamGeneralOn->click();
  // Accepting empties the page's own list at once; the stored rule is checked only after OK.
  EXPECT_EQ(page->NbCamerasListe, 0);
  EXPECT_EQ(page->CamerasListe[0], 0u);
  EXPECT_EQ(page->GridCameras->rowCount(), 1);
  EXPECT_FALSE(page->GridCameras->isEnabled());
  page->ButtonOkClick();
  EXPECT_EQ(+TableAlarmes.ParamAlarmes[0].CamGeneral, 1);
  EXPECT_EQ(+TableAlarmes.ParamAlarmes[0].CamerasListe[0], 0u);
  EXPECT_EQ(+TableAlarmes.ParamAlarmes[0].NbCamerasListe, 0);
  // An empty list switches without a question.
  page->rbCamGeneralOff->click();
  page->rbCamGeneralOn->click();
  // The count is still 2, one box for each of the two answers above.
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(PageAlarme, ActionNodeOfTheSettingsTreeOpensThePage) {
  // Registers the pages with the dispatcher for the whole program, so RetirePages must undo it at
  // the end of the test.
  InstallePagesReglage(ServicesPagesProgramme());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  TableUtilisateurs.NbUtilisateurs = 0;
  Regle(3, "Intrusion");
  Regle(4, "Parking");
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  FormReglage = fenetre;
  fenetre->Show();
  TArbreReglage* arbre = ArbreReglage(fenetre);
  // The tree is built from the tables, so both rules have to exist before this call.
  arbre->ConstruitArbre(0);
  // Selecting the node is what opens the page. Rule 4 is chosen because opening the first rule by
  // mistake would then show up in the identifier and label checks.
  fenetre->TreeViewRec->setCurrentItem(
      arbre->Element(arbre->ChercheNoeud("ENVOIALARME", 4, "ACTION")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormEnvoiAlarme>());
  ASSERT_NE(PagesOuvertes.Page<TFormEnvoiAlarme>(), nullptr);
  EXPECT_EQ(PagesOuvertes.Page<TFormEnvoiAlarme>()->parentWidget(),
            static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_TRUE(PagesOuvertes.Page<TFormEnvoiAlarme>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormEnvoiAlarme>()->IdAlarme, 4);
  EXPECT_EQ(FromQString(PagesOuvertes.Page<TFormEnvoiAlarme>()->EditLibelle->text()), "Parking");
  // Saves a picture only when the environment variable is set; no check depends on it.
  if (const char* capture = std::getenv("KP_CAPTURE_PAGE")) {
    fenetre->grab().save(QString::fromLocal8Bit(capture) + "_alarme_fenetre.png");
  }
  // Destroying the window must take the page with it, and the register of open pages must then
  // report it closed. The global pointer is cleared so that it does not dangle into the next test.
  plat::DestroyForm(fenetre);
  FormReglage = nullptr;
  Libere();
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormEnvoiAlarme>());
  RetirePages();
}

TEST_F(PageAlarme, LooksSaneInThePagePanel) {
  Camera(7, "Porte", 2);
  TParamAlarme& a = Regle(3, "Intrusion");
  a.CamGeneral = 0;
  a.CamerasListe[0] = 7;
  // Monday to Friday, quarters 32 to 71: 32 / 4 = 8 and 72 / 4 = 18, so from 08:00 to 18:00.
  for (int j = 0; j < 5; ++j) {
    for (int q = 32; q < 72; ++q) a.PlanningActif.Quarts[j][q] = 1;
  }
  window_tests::PanneauPage panneau(770, 520);
  Ouvre(3);
  // The panel becomes the page's owner and, as a local object, deletes it when the test body ends.
  // The QPointer is then null and TearDown does not destroy the page again.
  page->setParent(&panneau, Qt::Widget);
  panneau.show();
  page->show();
  // Lets the pending show and resize events run, so that the geometry compared below is final.
  QApplication::processEvents();
  EXPECT_EQ(page->geometry(), panneau.rect());
  const std::vector<QWidget*> panneaux = {page->PanelAlarmesCameras, page->PanelAlarmesPeriphs,
                                          page->PanelAlarmeSysteme, page->PanelActions,
                                          page->Editeur};
  // Compares each pair once. Geometries are relative to the parent widget, so the comparison holds
  // only while the panels share one parent.
  for (std::size_t i = 0; i < panneaux.size(); ++i) {
    for (std::size_t j = i + 1; j < panneaux.size(); ++j) {
      EXPECT_FALSE(panneaux[i]->geometry().intersects(panneaux[j]->geometry())) << i << " " << j;
    }
  }
  if (const char* capture = std::getenv("KP_CAPTURE_PAGE")) {
    panneau.grab().save(QString::fromLocal8Bit(capture) + "_alarme.png");
    page->PanelSaisie->grab().save(QString::fromLocal8Bit(capture) + "_alarme_tout.png");
  }
}

}  // namespace
