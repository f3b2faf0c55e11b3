// The input/output device page: a record loaded into the controls and its input rows, the
// controls that follow the model, the counts kept within the model's steps, the checks (name
// and address conflicts, missing camera, total limit, references beyond the counts) with
// their exact boxes, the store read back at the record offsets and into the cameras that
// record on the device, the entry rules, the outside programs it starts and its registration
// with the dispatcher.
#include "settings/pages/device_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/recipient.h"
#include "suite/startup_load.h"
#include "settings/engine/open_pages.h"
#include "settings/pages/input_action_dialog.h"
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
using testing_support::TempInstallation;

namespace {

using window_tests::Libere;

// The raw bytes let a test check a field's offset in the record, and also bytes that no control
// displays.
std::string Octets(const TParamPeripherique& p) {
  return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

using window_tests::Texte;

// Fixture of the page tests. Records are written straight into the global tables, Ouvre loads one
// into a fresh page, and the tests then act on the controls and read back the record, the scripted
// boxes and the list of started programs.
class PagePeriph : public ::testing::Test {
 protected:
  void SetUp() override {
    window_tests::TablesLangueVides();
    ASSERT_TRUE(InitialiseRepertoires());
    // Clearing the counts alone would not do: Camera and the tests that add alarms, maps or
    // recipients fill a few fields and rely on zero in the others.
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TableAlarmes.ParamAlarmes, 0, sizeof TableAlarmes.ParamAlarmes);
    std::memset(TablePlans.ParamPlans, 0, sizeof TablePlans.ParamPlans);
    std::memset(TableDestinataires.ParamDestinataires, 0,
                sizeof TableDestinataires.ParamDestinataires);
    TablePeripheriques.NbPeripheriques = TableCameras.NbCameras = TableAlarmes.NbAlarmes =
        TablePlans.NbPlans = TableDestinataires.NbDestinataires = 0;
    // Tests read this flag to tell a completed store from a refused one, so it must start out
    // false.
    ConfigModifiee = false;
  }

  void TearDown() override {
    // The page is destroyed while the tables still hold its record.
    Ferme();
    TablePeripheriques.NbPeripheriques = TableCameras.NbCameras = TableAlarmes.NbAlarmes =
        TablePlans.NbPlans = TableDestinataires.NbDestinataires = 0;
  }

  // A new device as the store makes it, with a label and an address.
  TParamPeripherique& Peripherique(const std::string& libelle, const std::string& ip,
                                   std::int32_t modele = 0) {
    // The slot is initialised while it is still beyond the count and is counted in right after.
    const int i = TablePeripheriques.NbPeripheriques;
    InitNouveauPeripherique(i);
    ++TablePeripheriques.NbPeripheriques;
    TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[i];
    CopyField(d.Libelle, libelle);
    CopyField(d.AdresseIp, ip);
    d.Modele = modele;
    // Counts the model allows, so that the page opens unmodified.
    const TModelePeripherique& m = ModelesPeripheriques[modele];
    // std::clamp takes references, and fields of this record can lie at unaligned offsets (Modele
    // is at 39), so the counts pass through plain ints.
    const int entrees = d.NbEntrees, sorties = d.NbSorties;
    d.NbEntrees =
        std::clamp(entrees, static_cast<int>(m.EntreesMin), static_cast<int>(m.EntreesMax));
    d.NbSorties =
        std::clamp(sorties, static_cast<int>(m.SortiesMin), static_cast<int>(m.SortiesMax));
    return d;
  }

  // The slot is not cleared here; SetUp has done that. Port 8080 differs from a new device's 80,
  // so a test can see whose port the page shows.
  TParamCamera& Camera(std::int32_t id, const std::string& libelle, const std::string& ip) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    CopyField(c.AdresseIp, ip);
    c.PortHttp = 8080;
    return c;
  }

  // IdFiche must be set before ChargeSaisie, which finds the record by it. The load is checked
  // with EXPECT_TRUE because the ASSERT macros need a function that returns void.
  TFormPeriphIO* Ouvre(std::uint32_t id) {
    Ferme();
    page = plat::NewForm<TFormPeriphIO>(nullptr, Services());
    page->IdFiche = static_cast<std::int32_t>(id);
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  void Ferme() {
    // The pointer is null when no page is open or when the page went with its parent, so this can
    // be called at any time.
    if (page != nullptr) plat::DestroyForm(page);
    Libere();
  }

  // A list position is not a model code, so IndexModele translates it. Selecting the entry runs
  // the page's own model change, as a user's choice would.
  void ChoisitModele(std::int32_t m) { page->LstModeles->setCurrentIndex(page->IndexModele(m)); }
  // Most tests never show the page, and isVisible is false for any child of a window that is not
  // shown. isHidden tells whether the control itself was hidden.
  bool Visible(QWidget* w) const { return !w->isHidden(); }

  std::string Boite(std::size_t n) const {
    // A box that never appeared gives a readable mismatch instead of an access past the end.
    return n < boxes.Shown().size() ? boxes.Shown()[n].text : "(none)";
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  QPointer<TFormPeriphIO> page;
  std::vector<std::string> lancements;
  // The page's outside programs: each start is noted in lancements.
  TServicesPagePeriphIO Services() {
    // The lambdas hold a pointer to the fixture, which is valid because TearDown destroys the page
    // before the fixture goes. The prefixes netio, web and son tell the three services apart in
    // one list.
    return {
        .OuvreOutilNetIO =
            [this](const std::string& p, const std::string& a) {
              lancements.push_back("netio " + p + " " + a);
            },
        .OuvreNavigateur = [this](const std::string& url) { lancements.push_back("web " + url); },
        .EcouteMessage = [this](const std::string& f,
                                const std::string&) { lancements.push_back("son " + f); }};
  }
};

TEST_F(PagePeriph, NewDeviceShowsItsEightRowsAndFixedCounts) {
  const std::uint32_t id = Peripherique("Portail", "192.168.1.20").IdPeripherique;
  Ouvre(id);
  EXPECT_EQ(Texte(page->EditLibelle), "Portail");
  EXPECT_EQ(Texte(page->EditIp), "192.168.1.20");
  EXPECT_EQ(FromQString(page->LstModeles->currentText()), "NetIO 2");
  EXPECT_EQ(page->BMSpinEditHttpPort->value(), 80);
  EXPECT_EQ(page->BMSpinEditEntrees->value(), 8);
  EXPECT_EQ(page->BMSpinEditSorties->value(), 8);
  EXPECT_FALSE(page->BMSpinEditEntrees->isEnabled());
  EXPECT_FALSE(page->BMSpinEditSorties->isEnabled());
  EXPECT_TRUE(page->BtnShortcut->Enabled());
  EXPECT_TRUE(page->GroupeTemp->isHidden());
  EXPECT_TRUE(page->EditLibelleCam->isHidden());
  // Ten rows are looked at so that the test covers the edge: 0 to 7 are shown, 8 and 9 are hidden.
  for (int i = 0; i < 10; ++i) {
    const auto& l = page->Lignes[i];
    EXPECT_EQ(Visible(l.DynEtatIn), i < 8) << i;
    EXPECT_EQ(Visible(l.DynEditMsgEntree), i < 8) << i;
    EXPECT_FALSE(Visible(l.DynBtnActEntree)) << i;  // no alarm rule
  }
  EXPECT_EQ(FromQString(page->Lignes[0].DynEtatIn->currentText()), "Ouvert");  // code 1
  EXPECT_EQ(page->EtatLigne(0), 1);
  // Row indexes start at 0 while names and captions start at 1, so row 0 is number 001 and row 135
  // is input 136.
  EXPECT_EQ(page->Lignes[0].DynLabelEntree->objectName(), QStringLiteral("DynLabelEntree001"));
  EXPECT_EQ(FromQString(page->Lignes[135].DynLabelEntree->text()),
            "Entr\xE9"
            "e 136");
  // The design's places, moved right only as far as the captions before need to show whole.
  const QRect texte = page->Lignes[4].DynEditTxtEntree->geometry();
  EXPECT_GE(texte.x(), 340);
  EXPECT_EQ(texte.size(), QSize(170, 22));
  // Rows are 25 pixels apart with a margin of 5, so row index 4 starts at 105.
  EXPECT_EQ(texte.y(), 4 * 25 + 5);
  EXPECT_LE(page->Lignes[4].DynLabelTxtEntree->geometry().right(), texte.x());
  EXPECT_EQ(page->Modifie, 0);
  // The Ok button stays hidden as long as nothing differs from the record.
  EXPECT_TRUE(page->ButtonOk->isHidden());

  Dossiers.CheminNetIO = "c:\\Program files\\NetIO 2\\ConfigNetIO.exe";
  page->BtnShortcutClick();
  EXPECT_EQ(
      lancements,
      (std::vector<std::string>{"netio c:\\Program files\\NetIO 2\\ConfigNetIO.exe 192.168.1.20"}));
}

// What a model change does to the counts and the controls.
TEST_F(PagePeriph, ControlsAndCountsFollowTheModel) {
  // Each case opens a device of model 0 with 8 inputs and 8 outputs, selects depuis and then vers,
  // and lists what the page must show. In the first one the 8 inputs fit the new model's steps and
  // stay, while 8 outputs do not fit and become 4.
  struct Cas {
    std::int32_t depuis, vers;
    int entrees, sorties;
    bool camera, temperature, ipActive, portActif, raccourci;
  } const cas[] = {
      {0, 2, 8, 4, false, false, true, true, true},    // NetIO-SX: 8 mod 16 = 8, 8 mod 16 != 4
      {0, 4, 1, 1, true, true, false, false, true},    // IO Caméra Axis
      {4, 2, 8, 4, false, false, true, true, true},    // back to NetIO-SX
      {0, 3, 1, 1, false, false, true, false, false},  // NetIO-LX: no web access
      {0, 6, 0, 1, true, false, false, false, true},   // projector: no thresholds
      {0, 9, 2, 0, true, true, false, false, true},    // thermal camera
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.vers);
    // Each case reuses slot 0, so the tables do not fill up and no earlier device can conflict.
    TablePeripheriques.NbPeripheriques = 0;
    const std::uint32_t id = Peripherique("P", "10.0.0.1", 0).IdPeripherique;
    Ouvre(id);
    // Where depuis is 0 this selects the current entry again, which changes nothing; the case from
    // 4 to 2 passes through a model that needs a camera.
    ChoisitModele(c.depuis);
    ChoisitModele(c.vers);
    EXPECT_EQ(page->BMSpinEditEntrees->value(), c.entrees);
    EXPECT_EQ(page->BMSpinEditSorties->value(), c.sorties);
    EXPECT_EQ(Visible(page->EditLibelleCam), c.camera);
    EXPECT_EQ(Visible(page->BtnSelCam), c.camera);
    EXPECT_EQ(Visible(page->GroupeTemp), c.temperature);
    EXPECT_EQ(page->EditIp->isEnabled(), c.ipActive);
    EXPECT_EQ(page->BMSpinEditHttpPort->isEnabled(), c.portActif);
    EXPECT_EQ(page->BtnShortcut->Enabled(), c.raccourci);
    // The last counted row must be shown and the next one hidden. With no inputs the index falls
    // back to row 0, which must then be hidden, instead of reaching -1.
    EXPECT_EQ(Visible(page->Lignes[c.entrees > 0 ? c.entrees - 1 : 0].DynEtatIn), c.entrees > 0);
    EXPECT_FALSE(Visible(page->Lignes[c.entrees].DynEtatIn));
    // The list differs from the stored model 0 in every case, including the one that goes through
    // model 4.
    EXPECT_EQ(page->Modifie, 1);
  }
}

TEST_F(PagePeriph, LeavingACameraModelClearsTheHostCameraButKeepsItsAddress) {
  Camera(3, "Hall", "192.168.1.50");
  TParamPeripherique& d = Peripherique("IO Hall", "", 4);
  d.IdCamera = 3;
  d.NbEntrees = d.NbSorties = 1;
  Ouvre(d.IdPeripherique);
  // A hosted device shows its camera's address and port.
  EXPECT_EQ(Texte(page->EditLibelleCam), "Hall");
  EXPECT_EQ(Texte(page->EditIp), "192.168.1.50");
  // The port is the camera's 8080 and not the 80 of a new device.
  EXPECT_EQ(page->BMSpinEditHttpPort->value(), 8080);
  ChoisitModele(2);
  // 0 means that no camera hosts the device. The address stays in its box as a starting point and
  // becomes editable.
  EXPECT_EQ(page->CameraHote, 0u);
  EXPECT_EQ(Texte(page->EditLibelleCam), "");
  EXPECT_EQ(Texte(page->EditIp), "192.168.1.50");
  EXPECT_TRUE(page->EditIp->isEnabled());
  // One input and one output do not fit the steps of model 2, so the counts become 8 and 4.
  EXPECT_EQ(page->BMSpinEditEntrees->value(), 8);
  EXPECT_EQ(page->BMSpinEditSorties->value(), 4);
}

TEST_F(PagePeriph, HostCameraPickerAndMissingCamera) {
  Camera(3, "Hall", "192.168.1.50");
  const std::uint32_t id = Peripherique("IO", "10.0.0.9").IdPeripherique;
  Ouvre(id);
  // This model needs a host camera and none is chosen yet, so the first Ok has to be refused.
  ChoisitModele(4);
  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0),
            "Veuillez renseigner les champs suivants :\r\n\r\nIl manque la cam\xE9ra\r\n");
  EXPECT_EQ(boxes.Shown()[0].caption, "Erreur");
  // The unary plus makes a copy of the field: the check macros take references, and this field
  // lies at an unaligned offset.
  EXPECT_EQ(+TablePeripheriques.ParamPeripheriques[0].Modele, 0);  // nothing stored

  // The helper has to exist before the button is clicked, because it operates the camera list that
  // the click opens.
  window_tests::Pilote<TFormListeCams> pilote([](TFormListeCams* f) {
    EXPECT_TRUE(f->PanelVoies->isHidden());
    ASSERT_EQ(f->ListeCameras->count(), 1);
    f->ListeCameras->item(0)->setSelected(true);
    f->ButtonOkClick();
  });
  page->BtnSelCamClick();
  // Without this check a list that never opened would pass unnoticed, since the expectations
  // inside the lambda would not run.
  ASSERT_TRUE(pilote.Fait());
  Libere();
  EXPECT_EQ(page->CameraHote, 3u);
  EXPECT_EQ(Texte(page->EditIp), "192.168.1.50");
  EXPECT_EQ(page->BMSpinEditHttpPort->value(), 8080);
  page->ButtonOkClick();
  // The count is still 1, so the second Ok was accepted without a box.
  EXPECT_EQ(boxes.Shown().size(), 1u);
  const std::string b = Octets(TablePeripheriques.ParamPeripheriques[0]);
  EXPECT_EQ(GetI32(b, 39), 4);
  EXPECT_EQ(GetI32(b, 22803), 3);
  // Storing copies the camera's address and port into the device's own record, next to the
  // camera's id.
  EXPECT_EQ(GetText(b, 43), "192.168.1.50");
  EXPECT_EQ(GetI32(b, 22807), 8080);
  EXPECT_EQ(GetI32(b, 22795), 1);

  // The web shortcut of a hosted model goes to the camera's port.
  page->BtnShortcutClick();
  EXPECT_EQ(lancements, (std::vector<std::string>{"web http://192.168.1.50:8080"}));
}

TEST_F(PagePeriph, TotalOfInputsAndOutputsIsLimited) {
  const std::uint32_t id = Peripherique("SX", "10.0.0.2", 2).IdPeripherique;
  TablePeripheriques.ParamPeripheriques[0].NbSorties = 4;
  Ouvre(id);
  // 136 inputs and 4 outputs make exactly 140, the highest total accepted.
  page->BMSpinEditEntrees->setValue(136);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(+TablePeripheriques.ParamPeripheriques[0].NbEntrees, 136);

  page->BMSpinEditEntrees->setValue(24);
  // 24 + 132 = 156 is over the limit, although each count fits the model's steps on its own.
  page->BMSpinEditSorties->setValue(132);
  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0),
            "le nombre total d'entr\xE9"
            "es/sorties ne peut exc\xE9"
            "der 140\r\n");
  // The refused store wrote nothing: the record still has the 136 inputs of the first one.
  EXPECT_EQ(+TablePeripheriques.ParamPeripheriques[0].NbEntrees, 136);
}

TEST_F(PagePeriph, LoweringTheInputsIsRefusedWhileOthersUseThem) {
  TParamPeripherique& d = Peripherique("SX", "10.0.0.2", 2);
  d.NbEntrees = 24;
  d.NbSorties = 4;
  const std::uint32_t id = d.IdPeripherique;
  TParamAlarme& r = TableAlarmes.ParamAlarmes[TableAlarmes.NbAlarmes++];
  r.IdAlarme = 1;
  CopyField(r.Libelle, "Intrusion");
  r.SurAlarmeIo = 1;
  // Input 3 still exists after the count drops to 8, so the message must name input 10 and leave
  // this one out.
  r.EntreesListe[0] = {id, 3};
  r.EntreesListe[1] = {id, 10};
  TParamCamera& c = Camera(5, "Quai", "10.0.0.5");
  c.PeriphAlarme = id;
  // Input 9 is the first one lost when the count goes from 24 to 8, which tests the edge of the
  // comparison.
  c.EntreeAlarme = 9;
  TParamPlan& p = TablePlans.ParamPlans[TablePlans.NbPlans++];
  CopyField(p.Libelle, "Rez");
  p.NbEtats = 1;
  p.Etats[0].IdPeripherique = id;
  p.Etats[0].NumEntree = 12;
  Ouvre(id);
  // Row index 9 is input 10, while input 9 is used by a camera alone. The button follows alarm
  // rules, so row index 8 has none.
  EXPECT_TRUE(Visible(page->Lignes[9].DynBtnActEntree));  // input 10 triggers the rule
  EXPECT_FALSE(Visible(page->Lignes[8].DynBtnActEntree));
  page->BMSpinEditEntrees->setValue(8);
  EXPECT_FALSE(Visible(page->Lignes[9].DynBtnActEntree));  // hidden with its row
  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The findings are gathered in one box, grouped as alarms, cameras and maps, with a blank line
  // between groups.
  EXPECT_EQ(Boite(0),
            "Des actions (alarmes) utilisent des N\xB0 d'entr\xE9"
            "es sup\xE9rieurs au nombre disponible:\r\n"
            "Intrusion, entr\xE9"
            "e 10\r\n"
            "\r\nDes cam\xE9ras enregistrent sur alarme depuis des N\xB0 d'entr\xE9"
            "es sup\xE9rieurs au nombre disponible:\r\n"
            "Quai, entr\xE9"
            "e 9\r\n"
            "\r\nDes plans (\xE9tats) utilisent des N\xB0 d'entr\xE9"
            "es sup\xE9rieurs au nombre disponible:\r\n"
            "Rez, entr\xE9"
            "e 12\r\n");
  EXPECT_EQ(+TablePeripheriques.ParamPeripheriques[0].NbEntrees, 24);
  // A refused store must not mark the configuration as changed either.
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(PagePeriph, OutputsUsedByMapsAndRecipientsAreListed) {
  TParamPeripherique& d = Peripherique("SX", "10.0.0.2", 2);
  // 20 outputs fit the steps of model 2, so the page opens unmodified and the drop to 4 comes from
  // the test.
  d.NbSorties = 20;
  const std::uint32_t id = d.IdPeripherique;
  TParamPlan& p = TablePlans.ParamPlans[TablePlans.NbPlans++];
  CopyField(p.Libelle, "Parking");
  p.NbCommandes = 1;
  p.Commandes[0].IdPeripherique = id;
  p.Commandes[0].NumSortie = 6;
  TParamDestinataire& r =
      TableDestinataires.ParamDestinataires[TableDestinataires.NbDestinataires++];
  CopyField(r.Libelle, "Sirene");
  r.PeriphSortie = id;
  r.NoSortie = 5;
  Ouvre(id);
  // Outputs 5 to 20 disappear, which affects both the map's output 6 and the recipient's output 5.
  page->BMSpinEditSorties->setValue(4);
  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  EXPECT_EQ(Boite(0),
            "Des plans (commandes) utilisent des N\xB0 de sorties sup\xE9rieurs au nombre "
            "disponible:\r\nParking, sortie 6\r\n"
            "\r\nDes destinataires utilisent des N\xB0 de sorties sup\xE9rieurs au nombre "
            "disponible:\r\nSirene, sortie 5\r\n");
}

// Name and address conflicts with another device, and the missing fields.
TEST_F(PagePeriph, ConflictsWithOtherDevices) {
  struct Cas {
    const char* nom;
    const char* autreIp;
    const char* autreLan;
    std::int32_t autrePort;
    const char* libelle;
    const char* ip;
    bool distant;
    const char* lan;
    std::int32_t port;
    const char* boite;  // nullptr: accepted
  } const cas[] = {
      {"same numbers", "192.168.001.010", "", 80, "B", "192.168.1.10", false, "", 80,
       "Doublon :\r\n\r\nAdresse IP 192.168.1.10 d\xE9j\xE0 utilis\xE9"
       "e par 'Autre'...\r\n"},
      {"both empty", "", "", 80, "B", "", false, "", 80,
       "Doublon :\r\n\r\nAdresse IP  d\xE9j\xE0 utilis\xE9"
       "e par 'Autre'...\r\n"},
      {"router, other lan and port", "1.2.3.4", "10.0.0.1", 80, "B", "1.2.3.4", true, "10.0.0.2",
       81, nullptr},
      {"router and lan", "1.2.3.4", "10.0.0.1", 80, "B", "1.2.3.4", true, "10.0.0.1", 81,
       "Doublon :\r\n\r\nAdresses routeur 1.2.3.4, locale (lan) 10.0.0.1) d\xE9j\xE0 utilis\xE9"
       "es par 'Autre'...\r\n"},
      {"router and port", "1.2.3.4", "10.0.0.1", 8080, "B", "1.2.3.4", true, "10.0.0.2", 8080,
       "Doublon :\r\n\r\nAdresse et port http 1.2.3.4, 8080 d\xE9j\xE0 utilis\xE9s par "
       "'Autre'...\r\n"},
      {"label case", "9.9.9.9", "", 80, "aUTRE", "1.1.1.1", false, "", 80,
       "Doublon :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra\r\n"},
      {"blank label", "9.9.9.9", "", 80, "   ", "1.1.1.1", false, "", 80,
       "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
      {"blank lan", "9.9.9.9", "", 80, "B", "1.1.1.1", true, "  ", 80,
       "Veuillez renseigner les champs suivants :\r\n\r\nAdresse IP (lan)\r\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TablePeripheriques.NbPeripheriques = 0;
    // Shown boxes add up over the cases, so each case counts from here.
    const std::size_t avant = boxes.Shown().size();
    TParamPeripherique& autre = Peripherique("Autre", c.autreIp, 1);
    CopyField(autre.AdresseIpLan, c.autreLan);
    autre.PortHttp = c.autrePort;
    autre.Distant = 1;
    const std::uint32_t id = Peripherique("A", "5.5.5.5", 1).IdPeripherique;
    Ouvre(id);
    page->EditLibelle->setText(plat::text::ToQString(c.libelle));
    page->EditIp->setText(plat::text::ToQString(c.ip));
    page->cbDistant->setChecked(c.distant);
    // setChecked does not emit the click signal, so the effect of the box is applied by hand. This
    // comes before the local address is entered, because switching remote access off empties that
    // field.
    page->AppliqueDistant();
    page->EditIpBis->setText(plat::text::ToQString(c.lan));
    page->BMSpinEditHttpPort->setValue(c.port);
    // An answer is queued only when a box is expected.
    if (c.boite != nullptr) boxes.Answer(plat::dialogs::IDOK);
    // With false the entries are stored without first asking for confirmation.
    const bool accepte = page->ValideSaisie(false);
    EXPECT_EQ(accepte, c.boite == nullptr);
    if (c.boite != nullptr) {
      ASSERT_EQ(boxes.Shown().size(), avant + 1);
      EXPECT_EQ(Boite(avant), c.boite);
      // The other device was added first, so slot 1 is the edited one, and a refusal must leave
      // its label as it was.
      EXPECT_EQ(FieldText(TablePeripheriques.ParamPeripheriques[1].Libelle), "A");
    } else {
      EXPECT_EQ(boxes.Shown().size(), avant);
      // The label has become B, and a store with a new label sorts the table again, so the record
      // is found by its id and not by its slot.
      EXPECT_EQ(
          FieldText(TablePeripheriques.ParamPeripheriques[IndexPeripherique(id)].AdresseIpLan),
          "10.0.0.2");
    }
  }
}

TEST_F(PagePeriph, StoresEveryFieldAtItsOffsetAndIntoTheRecordingCameras) {
  TParamPeripherique& d = Peripherique("Porte", "10.0.0.3", 1);
  // These marks lie in bytes that the page has no control for. They must survive the store, which
  // therefore has to change the record in place and not rebuild it.
  d.Reserve[0] = 0x5A;
  d.Entrees[2].Inutilise[0] = 0x77;
  d.Inutilise1[10] = 0x66;
  d.Inutilise2[100] = 0x55;
  const std::uint32_t id = d.IdPeripherique;
  TParamCamera& c = Camera(5, "Quai", "10.0.0.5");
  c.PeriphAlarme = id;
  c.EntreeAlarme = 1;
  // Set to the opposite of what the store should write, so that the change can be seen.
  c.AlarmeSiFermee = 1;
  Ouvre(id);
  page->EditIp->setText("10.0.0.4");
  page->cbDistant->setChecked(true);
  // Called by hand because setChecked does not emit the click signal.
  page->cbDistantClick();
  page->EditIpBis->setText("192.168.0.4");
  page->BMSpinEditHttpPort->setValue(8081);
  // Text is accepted in the threshold boxes, and storing takes the number at its start: 12a gives
  // 12.
  page->SeuilTemp1->setText("12a");
  page->SeuilTemp2->setText("-5");
  page->Lignes[0].DynEtatIn->setCurrentIndex(0);  // normally closed
  page->Lignes[0].DynEditTxtEntree->setText("Porte ouverte");
  page->Lignes[0].DynEditMsgEntree->setText("porte.wav");
  EXPECT_EQ(page->Modifie, 1);
  // With true the page asks before it stores, and this answers yes.
  boxes.Answer(IDYES);
  ASSERT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(boxes.Shown()[0].text, "Enregistrer les modifications ?");
  EXPECT_TRUE(ConfigModifiee);
  // "12a" stays in its box until a reload shows the stored 12: still a difference.
  EXPECT_EQ(page->Modifie, 1);

  const std::string b = Octets(TablePeripheriques.ParamPeripheriques[0]);
  EXPECT_EQ(GetU8(b, 0), 0x5A);
  EXPECT_EQ(GetI32(b, 4), static_cast<std::int32_t>(id));
  EXPECT_EQ(GetText(b, 8), "Porte");
  EXPECT_EQ(GetI32(b, 39), 1);
  EXPECT_EQ(GetText(b, 43), "10.0.0.4");
  EXPECT_EQ(GetI32(b, 83), 0);
  // Input settings start at offset 83 and take 24 bytes each, so this is input 2, which keeps the
  // 1 of a new device while input 1 became 0.
  EXPECT_EQ(GetI32(b, 83 + 24), 1);
  // 83 + 2 * 24 + 4 = 135 is the marked spare byte of input 3.
  EXPECT_EQ(GetU8(b, 83 + 24 * 2 + 4), 0x77);
  // The 136 input settings end at 83 + 136 * 24 = 3347, where the audio names begin.
  EXPECT_EQ(GetText(b, 3347), "porte.wav");
  // The audio names take 31 bytes for each of the 136 inputs: 3347 + 136 * 31 = 7563.
  EXPECT_EQ(GetText(b, 7563), "Porte ouverte");
  // The texts take 81 bytes each, so the unused block starts at 7563 + 136 * 81 = 18579.
  EXPECT_EQ(GetU8(b, 18579 + 10), 0x66);
  EXPECT_EQ(GetI32(b, 22795), 1);
  EXPECT_EQ(GetI32(b, 22799), 1);
  EXPECT_EQ(GetI32(b, 22803), 0);
  EXPECT_EQ(GetI32(b, 22807), 8081);
  EXPECT_EQ(GetU8(b, 22811), 1);
  EXPECT_EQ(GetText(b, 22812), "192.168.0.4");
  EXPECT_EQ(GetI32(b, 22852), 12);
  EXPECT_EQ(GetI32(b, 22856), -5);
  EXPECT_EQ(GetU8(b, 22860 + 100), 0x55);
  // The camera recording on input 1 follows its polarity and the device's address.
  EXPECT_EQ(+TableCameras.ParamCameras[0].AlarmeSiFermee, 0);
  EXPECT_EQ(FieldText(TableCameras.ParamCameras[0].AdresseAlarme), "10.0.0.4");

  // The thresholds show as stored after a reload; "012" against 12 is a change.
  ASSERT_TRUE(page->ChargeSaisie());
  EXPECT_EQ(Texte(page->SeuilTemp1), "12");
  page->SeuilTemp1->setText("012");
  EXPECT_EQ(page->Modifie, 1);
  page->SeuilTemp1->setText("abc");
  ASSERT_TRUE(page->ValideSaisie(false));
  // Text without a leading number is stored as 0 and is not refused.
  EXPECT_EQ(+TablePeripheriques.ParamPeripheriques[0].SeuilTemp1, 0);
}

TEST_F(PagePeriph, ConfirmationAndCancel) {
  const std::uint32_t id = Peripherique("Porte", "10.0.0.3", 1).IdPeripherique;
  Ouvre(id);
  page->EditIp->setText("10.0.0.8");
  boxes.Answer(IDNO);  // no: the edits are forgotten
  // Declining still returns true, so the caller can leave the page; false is kept for entries that
  // were refused.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(FieldText(TablePeripheriques.ParamPeripheriques[0].AdresseIp), "10.0.0.3");
  EXPECT_EQ(page->Modifie, 0);
  page->MajEtatSaisie();
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(boxes.Shown()[1].text, "Abandonner les modifications ?");
  EXPECT_EQ(boxes.Shown()[1].caption, "Annuler");
  // A confirmed cancel puts the stored address back in the box.
  EXPECT_EQ(Texte(page->EditIp), "10.0.0.3");
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PagePeriph, EntryRulesOfTheAddressAudioAndRemoteBoxes) {
  const std::uint32_t id = Peripherique("Porte", "", 1).IdPeripherique;
  Ouvre(id);
  page->show();
  // The letter and the colon are dropped as they are typed, while digits and dots pass.
  QTest::keyClicks(page->EditIp, "1a9.2:");
  EXPECT_EQ(Texte(page->EditIp), "19.2");
  QTest::keyClick(page->EditIp, Qt::Key_Backspace);
  EXPECT_EQ(Texte(page->EditIp), "19.");
  // 15 characters are just enough for the longest address, such as 255.255.255.255.
  EXPECT_EQ(page->EditIp->maxLength(), 15);
  EXPECT_EQ(page->EditLibelle->maxLength(), 20);

  QLineEdit* audio = page->Lignes[0].DynEditMsgEntree;
  audio->setText("sirene.wav");
  // The file name cannot be typed over. It comes from the picker, and Delete clears it whole, not
  // one character.
  QTest::keyClicks(audio, "x");
  EXPECT_EQ(Texte(audio), "sirene.wav");
  QTest::keyClick(audio, Qt::Key_Delete);
  EXPECT_EQ(Texte(audio), "");

  EXPECT_FALSE(page->EditIpBis->isEnabled());
  // Unlike setChecked, click also emits the click signal, so the page's handler runs here without
  // being called.
  page->cbDistant->click();
  EXPECT_TRUE(page->EditIpBis->isEnabled());
  page->EditIpBis->setText("10.1.1.1");
  page->cbDistant->click();
  // Ending remote access discards the local address, so none is stored for a device that is not
  // remote.
  EXPECT_EQ(Texte(page->EditIpBis), "");
  EXPECT_FALSE(page->EditIpBis->isEnabled());
}

TEST_F(PagePeriph, AudioMessagePickerFillsTheRow) {
  // The file must be in the installation's message folder before the picker opens, as the picker
  // lists that folder.
  inst.WriteFile("DONNEES/MESSAGES/sirene.wav", "RIFF");
  const std::uint32_t id = Peripherique("Porte", "10.0.0.3", 1).IdPeripherique;
  Ouvre(id);
  window_tests::Pilote<TFormListeFic> pilote([](TFormListeFic* f) {
    EXPECT_FALSE(f->BtnAjout->isHidden());
    f->ListeFichiers->setCurrentRow(0);
    f->ListeFichiers->item(0)->setSelected(true);
    f->ButtonOkClick();
  });
  // The argument is the row index, so the chosen name goes to input 1.
  page->BtnMsgEntreeClick(0);
  ASSERT_TRUE(pilote.Fait());
  Libere();
  EXPECT_EQ(Texte(page->Lignes[0].DynEditMsgEntree), "sirene.wav");
  EXPECT_EQ(page->Modifie, 1);
}

TEST_F(PagePeriph, ActionButtonsFollowTheRules) {
  TParamPeripherique& d = Peripherique("Porte", "10.0.0.3", 0);
  const std::uint32_t id = d.IdPeripherique;
  TParamAlarme& r = TableAlarmes.ParamAlarmes[TableAlarmes.NbAlarmes++];
  r.IdAlarme = 1;
  r.SurAlarmeIo = 1;
  r.EntreesListe[0] = {id, 2};
  Ouvre(id);
  // The rule names input 2, which is row index 1.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Visible(page->Lignes[i].DynBtnActEntree), i == 1) << i;
  r.IoGeneral = 1;  // every input of every device
  // The rule was changed behind the open page, whose buttons are brought up to date by loading
  // again.
  ASSERT_TRUE(page->ChargeSaisie());
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Visible(page->Lignes[i].DynBtnActEntree)) << i;
  // The rule covers every input, but the device has eight, so the ninth row shows no button.
  EXPECT_FALSE(Visible(page->Lignes[8].DynBtnActEntree));

  // Its dialog lists that rule for the row's input.
  window_tests::Pilote<TFormDlgInputAction> pilote([](TFormDlgInputAction* f) {
    // The page turns row index 1 into input number 2 for the dialog.
    EXPECT_EQ(f->NumEntreeAction, 2);
    EXPECT_EQ(f->ComboBoxActions->count(), 1);
    f->ButtonCancelClick();
  });
  page->BtnActEntreeClick(1);
  EXPECT_TRUE(pilote.Fait());
  Libere();
  // Looking at the rules does not count as an edit.
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PagePeriph, RenamingResortsAndReloadsTheSameRecord) {
  Peripherique("B", "10.0.0.1", 1);
  const std::uint32_t id = Peripherique("C", "10.0.0.2", 1).IdPeripherique;
  Ouvre(id);
  // A sorts before B, so storing moves the record from slot 1 to slot 0. The page must follow its
  // id there, or it would go on editing the other device.
  page->EditLibelle->setText("A");
  EXPECT_TRUE(page->LibelleModifie);
  ASSERT_TRUE(page->ValideSaisie(false));
  EXPECT_EQ(+TablePeripheriques.ParamPeripheriques[0].IdPeripherique, id);
  EXPECT_EQ(page->IndexFiche, 0);
  EXPECT_EQ(Texte(page->EditLibelle), "A");
  // The page has reloaded the record after the sort, which also clears the mark for a changed
  // label.
  EXPECT_FALSE(page->LibelleModifie);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PagePeriph, UnknownIdLoadsNothing) {
  // Ouvre is not used because it expects the load to succeed.
  page = plat::NewForm<TFormPeriphIO>(nullptr, Services());
  page->IdFiche = 99;
  EXPECT_FALSE(page->ChargeSaisie());
  EXPECT_EQ(page->IndexFiche, -1);
  // With no record loaded there is nothing to store, and the page must not keep the user from
  // leaving it.
  EXPECT_TRUE(page->ValideSaisie(true));
}

TEST_F(PagePeriph, DeviceNodeOfTheSettingsTreeOpensThePage) {
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  // The pages are registered before the window is built and removed at the end of the test, since
  // the registration is global.
  InstallePagesReglage(ServicesPagesProgramme());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  FormReglage = fenetre;
  fenetre->Show();
  // A second device makes sure that the page opens the one selected in the tree and not simply the
  // first.
  Peripherique(
      "Entr\xE9"
      "e",
      "10.0.0.1", 1);
  const std::uint32_t id = Peripherique("Sortie", "10.0.0.2", 1).IdPeripherique;
  TArbreReglage* arbre = ArbreReglage(fenetre);
  arbre->ConstruitArbre(0);
  // The node is found by its kind and record id, so the test does not depend on the tree's layout.
  const int noeud = arbre->ChercheNoeud("PERIPHERIQUE", static_cast<std::int32_t>(id), "SETUP");
  ASSERT_GE(noeud, 0);
  // Selecting the node is all the test does; the dispatcher has to open the page from it.
  fenetre->TreeViewRec->setCurrentItem(arbre->Element(noeud));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormPeriphIO>());
  ASSERT_NE(PagesOuvertes.Page<TFormPeriphIO>(), nullptr);
  EXPECT_EQ(PagesOuvertes.Page<TFormPeriphIO>()->parentWidget(),
            static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormPeriphIO>()->EditLibelle), "Sortie");
  PagesOuvertes.Page<TFormPeriphIO>()->EditLibelle->setText("Sortie 2");
  PagesOuvertes.Page<TFormPeriphIO>()->ButtonOkClick();
  // The label is shown in the tree, so storing a new one starts the timer that the tree uses.
  EXPECT_TRUE(arbre->TimerArbre->isActive());
  plat::DestroyForm(fenetre);
  // The global pointer would otherwise refer to the destroyed window in later tests.
  FormReglage = nullptr;
  Libere();
  // The page sits inside the window, so destroying the window must also take it off the list of
  // open pages.
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormPeriphIO>());
  RetirePages();
}

// The page in a page panel of the main window's size; KP_CAPTURE_PAGE names a PNG file that
// receives its picture.
TEST_F(PagePeriph, FillsItsPanelWithTheRowsInAScrollBox) {
  TParamPeripherique& d = Peripherique("Portail nord", "192.168.1.20", 4);
  Camera(3, "Portail", "192.168.1.21");
  d.IdCamera = 3;
  d.NbEntrees = 4;
  d.NbSorties = 2;
  CopyField(d.MsgTexteEntrees[0], "Portail ouvert");
  CopyField(d.MsgAudioEntrees[0], "portail.wav");
  // Declared before the page is attached, and the page is closed at the end of the test while this
  // panel still exists.
  window_tests::PanneauPage panneau(770, 520);
  Ouvre(d.IdPeripherique);
  // Changing a widget's parent hides it, so the page needs its own show afterwards.
  page->setParent(&panneau, Qt::Widget);
  panneau.show();
  page->show();
  // The sizes are settled once the pending events have been handled, so the geometry is checked
  // after that.
  QApplication::processEvents();
  EXPECT_EQ(page->geometry(), panneau.rect());
  EXPECT_GT(page->ScrollBoxEntrees->height(), 150);
  EXPECT_FALSE(page->EditLibelle->geometry().intersects(page->LstModeles->geometry()));
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    EXPECT_TRUE(panneau.grab().save(QString::fromLocal8Bit(cible) + "_periph.png"));
  }
  // The page is now a child of the local panel. It is closed here so that the panel's destructor
  // does not delete it first.
  Ferme();
}

}  // namespace
