// The recorder page: the record loaded into the controls from hand-written bytes, the store
// read back at the record offsets (reserved and foreign bytes untouched), the modified
// state, the channel reduction and its question, the address checks, the web quality, the
// general-file path, the address key filter, the language texts and the tree node.
#include "settings/pages/recorder_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/controls/qs_slide.h"
#include "suite/records/channels.h"
#include "suite/records/user.h"
#include "settings/engine/open_pages.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/pages.h"
#include "settings/pages/recorder_channels_page.h"
#include "settings/pages/storage_page.h"
#include "settings/window/language.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/pages/recorder_pages_test_support.h"
#include "tests/settings/window/window_test_support.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using recorder_pages_tests::Libere;
using recorder_pages_tests::Octets;
using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

namespace {

using window_tests::Texte;

// Fixture that holds at most one recorder page at a time. Tests write the global tables first,
// then call Ouvre(), because the page takes its contents from the table at load time and compares
// the controls with it afterwards.
class PageRecord : public recorder_pages_tests::PagesEnregistreur {
 protected:
  // The page goes first: it was built on the inherited services, so it must not outlive what the
  // base class takes down.
  void TearDown() override {
    Ferme();
    PagesEnregistreur::TearDown();
  }

  // Closes the previous page, so a second call in one test gives a fresh page that reads the table
  // again. The id is set before ChargeSaisie() because the load looks the record up by it. The
  // load result is dropped here; the test that expects a failed load builds its page by hand.
  TFormRecord* Ouvre(std::int32_t id = 1) {
    Ferme();
    page = plat::NewForm<TFormRecord>(nullptr, services);
    page->IdEnregistreur = id;
    page->ChargeSaisie();
    return page;
  }

  // Can be called at any time, with or without a page. Libere() runs in both cases.
  void Ferme() {
    if (page != nullptr) plat::DestroyForm(page);
    Libere();
  }

  // Becomes null by itself when Qt deletes the page by another route, for example with its parent
  // widget, so Ferme() does not destroy it twice.
  QPointer<TFormRecord> page;
};

TEST_F(PageRecord, LoadsTheRecordWrittenByHand) {
  // The offsets are written as plain numbers rather than taken from the struct, so a field that
  // moves makes the test fail. The record is packed: the label starts at 48 and takes 31 bytes,
  // which puts the channel count at 79, an unaligned address for a 32-bit integer.
  Bytes b(sizeof(TParamEnregistreur));
  b.U32(4, 1)
      .Text(8, "10.1.2.3")
      .Text(48, "Site nord")
      .I32(79, 24)
      .I32(2743, 8080)
      .I32(2747, 6100)
      .I32(2751, 6101)
      .Text(2755, "10.1.2.4")
      .I32(2795, 6103)
      .I32(2799, 71)
      .I32(2803, 7002)
      .I32(2807, 8001)
      .I32(2815, 9100)
      .I32(2823, 1500)
      .U8(2827, 1)
      .I32(2828, 9101)
      .U8(2832, 1)
      .I32(2833, 9102)
      .U8(3093, 1)
      .I32(3094, 2048)
      .U8(3099, 1)
      .I32(3100, 9103)
      .U8(3104, 1)
      .U8(3105, 1)
      .U8(3106, 1)
      .U8(3108, 1)
      .Text(3109, "c:\\partage\\cameras.csv")
      .U8(3350, 1)
      .U8(3351, 1);
  recorder_pages_tests::EcritEnregistreur(b);
  Ouvre();

  EXPECT_EQ(Texte(page->EditAdresseIp), "10.1.2.3");
  EXPECT_EQ(Texte(page->EditLibelle), "Site nord");
  EXPECT_EQ(page->SpinNbVoies->value(), 24);
  EXPECT_EQ(page->SpinServeurWebPort->value(), 8080);
  EXPECT_EQ(page->SpinRedistVideoPort->value(), 6100);
  EXPECT_EQ(page->SpinEnvoiAlameMonitoringPort->value(), 6101);
  EXPECT_EQ(Texte(page->EditAlarmeGestionIp), "10.1.2.4");
  EXPECT_EQ(page->SpinAlarmeGestionPort->value(), 6103);
  EXPECT_EQ(page->SpinAlarmeNetIoPort->value(), 71);
  EXPECT_EQ(page->SpinAlarmeCameraPort->value(), 7002);
  EXPECT_EQ(page->SpinAlarmeConfigPort->value(), 8001);
  EXPECT_EQ(page->SpinPortCaissesLeo->value(), 9100);
  EXPECT_EQ(page->PotarCompressionStreaming->Position(), 1500);
  EXPECT_TRUE(page->cbDeconAutoClientsAdsl->isChecked());
  EXPECT_EQ(page->SpinPortAxc->value(), 9101);
  EXPECT_TRUE(page->cbAccesAnonyme->isChecked());
  EXPECT_EQ(page->SpinPortCaissesOmc->value(), 9102);
  EXPECT_TRUE(page->cbInterdireNonHeberges->isChecked());
  EXPECT_EQ(page->SpinJournalMaxKo->value(), 2048);
  // Byte 3108 was written as 1 and byte 3098 was not written, which is the stored form of the
  // medium choice.
  EXPECT_TRUE(page->rbQualiteMoyenne->isChecked());
  EXPECT_TRUE(page->cbEncodageMP4Adsl->isChecked());
  EXPECT_EQ(page->SpinPortMesure->value(), 9103);
  EXPECT_TRUE(page->cbNoEnregAudio->isChecked());
  EXPECT_TRUE(page->cbAdmDistance->isChecked());
  EXPECT_TRUE(page->cbAdmDistanceLimitee->isChecked());
  // isHidden() tells whether the widget itself was hidden, whatever its parents do. isVisible()
  // would be false for every control here, since the page is never shown.
  EXPECT_FALSE(page->cbAdmDistanceLimitee->isHidden());
  EXPECT_EQ(Texte(page->EditFicGeneral), "c:\\partage\\cameras.csv");
  EXPECT_TRUE(page->cbTrfMinuteDistant->isChecked());
  EXPECT_TRUE(page->cbJournaliserDetections->isChecked());
  // Filling the controls changes their values, but the load must not pass for a user's edit: it
  // ends unmodified, with both buttons hidden.
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());
  EXPECT_TRUE(page->ButtonCancel->isHidden());

  // Ranges of the controls.
  for (TSpinEdit* s : {page->SpinServeurWebPort, page->SpinRedistVideoPort, page->SpinPortMesure,
                       page->SpinAlarmeConfigPort, page->SpinPortAxc}) {
    EXPECT_EQ(s->minimum(), 1);
    EXPECT_EQ(s->maximum(), 65535);
  }
  EXPECT_EQ(page->SpinJournalMaxKo->minimum(), 100);
  EXPECT_EQ(page->SpinJournalMaxKo->maximum(), 100000);
  EXPECT_EQ(page->SpinNbVoies->minimum(), 1);
  EXPECT_EQ(page->SpinNbVoies->maximum(), 100);
  // The Tab key skips the channel count, unlike an ordinary spin box.
  EXPECT_EQ(page->SpinNbVoies->focusPolicy() & Qt::TabFocus, 0);
  // The limits keep each text inside its field: 20 characters in the 31 bytes of the label, 15 for
  // the longest dotted address, and 200 in the 201 bytes of the file path, which leaves one for
  // the terminating zero.
  EXPECT_EQ(page->EditLibelle->maxLength(), 20);
  EXPECT_EQ(page->EditAdresseIp->maxLength(), 15);
  EXPECT_EQ(page->EditAlarmeGestionIp->maxLength(), 15);
  EXPECT_EQ(page->EditFicGeneral->maxLength(), 200);
  EXPECT_EQ(page->PotarCompressionStreaming->Max(), 2000);
  EXPECT_EQ(page->PotarCompressionStreaming->Step(), 500);
}

TEST_F(PageRecord, StoresEveryFieldAtItsOffsetAndNothingElse) {
  TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
  // Each reserved byte gets its own value, 0xA0 to 0xB5, so a store that shifts these bytes shows
  // up as well as one that clears them.
  for (int i = 0; i < 22; ++i) e.Reserve2[i] = static_cast<std::uint8_t>(0xA0 + i);
  e.Reserve[0] = 0x5A;
  e.Inutilise1[7] = 0x33;
  CopyField(e.VersionEnregistreur, "v9");
  e.DisqueMin = 15;
  e.DateDebFermeture = 40000.5;
  // Taken after the fields above are seeded and before the page opens, so a load that writes to
  // the record would be caught too.
  const std::string avant = Octets(e);
  Ouvre();

  page->EditLibelle->setText("Site sud");
  page->EditAdresseIp->setText("10.9.8.7");
  page->EditAlarmeGestionIp->setText("10.9.8.6");
  page->EditFicGeneral->setText("/srv/liste.csv");
  // Going up from 16 to 20 frees no channel, so the reduction question cannot appear and the save
  // below runs without any box.
  page->SpinNbVoies->setValue(20);
  page->SpinServeurWebPort->setValue(81);
  page->SpinRedistVideoPort->setValue(6010);
  page->SpinEnvoiAlameMonitoringPort->setValue(6011);
  page->SpinAlarmeGestionPort->setValue(6013);
  page->SpinAlarmeNetIoPort->setValue(72);
  page->SpinAlarmeCameraPort->setValue(7003);
  page->SpinAlarmeConfigPort->setValue(8002);
  page->SpinPortCaissesLeo->setValue(9200);
  page->SpinPortCaissesOmc->setValue(9202);
  page->SpinPortAxc->setValue(9201);
  page->SpinPortMesure->setValue(9203);
  page->SpinJournalMaxKo->setValue(100000);
  page->PotarCompressionStreaming->SetPosition(1000);
  for (QCheckBox* c :
       {page->cbDeconAutoClientsAdsl, page->cbAccesAnonyme, page->cbInterdireNonHeberges,
        page->cbEncodageMP4Adsl, page->cbNoEnregAudio, page->cbAdmDistance,
        page->cbAdmDistanceLimitee, page->cbTrfMinuteDistant, page->cbJournaliserDetections}) {
    c->setChecked(true);
  }
  page->rbQualiteBonne->setChecked(true);
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());
  // One click validates, stores, raises the global modified flag and brings the page back to its
  // unmodified state, which hides the buttons again.
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());

  const std::string r = Octets(e);
  EXPECT_EQ(GetText(r, 8), "10.9.8.7");
  EXPECT_EQ(GetText(r, 48), "Site sud");
  EXPECT_EQ(GetI32(r, 79), 20);
  EXPECT_EQ(GetI32(r, 2743), 81);
  EXPECT_EQ(GetI32(r, 2747), 6010);
  EXPECT_EQ(GetI32(r, 2751), 6011);
  EXPECT_EQ(GetText(r, 2755), "10.9.8.6");
  EXPECT_EQ(GetI32(r, 2795), 6013);
  EXPECT_EQ(GetI32(r, 2799), 72);
  EXPECT_EQ(GetI32(r, 2803), 7003);
  EXPECT_EQ(GetI32(r, 2807), 8002);
  EXPECT_EQ(GetI32(r, 2815), 9200);
  EXPECT_EQ(GetI32(r, 2823), 1000);
  EXPECT_EQ(GetU8(r, 2827), 1);
  EXPECT_EQ(GetI32(r, 2828), 9201);
  EXPECT_EQ(GetU8(r, 2832), 1);
  EXPECT_EQ(GetI32(r, 2833), 9202);
  EXPECT_EQ(GetU8(r, 3093), 1);
  EXPECT_EQ(GetI32(r, 3094), 100000);
  EXPECT_EQ(GetU8(r, 3098), 1);
  EXPECT_EQ(GetU8(r, 3099), 1);
  EXPECT_EQ(GetI32(r, 3100), 9203);
  EXPECT_EQ(GetU8(r, 3104), 1);
  EXPECT_EQ(GetU8(r, 3105), 1);
  EXPECT_EQ(GetU8(r, 3106), 1);
  // The good quality chosen above sets byte 3098 and must leave this one clear, since the two
  // bytes together hold a single choice.
  EXPECT_EQ(GetU8(r, 3108), 0);
  EXPECT_EQ(GetText(r, 3109), "/srv/liste.csv");
  EXPECT_EQ(GetU8(r, 3350), 1);
  EXPECT_EQ(GetU8(r, 3351), 1);

  // Every byte the page does not edit is as it was.
  struct Champ {
    std::size_t debut, taille;
  };
  // Start and size of each edited range, with neighbouring fields merged: {2743, 12} is three
  // 4-byte ports. The gaps stay under comparison, for instance bytes 2811 to 2814, because {2795,
  // 16} ends at 2811 and the next range starts at 2815. A new control on the page needs its range
  // added here.
  const Champ edites[] = {{8, 40},   {48, 31},   {79, 4},     {2743, 12}, {2755, 40}, {2795, 16},
                          {2815, 4}, {2823, 15}, {3093, 1},   {3094, 4},  {3098, 2},  {3100, 4},
                          {3104, 3}, {3108, 1},  {3109, 201}, {3350, 2}};
  std::string a = avant, n = r;
  for (const Champ& c : edites) {
    // The same range is blanked in both copies with as many zeros as it had bytes, so later
    // offsets stay valid and what still differs is a byte the page had no business changing.
    a.replace(c.debut, c.taille, c.taille, '\0');
    n.replace(c.debut, c.taille, c.taille, '\0');
  }
  EXPECT_EQ(a, n);
  // First and last of the 22 reserved bytes. They follow the file path directly (3109 + 201 =
  // 3310), so a path written too long would land on them.
  EXPECT_EQ(GetU8(r, 3310), 0xA0);
  EXPECT_EQ(GetU8(r, 3331), 0xA0 + 21);
}

// Each control changed alone marks the page modified; putting it back clears the mark.
TEST_F(PageRecord, EveryControlMarksThePageModified) {
  Ouvre();
  // Each function puts in a new value when given true and the stored one when given false. The
  // second value must match the fixture's default record exactly, such as 80 for the web port, or
  // the mark would not clear.
  const std::vector<std::pair<const char*, std::function<void(bool)>>> cas = {
      {"label", [&](bool f) { page->EditLibelle->setText(f ? "X" : "Enregistreur"); }},
      {"address", [&](bool f) { page->EditAdresseIp->setText(f ? "1.1.1.1" : "192.168.1.2"); }},
      {"alarm address",
       [&](bool f) { page->EditAlarmeGestionIp->setText(f ? "1.1.1.1" : "192.168.1.3"); }},
      {"general file", [&](bool f) { page->EditFicGeneral->setText(f ? "a.csv" : ""); }},
      {"channels", [&](bool f) { page->SpinNbVoies->setValue(f ? 17 : 16); }},
      {"web port", [&](bool f) { page->SpinServeurWebPort->setValue(f ? 81 : 80); }},
      {"video port", [&](bool f) { page->SpinRedistVideoPort->setValue(f ? 1 : 6000); }},
      {"monitoring port",
       [&](bool f) { page->SpinEnvoiAlameMonitoringPort->setValue(f ? 1 : 6001); }},
      {"alarm port", [&](bool f) { page->SpinAlarmeGestionPort->setValue(f ? 1 : 6003); }},
      {"netio port", [&](bool f) { page->SpinAlarmeNetIoPort->setValue(f ? 1 : 70); }},
      {"camera port", [&](bool f) { page->SpinAlarmeCameraPort->setValue(f ? 1 : 7001); }},
      {"config port", [&](bool f) { page->SpinAlarmeConfigPort->setValue(f ? 1 : 8000); }},
      {"leo port", [&](bool f) { page->SpinPortCaissesLeo->setValue(f ? 1 : 9000); }},
      {"omc port", [&](bool f) { page->SpinPortCaissesOmc->setValue(f ? 1 : 9002); }},
      {"access port", [&](bool f) { page->SpinPortAxc->setValue(f ? 1 : 9001); }},
      {"measure port", [&](bool f) { page->SpinPortMesure->setValue(f ? 1 : 9003); }},
      {"journal", [&](bool f) { page->SpinJournalMaxKo->setValue(f ? 501 : 500); }},
      {"slider", [&](bool f) { page->PotarCompressionStreaming->SetPosition(f ? 500 : 0); }},
      {"adsl", [&](bool f) { page->cbDeconAutoClientsAdsl->setChecked(f); }},
      {"anonymous", [&](bool f) { page->cbAccesAnonyme->setChecked(f); }},
      {"hosted", [&](bool f) { page->cbInterdireNonHeberges->setChecked(f); }},
      {"mp4", [&](bool f) { page->cbEncodageMP4Adsl->setChecked(f); }},
      {"audio", [&](bool f) { page->cbNoEnregAudio->setChecked(f); }},
      {"remote", [&](bool f) { page->cbAdmDistance->setChecked(f); }},
      {"limited", [&](bool f) { page->cbAdmDistanceLimitee->setChecked(f); }},
      {"minutes", [&](bool f) { page->cbTrfMinuteDistant->setChecked(f); }},
      {"detections", [&](bool f) { page->cbJournaliserDetections->setChecked(f); }},
      {"good quality",
       [&](bool f) { (f ? page->rbQualiteBonne : page->rbQualiteFaible)->setChecked(true); }},
      {"medium quality",
       [&](bool f) { (f ? page->rbQualiteMoyenne : page->rbQualiteFaible)->setChecked(true); }},
  };
  // All cases share one page, so each must end unmodified; otherwise the next would start with the
  // mark already set and its first check would prove nothing.
  for (const auto& [nom, change] : cas) {
    change(true);
    EXPECT_EQ(page->Modifie, 1) << nom;
    EXPECT_FALSE(page->ButtonOk->isHidden()) << nom;
    EXPECT_FALSE(page->ButtonCancel->isHidden()) << nom;
    change(false);
    // The mark is worked out by comparing the controls with the record, not set once and kept:
    // going from 80 to 81 and back to 80 counts as no change.
    EXPECT_EQ(page->Modifie, 0) << nom;
    EXPECT_TRUE(page->ButtonOk->isHidden()) << nom;
  }
  // The address comparison tells capitals apart.
  CopyField(TableEnregistreurs.ParamEnregistreurs[0].Libelle, "Abc");
  // Reopened so that the controls hold the new stored text. "ABC" then differs from "Abc" in case
  // alone and must still count as an edit, or such a renaming could not be saved.
  Ouvre();
  page->EditLibelle->setText("ABC");
  EXPECT_EQ(page->Modifie, 1);
}

// The limited box follows the remote box at once, in both directions, with no save in between.
TEST_F(PageRecord, RemoteAdministrationShowsTheLimitedBox) {
  Ouvre();
  EXPECT_TRUE(page->cbAdmDistanceLimitee->isHidden());
  page->cbAdmDistance->setChecked(true);
  EXPECT_FALSE(page->cbAdmDistanceLimitee->isHidden());
  page->cbAdmDistance->setChecked(false);
  EXPECT_TRUE(page->cbAdmDistanceLimitee->isHidden());
}

TEST_F(PageRecord, WebQualityIsOneChoiceInTwoBytes) {
  // Object name of a radio button and the two bytes expected after saving it: (1, 0) for good, (0,
  // 1) for medium and (0, 0) for low.
  struct Cas {
    const char* radio;
    std::uint8_t max, moy;
  };
  for (const Cas& c :
       {Cas{"rbQualiteBonne", 1, 0}, Cas{"rbQualiteMoyenne", 0, 1}, Cas{"rbQualiteFaible", 0, 0}}) {
    // Start from the other stored choice so that each radio is a change.
    TableEnregistreurs.ParamEnregistreurs[0].QualiteMaxWeb = c.max ? 0 : 1;
    // Together with the line above, the good case starts from (0, 0), shown as low, and the other
    // two start from (1, 0), shown as good. Had the radio been checked already, Modifie would stay
    // 0 and the save would test nothing.
    TableEnregistreurs.ParamEnregistreurs[0].QualiteMoyWeb = 0;
    Ouvre();
    page->findChild<QRadioButton*>(c.radio)->setChecked(true);
    ASSERT_EQ(page->Modifie, 1) << c.radio;
    page->ButtonOkClick();
    const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
    EXPECT_EQ(GetU8(r, 3098), c.max) << c.radio;
    EXPECT_EQ(GetU8(r, 3108), c.moy) << c.radio;
  }
  // Both bytes clear: "Faible" is shown.
  TableEnregistreurs.ParamEnregistreurs[0].QualiteMaxWeb = 0;
  TableEnregistreurs.ParamEnregistreurs[0].QualiteMoyWeb = 0;
  Ouvre();
  EXPECT_TRUE(page->rbQualiteFaible->isChecked());
}

TEST_F(PageRecord, LoweringTheCountAsksAndFreesTheChannels) {
  for (std::uint32_t id = 1; id <= 16; ++id) {
    Camera(id, plat::text::Format("CAM %u", id), static_cast<int>(id));
  }
  // Camera 12 sits on a channel about to be freed and camera 3 on one that stays. With both
  // referenced, the test can tell the removal of freed cameras from a clearing of the whole
  // tables.
  Reference(12);
  Reference(3);
  Ouvre();
  page->SpinNbVoies->setValue(8);

  // No: nothing changes, the page stays modified.
  boxes.Answer(IDNO);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  std::string liste;
  for (int v = 9; v <= 16; ++v) liste += plat::text::Format("CAM %d\r\n", v);
  EXPECT_EQ(Boite(0), MessagePage(80) + "\r\n" + liste);
  EXPECT_EQ(Titre(0), "Downgrade");
  // The mask keeps the button set alone, so icon or default-button flags do not matter to the
  // comparison.
  EXPECT_EQ(boxes.Shown()[0].flags & plat::dialogs::MB_TYPEMASK, plat::dialogs::MB_YESNO);
  // The + makes a temporary copy. EXPECT_EQ takes its arguments by reference, and a reference
  // cannot safely bind to a packed field such as this one at offset 79.
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].NbVoies, 16);
  // Voies counts from 0, so index 11 is channel 12, here still holding its camera after the
  // refusal.
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[11], 12u);
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(ConfigModifiee);

  // Yes: channels 9-16 freed, their cameras taken out of the other tables.
  boxes.Answer(IDYES);
  page->ButtonOkClick();
  const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
  EXPECT_EQ(GetI32(r, 79), 8);
  for (int v = 1; v <= 16; ++v) {
    // The channel array follows the count: channel 1 is at 79 + 4 = 83 and channel 9 at 83 + 32 =
    // 115, the first that must read 0.
    EXPECT_EQ(GetI32(r, 83 + 4 * (v - 1)), v <= 8 ? v : 0) << v;
  }
  EXPECT_EQ(TableCameras.NbCameras, 16);  // the camera records stay
  EXPECT_EQ(+TableMonitorings.ParamMonitorings[0].Ecrans[0].Cellules[0].IdCamera,
            3u);  // 3 was written last
  // The removal leaves no hole: the count is 1 and camera 3, added after camera 12, stands at
  // index 0. The cash register list behaves the same way.
  EXPECT_EQ(+TablePlans.ParamPlans[0].NbCameras, 1);
  EXPECT_EQ(+TablePlans.ParamPlans[0].Cameras[0].IdCamera, 3u);
  EXPECT_EQ(+TableCaisses.ParamCaisses[0].NbCameras, 1);
  EXPECT_EQ(+TableCaisses.ParamCaisses[0].Cameras[0], 3u);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageRecord, FreedChannelsWithoutLiveCamerasAskNothing) {
  // Channel 11 is freed by the reduction to 8, but its id matches no camera record, so there is no
  // name to list and no question. Camera 5 is on channel 3, which is kept.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[10] = 77;  // no such camera
  Camera(5, "CAM 5", 3);
  Ouvre();
  page->SpinNbVoies->setValue(8);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].NbVoies, 8);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[10], 0u);  // set to 0 all the same
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[2], 5u);

  // Raising the count changes no channel.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[40] = 5;
  Ouvre();
  page->SpinNbVoies->setValue(50);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].NbVoies, 50);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[40], 5u);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[2], 5u);
}

TEST_F(PageRecord, MoreThanTwentyFreedCamerasEndTheListWithAnEllipsis) {
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 30;
  for (std::uint32_t id = 1; id <= 30; ++id) {
    Camera(id, plat::text::Format("C%02u", id), static_cast<int>(id));
  }
  Ouvre();
  page->SpinNbVoies->setValue(5);
  boxes.Answer(IDNO);
  page->ButtonOkClick();
  std::string liste;
  // Channels 6 to 30 are freed, which makes 25 cameras. The box names the first 20, channels 6 to
  // 25, and then the ellipsis, while NbCamerasLiberees still counts all 25.
  for (int v = 6; v <= 25; ++v) liste += plat::text::Format("C%02d\r\n", v);
  EXPECT_EQ(Boite(0), MessagePage(80) + "\r\n" + liste + "(...)\r\n");
  EXPECT_EQ(page->NbCamerasLiberees, 25);
}

TEST_F(PageRecord, MissingAddressesAreNamedInOneBoxAndNothingIsStored) {
  // Not needed for the first click; it makes the later reduction to 8 channels ask its question,
  // as channel 12 then holds a live camera.
  Camera(12, "CAM 12", 12);
  Ouvre();
  page->EditLibelle->setText("Nouveau");
  page->EditAdresseIp->clear();
  page->EditAlarmeGestionIp->clear();
  boxes.Answer(IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The labels' captions as shown (the design texts: no language applied here).
  EXPECT_EQ(Boite(0), MessagePage(38) + "\r\n\r\nAdresse serveur\r\nAdresse serveur d'alarmes\r\n");
  EXPECT_EQ(Titre(0), MessagePage(17));
  // The new label was valid, yet the old one is still in the record: the checks all pass before
  // the first field is written, so a refused save is never partial.
  EXPECT_EQ(FieldText(TableEnregistreurs.ParamEnregistreurs[0].Libelle), "Enregistreur");
  EXPECT_FALSE(ConfigModifiee);

  // A confirmed reduction followed by a missing address stores nothing and asks again.
  page->EditAlarmeGestionIp->setText("1.2.3.4");
  page->SpinNbVoies->setValue(8);
  // The queue order matches the order of the boxes: the reduction question comes first, the
  // missing address after it. With the box of the first click this makes three.
  boxes.Answer(IDYES);
  boxes.Answer(IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(Titre(1), "Downgrade");
  EXPECT_EQ(Boite(2), MessagePage(38) + "\r\n\r\nAdresse serveur\r\n");
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].NbVoies, 16);
  // Yes to the question does not free anything by itself. The channels are cleared with the rest
  // of the store, which the empty address prevented.
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[11], 12u);
  EXPECT_EQ(page->Modifie, 1);
}

TEST_F(PageRecord, ValidationWithTheQuestion) {
  Ouvre();
  EXPECT_TRUE(page->ValideSaisie(true));  // nothing modified: no question
  EXPECT_TRUE(boxes.Shown().empty());

  page->EditLibelle->setText("Autre");
  boxes.Answer(IDNO);
  // Answering No also returns true and clears the mark, so the result does not tell a caller
  // whether the record was written.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), MessagePage(33));
  EXPECT_EQ(Titre(0), MessagePage(32));
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(FieldText(TableEnregistreurs.ParamEnregistreurs[0].Libelle), "Enregistreur");
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_EQ(Texte(page->EditLibelle), "Autre");  // forgotten, not reloaded

  // Compares the controls with the record again. The edit still says "Autre" and the record
  // "Enregistreur", so the page is modified once more; without this call the next validation would
  // return at once with no question.
  page->MajEtatSaisie();
  boxes.Answer(IDYES);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(FieldText(TableEnregistreurs.ParamEnregistreurs[0].Libelle), "Autre");
  EXPECT_TRUE(ConfigModifiee);
}

TEST_F(PageRecord, AnnulerAsksAndReloads) {
  Ouvre();
  page->SpinServeurWebPort->setValue(90);
  // No keeps the edit at 90; only Yes reloads the record and brings back 80.
  boxes.Answer(IDNO);
  page->ButtonCancelClick();
  EXPECT_EQ(page->SpinServeurWebPort->value(), 90);
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(Boite(1), MessagePage(29));
  EXPECT_EQ(Titre(1), MessagePage(7));
  EXPECT_EQ(page->SpinServeurWebPort->value(), 80);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageRecord, UnknownRecordIsALoadError) {
  // Built without Ouvre(), which drops the load result checked here. No record has id 5, so the
  // load shows its error box, returns false and leaves the page unmodified.
  page = plat::NewForm<TFormRecord>(nullptr, services);
  page->IdEnregistreur = 5;
  boxes.Answer(IDOK);
  EXPECT_FALSE(page->ChargeSaisie());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), MessagePage(24));
  EXPECT_EQ(Titre(0), MessagePage(17));
  EXPECT_EQ(page->Modifie, 0);
}

TEST(CheminFichierGeneral, CsvIsAppendedUnlessThePathEndsWithIt) {
  struct Cas {
    std::string choisi, attendu;
  };
  const std::string long250(250, 'a');
  // The ending is compared without regard to case, and the dot counts: "listecsv" gets the
  // extension. "x.csv", with 5 characters, is the shortest path accepted as it stands. The
  // 250-character path is cut to 200 before the 4 characters are added.
  for (const Cas& c : {
           Cas{"/srv/liste.csv", "/srv/liste.csv"},
           Cas{"C:\\LISTE.CSV", "C:\\LISTE.CSV"},
           Cas{"/srv/liste.Csv", "/srv/liste.Csv"},
           Cas{"/srv/liste.txt", "/srv/liste.txt.csv"},
           Cas{"/srv/listecsv", "/srv/listecsv.csv"},
           Cas{".csv", ".csv.csv"},  // 4 characters: always appended
           Cas{"a", "a.csv"},
           Cas{"x.csv", "x.csv"},
           Cas{long250, std::string(200, 'a').append(".csv")},
       }) {
    EXPECT_EQ(CheminFichierGeneralChoisi(c.choisi), c.attendu) << c.choisi;
  }
}

TEST_F(PageRecord, GeneralFileComesFromTheFileDialog) {
  std::vector<std::string> filtres;
  std::string reponse = "/srv/Cameras.TXT";
  // Stands in for the file dialog: it notes the filter it was given and, on an empty answer,
  // returns false without touching choisi, as a cancelled dialog would.
  services.ChoisitFichier = [&](QWidget*, const std::string& filtre, std::string& choisi) {
    filtres.push_back(filtre);
    if (reponse.empty()) return false;
    choisi = reponse;
    return true;
  };
  Ouvre();
  page->BtnSelRepClick();
  EXPECT_EQ(filtres, std::vector<std::string>{"S\xE9parateurs point-virgules (*.csv)|*.csv"});
  // A foreign extension is kept and the new one added after it, not put in its place. The dialog
  // result also marks the page modified, like typing would.
  EXPECT_EQ(Texte(page->EditFicGeneral), "/srv/Cameras.TXT.csv");
  EXPECT_EQ(page->Modifie, 1);
  reponse.clear();  // cancelled: the edit keeps its text
  page->BtnSelRepClick();
  EXPECT_EQ(Texte(page->EditFicGeneral), "/srv/Cameras.TXT.csv");
}

TEST_F(PageRecord, AddressEditsTakeDigitsDotsAndBackspace) {
  Ouvre();
  for (QLineEdit* e : {page->EditAdresseIp, page->EditAlarmeGestionIp}) {
    e->clear();
    // Real key events are needed, since setText() would go round the key filter. The refused keys
    // include the characters next to the accepted ones in ASCII: "/" comes just before "0", ":"
    // just after "9" and "-" just before ".".
    QTest::keyClicks(e, "1a9 2.:1-68/");
    EXPECT_EQ(Texte(e), "192.168") << FromQString(e->objectName());
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(Texte(e), "192.16");
    // Typed after "192.16", the first nine characters fill the edit to 15 and the rest is dropped.
    // The filter looks at characters, not at values, so 300 goes in.
    QTest::keyClicks(e, "9.200.300.4000");
    EXPECT_EQ(Texte(e), "192.169.200.300");  // 15 characters at most
  }
  // The label edit takes anything.
  page->EditLibelle->clear();
  QTest::keyClicks(page->EditLibelle, "Site a:b");
  EXPECT_EQ(Texte(page->EditLibelle), "Site a:b");
}

TEST_F(PageRecord, LanguageTextsGoToTheirControls) {
  Ouvre();
  page->AppliqueLangue();
  // The page's own French texts stand in for a language file that lacks the ids.
  EXPECT_EQ(FromQString(page->LabelForm->text()), "Enregistreur");
  EXPECT_EQ(FromQString(page->LabelCashRegPortLeo->text()), "Port Caisses LEO 2");
  EXPECT_EQ(page->ButtonCancel->Caption(), "Annuler");

  // Texts of the language tables replace them.
  for (int n = 1; n <= kNbLibelles; ++n) Libelles[n - 1] = plat::text::Format("L%d", n);
  // The texts are copied into the controls by this call, so a change of the tables does not show
  // until it is made again.
  page->AppliqueLangue();
  auto libelle = [](int n) { return LibellePage(n); };
  EXPECT_EQ(page->Caption(), libelle(2));
  EXPECT_EQ(FromQString(page->LabelForm->text()), libelle(2));
  const std::vector<std::pair<QLabel*, int>> labels = {
      {page->LabelLibelle, 88},           {page->LabelAdresseIp, 87},
      {page->LabelNbVoies, 24},           {page->LabelServeurWebPort, 45},
      {page->LabelRedistVideoPort, 259},  {page->LabelEnvoiAlameMonitoringPort, 246},
      {page->LabelAlarmeGestionIp, 241},  {page->LabelAlarmeGestionPort, 242},
      {page->LabelAlarmeNetIoPort, 243},  {page->LabelAlarmeCameraPort, 244},
      {page->LabelAlarmeConfigPort, 245}, {page->LabelPortControleAcces, 380},
      {page->LabelJournalMaxKo, 385},     {page->LabelKo, 386},
  };
  for (const auto& [label, n] : labels) {
    EXPECT_EQ(FromQString(label->text()), libelle(n)) << n;
  }
  // Text 371 serves both cash register labels; the page adds a fixed ending to tell them apart.
  EXPECT_EQ(FromQString(page->LabelCashRegPortLeo->text()), libelle(371) + " LEO 2");
  EXPECT_EQ(FromQString(page->LabelCashRegPortOmc->text()), libelle(371) + " OMC");
  EXPECT_EQ(FromQString(page->cbDeconAutoClientsAdsl->text()), libelle(132));
  EXPECT_EQ(FromQString(page->cbAccesAnonyme->text()), libelle(133));
  EXPECT_EQ(page->ButtonOk->Caption(), libelle(98));
  EXPECT_EQ(page->ButtonCancel->Caption(), libelle(238));
  EXPECT_EQ(FromQString(page->LabelPortMesure->text()), libelle(46));
  EXPECT_EQ(FromQString(page->LabelServeurWebPortSuivant->text()), libelle(42));
  EXPECT_EQ(page->GroupeClients->title(), plat::text::ToQString(libelle(47)));

  // The missing-address box names the labels as shown.
  page->EditAdresseIp->clear();
  boxes.Answer(IDOK);
  page->ButtonOkClick();
  EXPECT_EQ(Boite(0), MessagePage(38) + "\r\n\r\n" + libelle(87) + "\r\n");
}

// The recorder's three nodes of the settings tree open their pages; a stored label shows in
// the tree, whose recorder node stays selected.
TEST_F(PageRecord, RecorderNodesOfTheSettingsTreeOpenThePages) {
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  InstallePagesReglage(ServicesPagesProgramme());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  TableUtilisateurs.NbUtilisateurs = 0;
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesEssai(), ServicesPagesProgramme()));
  // The global is set by hand because the test builds the window itself; it is reset below once
  // the window is destroyed.
  FormReglage = fenetre;
  fenetre->Show();
  TArbreReglage* arbre = ArbreReglage(fenetre);
  arbre->ConstruitArbre(0);

  // Selecting the node is what opens the page. A node is found by its kind, the recorder id and
  // the name of the sub-page.
  fenetre->TreeViewRec->setCurrentItem(arbre->Element(arbre->ChercheNoeud("RECORDER", 1, "SETUP")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormRecord>());
  ASSERT_NE(PagesOuvertes.Page<TFormRecord>(), nullptr);
  EXPECT_EQ(PagesOuvertes.Page<TFormRecord>()->parentWidget(),
            static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_TRUE(PagesOuvertes.Page<TFormRecord>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormRecord>()->IdEnregistreur, 1);
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormRecord>()->EditLibelle), "Enregistreur");

  PagesOuvertes.Page<TFormRecord>()->EditLibelle->setText("Site est");
  PagesOuvertes.Page<TFormRecord>()->ButtonOkClick();
  Libere();
  EXPECT_EQ(FieldText(TableEnregistreurs.ParamEnregistreurs[0].Libelle), "Site est");
  // Searched again after the save rather than reusing the earlier index, so the check holds
  // whether or not the tree was built anew.
  const int noeud = arbre->ChercheNoeud("RECORDER", 1, "SETUP");
  ASSERT_GE(noeud, 0);
  EXPECT_EQ(FromQString(arbre->Element(noeud)->text(0)), "Site est");
  EXPECT_EQ(arbre->IndexSelection(), noeud);

  fenetre->TreeViewRec->setCurrentItem(arbre->Element(arbre->ChercheNoeud("RECORDER", 1, "VOIES")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormRecordVoies>());
  EXPECT_TRUE(PagesOuvertes.Page<TFormRecordVoies>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormRecordVoies>()->IdEnregistreur, 1);
  // One row for each of the record's 16 channels.
  EXPECT_EQ(PagesOuvertes.Page<TFormRecordVoies>()->GridVoies->rowCount(), 16);

  fenetre->TreeViewRec->setCurrentItem(
      arbre->Element(arbre->ChercheNoeud("RECORDER", 1, "STOCKAGE")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormStockage>());
  EXPECT_TRUE(PagesOuvertes.Page<TFormStockage>()->isVisible());
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormStockage>()->EditRep), "c:\\stockage");

  plat::DestroyForm(fenetre);
  // The window no longer exists, so the global must not keep pointing at it for the tests that
  // follow. The checks below show that the three pages closed with it.
  FormReglage = nullptr;
  Libere();
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormRecord>());
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormRecordVoies>());
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormStockage>());
  RetirePages();
}

// The page in a page panel of the usual size; KP_CAPTURE_PAGE names a PNG file for a look.
TEST_F(PageRecord, FitsThePagePanel) {
  window_tests::PanneauPage panneau(770, 520);
  Ouvre();
  // The panel becomes the page's parent and deletes it at the end of the test, before TearDown();
  // the QPointer is then null and Ferme() leaves it alone. setParent() also hides the page, hence
  // the show() below.
  page->setParent(&panneau, Qt::Widget);
  page->AppliqueLangue();
  // An edit marks the page modified, which shows the two buttons whose places are checked further
  // down.
  page->EditLibelle->setText("Site nord");
  panneau.show();
  page->show();
  // Lets the pending resize and layout events run before the geometry is read.
  QApplication::processEvents();
  EXPECT_EQ(page->geometry(), panneau.rect());
  const std::vector<QWidget*> groupes = {
      page->GroupeEnregistreur, page->GroupePorts,    page->GroupeAlarmes, page->GroupeClients,
      page->GroupeQualiteWeb,   page->GroupeZoomAxis, page->GroupeJournal};
  for (std::size_t i = 0; i < groupes.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a group with itself: 21 pairs for the 7
    // groups.
    for (std::size_t j = i + 1; j < groupes.size(); ++j) {
      EXPECT_FALSE(groupes[i]->geometry().intersects(groupes[j]->geometry())) << i << " " << j;
    }
  }
  EXPECT_FALSE(page->ButtonOk->isHidden());
  // The buttons are set from the right edge, each taking its width plus 5. With a panel 770 wide
  // and buttons of 75, OK would be at 610 and Cancel at 690.
  EXPECT_EQ(page->ButtonOk->x(), page->PanelBoutons->width() - 2 * (page->ButtonOk->width() + 5));
  EXPECT_EQ(page->ButtonCancel->x(), page->PanelBoutons->width() - (page->ButtonOk->width() + 5));
  // Without the variable no picture is written. With it, the value is a path prefix: one file
  // shows the page as laid out in the panel, the other the entry panel grabbed on its own.
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    EXPECT_TRUE(page->grab().save(QString::fromLocal8Bit(cible) + "_record.png"));
    EXPECT_TRUE(page->PanelSaisie->grab().save(QString::fromLocal8Bit(cible) + "_record_all.png"));
  }
}

}  // namespace
