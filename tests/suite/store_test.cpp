// Load-all at start, integrity repair, save-all and the general camera list.
#include "suite/store.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "suite/deferred_actions.h"
#include "suite/records/channels.h"
#include "tests/suite/records/records_fixture.h"
#include "tests/suite/store_fixture.h"

namespace store_test {
namespace {

using plat::dialogs::IDOK;
using records_test::Val;
using testing_support::Bytes;

// Accented letters are written as single bytes, as the journal and the boxes hold them. The
// literal is split after \xE9 because a hexadecimal escape takes every hex digit that follows, and
// the "fe" of the next word would be read as part of it.
const char* const kIntegrite =
    "Des probl\xE8mes d'int\xE9grit\xE9 r\xE9"
    "ferentielle ont \xE9t\xE9 corrig\xE9s";
const char* const kTitreIntegrite =
    "Int\xE9grit\xE9 r\xE9"
    "ferentielle";
// First line of the shared camera list: 17 columns, each closed by a semicolon, the last one too,
// then CRLF. The camera rows below have the same 17 fields, so a new column has to be added to
// both.
const char* const kEntete =
    "orvaleKP9;adresse orvaleKP9;port orvaleKP9;Zone;Libell\xE9 cam\xE9ra;compression;"
    "cam\xE9ra active;double flux;pilotable;audio;chemin de stockage;identifiant;"
    "adresse ip cam\xE9ra;port http cam\xE9ra;login cam\xE9ra;mot de passe cam\xE9ra;"
    "num\xE9ro de voie;\r\n";

// ---------------------------------------------------------------------------------------
// Start-up

TEST_F(StoreTest, FreshInstallationStartsWithDefaultsAndNoBox) {
  // A start without data files is a normal case: no box and no journal line. The tables that need
  // at least one record get a default one, and that alone already marks the configuration as
  // modified.
  EXPECT_TRUE(InitialiseParametres());
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);  // the recorder, transmitter and monitoring defaults
  EXPECT_EQ(TableEnregistreurs.NbEnregistreurs, 1);
  EXPECT_EQ(TableTransmetteurs.NbTransmetteurs, 1);
  EXPECT_EQ(TableMonitorings.NbMonitorings, 1);
  EXPECT_EQ(TableCameras.NbCameras, 0);
  EXPECT_TRUE(Journal().empty());
  EXPECT_FALSE(Existe("DONNEES/~filemanager.txt"));  // no committed list to start from
  EXPECT_EQ(Lit("DONNEES.TMP/index.lst"), "");       // the picture backup was taken
}

TEST_F(StoreTest, LoaderFailuresAreListedInOneBoxAndStopTheStart) {
  const std::string camera = records_test::CameraOctets(3, "CAM").str();
  // One and a half records: the whole one is loaded and the torn one is reported, which is why
  // NbCameras is 1 below although the loader failed.
  Ecrit("DONNEES/cameras_v1.dat", camera + camera.substr(0, camera.size() / 2));
  const std::string device(27803 + 100, '\0');
  Ecrit("DONNEES/peripheriques_v2.dat", device);
  // A channel naming no camera: left alone, because the repair does not run.
  Ecrit("DONNEES/enregistreurs_v1.dat", records_test::EnregistreurOctets().str());
  boxes_.Answer(IDOK);

  // One failed loader does not stop the next ones: the messages are gathered in a single box, in
  // load order, and only then does the start return false.
  EXPECT_FALSE(InitialiseParametres());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  AttendBoite(0,
              "Erreur lors du chargement des param\xE8tres des Cam\xE9ras\r\n"
              "Erreur lors du chargement des param\xE8tres des P\xE9riph\xE9riques\r\n",
              "Initialisation");
  EXPECT_EQ(TableCameras.NbCameras, 1);
  // Camera 12 does not exist here, as only camera 3 was loaded. After a partial load the repair
  // would wipe references that are correct on disk, so the channel must still hold 12.
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[0]), 12u);
  // The loaders' own reports, silent, in the journal; no integrity line.
  ASSERT_GE(Journal().size(), 4u);
  EXPECT_EQ(Journal()[0], "erreur : ChargeParametresCameras");
  // Only the start of the line is compared, so that the rest of the text may vary.
  EXPECT_EQ(Journal()[1].rfind("erreur: read, ChargeParametresCameras", 0), 0u);
  EXPECT_EQ(Journal()[2], "erreur : ChargeParametresPeripheriques");
  EXPECT_EQ(Journal()[3].rfind("erreur : read", 0), 0u);
  for (const std::string& ligne : Journal()) EXPECT_NE(ligne, kIntegrite);
}

// Files that exist but cannot be opened are named under their loader's line, and the start
// stops instead of handing the user empty tables (an empty user table would let anyone in
// as administrator). A folder in a file's place stops root too.
TEST_F(StoreTest, FilesThatCannotBeOpenedAreNamedInTheStartBox) {
  // Here the file is there but cannot be read as one, so its path is added under the loader's
  // line. The torn device file gets no path, since it could be opened.
  std::filesystem::create_directory(inst_.Data("cameras_v1.dat"));
  Ecrit("DONNEES/peripheriques_v2.dat", std::string(27803 + 100, '\0'));  // torn: no file line
  std::filesystem::create_directory(inst_.Data("utilisateurs_v1.dat"));
  boxes_.Answer(IDOK);

  EXPECT_FALSE(InitialiseParametres());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  AttendBoite(0,
              "Erreur lors du chargement des param\xE8tres des Cam\xE9ras\r\n"
              "Impossible d'ouvrir le fichier " +
                  inst_.Data("cameras_v1.dat") +
                  "\r\n"
                  "Erreur lors du chargement des param\xE8tres des P\xE9riph\xE9riques\r\n"
                  "Erreur lors du chargement des param\xE8tres des Utilisateurs\r\n"
                  "Impossible d'ouvrir le fichier " +
                  inst_.Data("utilisateurs_v1.dat") + "\r\n",
              "Initialisation");
  ASSERT_EQ(FichiersInaccessibles().size(), 2u);
  // The entries are in load order: cameras first, then users. The torn device file is not among
  // them, hence two entries for three failed loaders.
  EXPECT_EQ(FichiersInaccessibles()[1].Erreur, EISDIR);
}

// Follows a whole start: load, repair, box, journal, then the list of pending folder actions. The
// repaired tables are only in memory at this point, and ConfigModifiee is what tells that they
// differ from the files.
TEST_F(StoreTest, StartRepairsReferencesShowsTheBoxAndRebuildsPendingActions) {
  // Recorder channels 1 and 3 hold cameras 12 and 15; only camera 12 exists.
  Ecrit("DONNEES/enregistreurs_v1.dat", records_test::EnregistreurOctets().str());
  Ecrit("DONNEES/cameras_v1.dat", records_test::CameraOctets(12, "QUAI").str());
  Ecrit("DONNEES/filemanager.txt",
        "RemoveDir\tc:\\stockage\\QUAI\nRemoveDir\tc:\\stockage\\OLD\n"
        "RenameDir\tc:\\stockage\\QUAI\tc:\\x\n");
  boxes_.Answer(IDOK);

  EXPECT_TRUE(InitialiseParametres());
  // Channel 1 keeps camera 12. Channel 3, index 2, named camera 15 and is set to 0, which means no
  // camera; the later channels do not move up, because a camera's channel number is its place in
  // this array.
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[0]), 12u);
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[2]), 0u);
  EXPECT_TRUE(ConfigModifiee);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  AttendBoite(0, kIntegrite, kTitreIntegrite);
  EXPECT_EQ(Journal(), (std::vector<std::string>{kIntegrite, "Enregistreurs: 1 correction(s)"}));
  // The journal file holds the same lines behind their date-times.
  const std::string fichier = Lit("Zorovidi.log");
  EXPECT_NE(fichier.find(std::string(" ") + kIntegrite + "\r\n"), std::string::npos);
  EXPECT_NE(fichier.find(" Enregistreurs: 1 correction(s)\r\n"), std::string::npos);
  // The folder of camera QUAI is in use again: its removal is not pending any more.
  EXPECT_EQ(Lit("DONNEES/~filemanager.txt"),
            "RemoveDir\tc:\\stockage\\OLD\nRenameDir\tc:\\stockage\\QUAI\tc:\\x\n");
}

// ---------------------------------------------------------------------------------------
// Integrity repair on tables in memory

class IntegriteTest : public StoreTest {
 protected:
  // The base SetUp empties the tables and must run first. What follows is the set of valid
  // targets: recorder 1, cameras 10 and 11, device 3 with 8 inputs and 4 outputs, map 5 and
  // recipient 6. Other identifiers used in these tests are lost references.
  void SetUp() override {
    StoreTest::SetUp();
    TableEnregistreurs.NbEnregistreurs = 1;
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 16;
    Camera(0, 10, "A");
    Camera(1, 11, "B");
    TablePeripheriques.NbPeripheriques = 1;
    TablePeripheriques.ParamPeripheriques[0].IdPeripherique = 3;
    TablePeripheriques.ParamPeripheriques[0].NbEntrees = 8;
    TablePeripheriques.ParamPeripheriques[0].NbSorties = 4;
    TablePlans.NbPlans = 1;
    TablePlans.ParamPlans[0].IdPlan = 5;
    TableDestinataires.NbDestinataires = 1;
    TableDestinataires.ParamDestinataires[0].IdDestinataire = 6;
    TableMonitorings.NbMonitorings = 1;
    TableMonitorings.ParamMonitorings[0].IdMonitoring = 1;
  }
};

// Stays on the limits to catch a check that is one too strict: input 8 of 8 is valid, and the last
// cell of the last screen may name map 5. Nothing may be marked as modified or written to the
// journal.
TEST_F(IntegriteTest, NothingToCorrect) {
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 10;
  TableCameras.ParamCameras[0].PeriphAlarme = 3;
  TableCameras.ParamCameras[0].EntreeAlarme = 8;
  TablePlans.ParamPlans[0].NbCameras = 1;
  TablePlans.ParamPlans[0].Cameras[0].IdCamera = 11;
  TablePlans.ParamPlans[0].Cameras[0].IdEnregistreur = 1;
  TableMonitorings.ParamMonitorings[0].Ecrans[99].Cellules[15].IdPlan = 5;
  EXPECT_TRUE(ControleIntegrite());
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(IntegriteTest, EveryGroupIsRepairedAndCountedInTheJournal) {
  // Recorder: entry 50, beyond the 16 channels, is checked too.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[50] = 99;
  // Camera: input 9 on a device of 8 inputs.
  TableCameras.ParamCameras[1].PeriphAlarme = 3;
  plat::text::CopyField(TableCameras.ParamCameras[1].AdresseAlarme, "10.0.0.40");
  // Inputs are numbered from 1, so 9 is the first invalid one on this device. The whole alarm
  // setting is then put back to its defaults, which are not all zero: no device, no address, input
  // 1 and AlarmeSiFermee 1.
  TableCameras.ParamCameras[1].EntreeAlarme = 9;
  TableCameras.ParamCameras[1].AlarmeSiFermee = 0;
  // User: rights on cameras 99, 10, 98, 11 -> 10, 11.
  TableUtilisateurs.NbUtilisateurs = 1;
  TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[0];
  // The rights are packed after the repair. Live is set on camera 10 to show that a right moves
  // together with its camera from place 1 to place 0.
  u.DroitsCameras[0].IdCamera = 99;
  u.DroitsCameras[1].IdCamera = 10;
  u.DroitsCameras[1].Live = 1;
  u.DroitsCameras[2].IdCamera = 98;
  u.DroitsCameras[3].IdCamera = 11;
  // Alarm rule: a lost camera, a lost device input, a lost recipient.
  TableAlarmes.NbAlarmes = 1;
  TParamAlarme& a = TableAlarmes.ParamAlarmes[0];
  // Camera 97 goes, 11 takes its place and the count falls from 3 to 2. With device input {4, 1}
  // and recipient 7 this makes the three corrections reported for the alarms.
  a.CamerasListe[0] = 10;
  a.CamerasListe[1] = 97;
  a.CamerasListe[2] = 11;
  a.NbCamerasListe = 3;
  a.EntreesListe[0] = {4, 1};
  a.EntreesListe[1] = {3, 2};
  a.NbEntreesListe = 2;
  a.DestinatairesListe[0] = 7;
  a.NbDestinatairesListe = 0;  // not below 0
  // Screen cells: a lost recorder, a lost camera, a lost map (the same cell counts twice).
  TCelluleEcran* cellules = TableMonitorings.ParamMonitorings[0].Ecrans[80].Cellules;
  // The first three values are recorder, camera and map. A lost recorder or camera clears both, as
  // one has no use without the other, while a lost map clears only itself. Cell 0 therefore ends
  // empty with two corrections, and cells 1 and 3 with one each: four in all.
  cellules[0] = {2, 10, 9, {}};
  cellules[1] = {1, 96, 0, {}};
  cellules[2] = {1, 10, 0, {}};
  cellules[3] = {0, 0, 9, {}};
  cellules[4] = {1, 10, 5, {}};
  // Recipient: a lost output device and a lost camera.
  TParamDestinataire& d = TableDestinataires.ParamDestinataires[0];
  // Device 8 does not exist. The output settings fall back to their defaults as a group, with a
  // duration of 2 instead of 30; the lost camera 95 does the same to the preset, whose duration
  // goes from 60 to 5.
  d.PeriphSortie = 8;
  d.NoSortie = 2;
  d.EtatSortie = 1;
  d.DureeSortie = 30;
  d.CameraPreset = 95;
  d.NoPreset = 4;
  d.DureePreset = 60;
  // Map: a lost camera icon, a command past the device's outputs, a state of a lost device.
  TParamPlan& p = TablePlans.ParamPlans[0];
  p.NbCameras = 2;
  // The order is X, Y, camera. The icon of camera 94 is removed and the second one takes its
  // place, which is why Cameras[0].X is 30 afterwards.
  p.Cameras[0] = {10, 20, 94, {1}, "cam.bmp"};
  p.Cameras[1] = {30, 40, 10, {1}, "cam.bmp"};
  p.NbCommandes = 2;
  p.Commandes[0].IdPeripherique = 3;
  // The device has 4 outputs, so 5 is out of range while 4 is the last valid number. The valid
  // command moves to place 0.
  p.Commandes[0].NumSortie = 5;
  p.Commandes[1].IdPeripherique = 3;
  p.Commandes[1].NumSortie = 4;
  p.NbEtats = 1;
  p.Etats[0].IdPeripherique = 12;
  p.Etats[0].NumEntree = 1;
  // Cash register, access control, measuring point: one lost camera each.
  TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures = 1;
  TableCaisses.ParamCaisses[0].Cameras[0] = 93;
  TableCaisses.ParamCaisses[0].Cameras[1] = 10;
  TableCaisses.ParamCaisses[0].NbCameras = 2;
  // The camera is at index 9 although the count is 1: places beyond the count are checked as well,
  // and clearing this one lowers the count to 0.
  TableAcces.ParamAcces[0].Cameras[9] = 92;
  TableAcces.ParamAcces[0].NbCameras = 1;
  TableMesures.ParamMesures[0].Cameras[0] = 91;
  TableMesures.ParamMesures[0].NbCameras = 1;

  // False means that something was corrected, not that the repair failed. The counts that follow
  // are written one line per group, under the general line, and groups without corrections have no
  // line.
  EXPECT_FALSE(ControleIntegrite());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           kIntegrite,
                           "Enregistreurs: 1 correction(s)",
                           "Cam\xE9ras: 1 correction(s)",
                           "Utilisateurs: 2 correction(s)",
                           "Alarmes: 3 correction(s)",
                           "Monitorings: 4 correction(s)",
                           "Destinataires: 2 correction(s)",
                           "Plans: 3 correction(s)",
                           "Points de vente: 1 correction(s)",
                           "Contr\xF4les d'acc\xE8s: 1 correction(s)",
                           "Points de mesures: 1 correction(s)",
                       }));
  EXPECT_TRUE(boxes_.Shown().empty());  // the box belongs to the start-up

  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[50]), 0u);
  EXPECT_EQ(Val(TableCameras.ParamCameras[1].PeriphAlarme), 0u);
  EXPECT_EQ(plat::text::FieldText(TableCameras.ParamCameras[1].AdresseAlarme), "");
  EXPECT_EQ(TableCameras.ParamCameras[1].EntreeAlarme, 1);
  EXPECT_EQ(TableCameras.ParamCameras[1].AlarmeSiFermee, 1);

  EXPECT_EQ(Val(u.DroitsCameras[0].IdCamera), 10u);
  EXPECT_EQ(u.DroitsCameras[0].Live, 1);
  EXPECT_EQ(Val(u.DroitsCameras[1].IdCamera), 11u);
  EXPECT_EQ(Val(u.DroitsCameras[2].IdCamera), 0u);

  EXPECT_EQ(Val(a.CamerasListe[0]), 10u);
  EXPECT_EQ(Val(a.CamerasListe[1]), 11u);
  EXPECT_EQ(Val(a.CamerasListe[2]), 0u);
  EXPECT_EQ(Val(a.NbCamerasListe), 2);
  EXPECT_EQ(Val(a.EntreesListe[0].IdPeripherique), 3u);
  EXPECT_EQ(Val(a.EntreesListe[0].NumEntree), 2);
  EXPECT_EQ(Val(a.EntreesListe[1].IdPeripherique), 0u);
  EXPECT_EQ(Val(a.NbEntreesListe), 1);
  EXPECT_EQ(Val(a.DestinatairesListe[0]), 0u);
  EXPECT_EQ(Val(a.NbDestinatairesListe), 0);

  const auto cellule = [&](int k) {
    return std::vector<std::uint32_t>{cellules[k].IdEnregistreur, cellules[k].IdCamera,
                                      cellules[k].IdPlan};
  };
  EXPECT_EQ(cellule(0), (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(cellule(1), (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(cellule(2), (std::vector<std::uint32_t>{1, 10, 0}));
  EXPECT_EQ(cellule(3), (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(cellule(4), (std::vector<std::uint32_t>{1, 10, 5}));

  EXPECT_EQ(Val(d.PeriphSortie), 0u);
  EXPECT_EQ(Val(d.NoSortie), 0);
  EXPECT_EQ(Val(d.EtatSortie), 0);
  EXPECT_EQ(Val(d.DureeSortie), 2);
  EXPECT_EQ(Val(d.CameraPreset), 0u);
  EXPECT_EQ(Val(d.NoPreset), 0);
  EXPECT_EQ(Val(d.DureePreset), 5);

  EXPECT_EQ(Val(p.NbCameras), 1);
  EXPECT_EQ(Val(p.Cameras[0].IdCamera), 10u);
  EXPECT_EQ(Val(p.Cameras[0].X), 30);
  EXPECT_EQ(Val(p.Cameras[1].IdCamera), 0u);
  EXPECT_EQ(Val(p.NbCommandes), 1);
  EXPECT_EQ(Val(p.Commandes[0].NumSortie), 4);
  EXPECT_EQ(Val(p.Commandes[1].IdPeripherique), 0u);
  EXPECT_EQ(Val(p.NbEtats), 0);
  EXPECT_EQ(Val(p.Etats[0].IdPeripherique), 0u);

  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].Cameras[0]), 10u);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].NbCameras), 1);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].Cameras[9]), 0u);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].NbCameras), 0);
  EXPECT_EQ(Val(TableMesures.ParamMesures[0].NbCameras), 0);
}

// The list is full, so moving the 99 remaining entries down must not read past place 99. The
// cameras are 2 to 100 and the list holds 1 to 100: only the first entry is lost, and the freed
// last place has to become 0.
TEST_F(IntegriteTest, FullAlarmListLosingItsFirstCameraKeepsTheOther99) {
  // Reset because the helper Camera only ever raises the count; it then refills the table from
  // index 0, over the two cameras of the fixture.
  TableCameras.NbCameras = 0;
  for (int i = 0; i < 99; ++i) Camera(i, 2 + i, plat::text::Format("C%03d", i).c_str());
  TableAlarmes.NbAlarmes = 1;
  for (int k = 0; k < 100; ++k)
    TableAlarmes.ParamAlarmes[0].CamerasListe[k] = static_cast<std::uint32_t>(1 + k);
  TableAlarmes.ParamAlarmes[0].NbCamerasListe = 100;
  EXPECT_FALSE(ControleIntegrite());
  for (int k = 0; k < 99; ++k) {
    ASSERT_EQ(Val(TableAlarmes.ParamAlarmes[0].CamerasListe[k]), static_cast<std::uint32_t>(2 + k))
        << k;
  }
  EXPECT_EQ(Val(TableAlarmes.ParamAlarmes[0].CamerasListe[99]), 0u);
  EXPECT_EQ(Val(TableAlarmes.ParamAlarmes[0].NbCamerasListe), 99);
  EXPECT_EQ(Journal().back(), "Alarmes: 1 correction(s)");
}

// Empty places inside a list are closed up too. The icons at 0, 2 and 15 become two icons at 0 and
// 1.
TEST_F(IntegriteTest, MapIconsArePackedAndRecounted) {
  TParamPlan& p = TablePlans.ParamPlans[0];
  p.Cameras[0] = {1, 1, 10, {1}, "a"};
  p.Cameras[2] = {3, 3, 11, {1}, "c"};
  p.Cameras[15] = {9, 9, 90, {1}, "z"};  // the last place, a lost camera
  // The new count comes from the icons found, so 1000 becomes 2. Using the stored count as a loop
  // limit would run past the 16 places.
  p.NbCameras = 1000;                    // a stored count out of bounds
  p.Etats[1].IdPeripherique = 3;
  p.Etats[1].NumEntree = 8;
  // A valid state stored behind an empty place moves to index 0, and the count stays 1.
  p.NbEtats = 1;
  EXPECT_FALSE(ControleIntegrite());
  EXPECT_EQ(Val(p.Cameras[0].IdCamera), 10u);
  EXPECT_EQ(Val(p.Cameras[1].IdCamera), 11u);
  EXPECT_EQ(Val(p.Cameras[1].X), 3);
  EXPECT_EQ(plat::text::FieldText(p.Cameras[1].Image), "c");
  for (int k = 2; k < 16; ++k) EXPECT_EQ(Val(p.Cameras[k].IdCamera), 0u) << k;
  EXPECT_EQ(Val(p.NbCameras), 2);
  EXPECT_EQ(Val(p.Etats[0].NumEntree), 8);
  EXPECT_EQ(Val(p.Etats[1].IdPeripherique), 0u);
  EXPECT_EQ(Val(p.NbEtats), 1);
  // Only the lost camera counts as a correction. Closing gaps and replacing a wrong count go
  // unreported.
  EXPECT_EQ(Journal().back(), "Plans: 1 correction(s)");
}

// ---------------------------------------------------------------------------------------
// Save-all and the general file

class SauvegardeTest : public StoreTest {
 protected:
  // Starts from files instead of filled tables, so that the saves act on what a real load leaves.
  // The recorder's list path is overwritten by clearing its 201 bytes first, or the end of a
  // longer old path would remain. The administrator is connected only after the load, and the
  // journal cleared, so that the tests see the lines of the save alone.
  void SetUp() override {
    StoreTest::SetUp();
    std::filesystem::create_directories(inst_.Path("partage"));
    Bytes enregistreur = records_test::EnregistreurOctets();
    enregistreur.Fill(3109, 201, '\0').Text(3109, General());
    Ecrit("DONNEES/enregistreurs_v1.dat", enregistreur.str());
    Bytes quai = records_test::CameraOctets(12, "QUAI");
    // Three flags set on QUAI only. They give 1;1;1 for double stream, movable and audio in
    // LigneQuai, against 0;0;0 in LigneHall, so a row with the wrong camera's flags would show.
    quai.U8(412, 1).U8(413, 1).U8(11268, 1);
    Ecrit("DONNEES/cameras_v1.dat", quai.str() + records_test::CameraOctets(15, "HALL").str());
    ASSERT_TRUE(InitialiseParametres());
    ASSERT_TRUE(boxes_.Shown().empty());
    Dossiers.AdministrateurConnecte = true;
    journal_.Clear();
  }
  // The configured path has a backslash while LitGeneral reads the same file with a slash: the
  // save must translate the separator, or it would create a file with a backslash in its name.
  std::string General() const { return inst_.Dir() + "partage\\cameras.csv"; }
  std::string LitGeneral() { return Lit("partage/cameras.csv"); }

  static std::string LigneHall() {
    return "ENR NORD;10.0.0.1;6100;07;HALL;2;1;0;0;0;c:\\stockage\\HALL;15;10.0.0.5;8080;root;"
           "secret;3;\r\n";
  }
  static std::string LigneQuai() {
    return "ENR NORD;10.0.0.1;6100;07;QUAI;2;1;1;1;1;c:\\stockage\\QUAI;12;10.0.0.5;8080;root;"
           "secret;1;\r\n";
  }
};

// Sorted, because the order of a directory iteration is not specified. Listing the whole folder
// also reveals temporary files left beside the expected one.
std::vector<std::string> Fichiers(const std::string& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(dossier)) {
    noms.push_back(e.path().filename().string());
  }
  std::sort(noms.begin(), noms.end());
  return noms;
}

// The camera file is removed and the table changed beforehand, so that even a single table written
// by mistake would be seen. ConfigModifiee and the pending action must both remain, as they still
// wait for a real save.
TEST_F(SauvegardeTest, WithoutAdministratorNothingIsWritten) {
  Dossiers.AdministrateurConnecte = false;
  std::filesystem::remove(inst_.Data("cameras_v1.dat"));
  TableCameras.ParamCameras[0].Active = 0;
  ASSERT_TRUE(AjouteActionDifferee("RemoveDir\tc:\\stockage\\VIEUX"));
  ConfigModifiee = true;
  // Told apart from a real save, so that the caller neither reports it nor acts on it.
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::SansAdministrateur);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_FALSE(Existe("DONNEES/filemanager.txt"));  // nothing committed
  EXPECT_EQ(Lit("DONNEES/~filemanager.txt"), "RemoveDir\tc:\\stockage\\VIEUX\n");
  EXPECT_FALSE(Existe("DONNEES/cameras_v1.dat"));
  EXPECT_FALSE(Existe("DONNEES/enregistreurs_v1.dat.tmp"));
  EXPECT_TRUE(Fichiers(inst_.Path("partage")).empty());
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(SauvegardeTest, SavesEveryTableCommitsActionsAndWritesTheGeneralFile) {
  ASSERT_TRUE(AjouteActionDifferee("RemoveDir\tc:\\stockage\\VIEUX"));
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(Journal(), std::vector<std::string>{"Sauvegarde de la configuration"});
  for (const char* nom :
       {"enregistreurs_v1.dat", "cameras_v1.dat", "peripheriques_v2.dat", "utilisateurs_v1.dat",
        "feries_v1.dat", "monitorings_v1.dat", "plans_v1.dat", "destinataires_v1.dat",
        "transmetteurs_v1.dat", "alarmes_v1.dat", "caisses_v1.dat", "acces_v1.dat",
        "mesures_v1.dat", "telecommandes_v1.dat"}) {
    EXPECT_TRUE(Existe(std::string("DONNEES/") + nom)) << nom;
  }
  // Committing turns the pending list into the one without '~', so the action is in one of the two
  // files and not in both.
  EXPECT_EQ(Lit("DONNEES/filemanager.txt"), "RemoveDir\tc:\\stockage\\VIEUX\n");
  EXPECT_FALSE(Existe("DONNEES/~filemanager.txt"));
  // No general file yet: the header, then this recorder's cameras in file (label) order.
  EXPECT_EQ(LitGeneral(), kEntete + LigneHall() + LigneQuai());
  EXPECT_FALSE(Existe("DONNEES/temp.csv"));
  EXPECT_EQ(Fichiers(inst_.Path("partage")), std::vector<std::string>{"cameras.csv"});
}

// The camera list carries camera passwords: its work file and a new list are the owner's
// alone; a list that exists keeps its mode but gives others no access.
TEST_F(SauvegardeTest, CameraListAndItsWorkFileAreClosedToOthers) {
  // Static because a lambda without captures cannot reach an ordinary local variable. It outlives
  // the loop's rounds, hence the reset to 0 before each save.
  static mode_t travail;
  // The hook runs just before a file is replaced, the one moment when the work file is complete
  // and still present. It records the mode and returns true to let the replacement go on; false
  // would make it fail.
  AvantRemplacementFichier = [](const std::string&, const std::string& fichier) {
    struct stat st {};
    if (fichier.ends_with("cameras.csv") &&
        stat((Dossiers.RepDonnees + "/temp.csv").c_str(), &st) == 0) {
      travail = st.st_mode & 07777;
    }
    return true;
  };
  const struct {
    int avant;  // -1: no list yet
    mode_t apres;
  } cas[] = {{-1, 0600}, {0644, 0640}, {0660, 0660}};
  const std::string liste = inst_.Path("partage/cameras.csv");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.avant);
    std::filesystem::remove(liste);
    if (c.avant >= 0) {
      Ecrit("partage/cameras.csv", "");
      ASSERT_EQ(chmod(liste.c_str(), static_cast<mode_t>(c.avant)), 0);
    }
    // A work file left by an older run, readable by all.
    Ecrit("DONNEES/temp.csv", "");
    ASSERT_EQ(chmod(inst_.Data("temp.csv").c_str(), 0644), 0);
    travail = 0;
    ASSERT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
    // The leftover work file was 0644, so opening it again is not enough: its mode has to be
    // narrowed before the passwords are moved into place.
    EXPECT_EQ(travail, 0600u);
    struct stat st {};
    ASSERT_EQ(stat(liste.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.apres);
    EXPECT_EQ(LitGeneral(), kEntete + LigneHall() + LigneQuai());
  }
}

// Several recorders share this list, and a save may replace only the rows of its own. The old ENR
// NORD row goes, the ENR SUD rows keep their order, and the current rows are added at the end. The
// line without a separator and the blank one are dropped.
TEST_F(SauvegardeTest, GeneralFileKeepsTheOtherRecordersLines) {
  const std::string longue =
      "ENR SUD;10.0.0.9;6100;02;LONGUE;1;1;0;0;0;" + std::string(380, 'x') + ";40;;80;;;2;";
  ASSERT_GT(longue.size(), 400u);
  Ecrit("partage/cameras.csv",
        kEntete +
            std::string("ENR SUD;10.0.0.9;6100;01;B1;1;1;0;0;0;d:\\b;30;10.1.1.1;80;a;b;1;\r\n") +
            "ENR NORD;10.0.0.1;6100;07;ANCIENNE;0;0;0;0;0;;99;;80;;;9;\r\n" +
            "sans separateur\r\n" + "\r\n" + longue + "\n" +
            "ENR SUD;10.0.0.9;6100;01;B2;1;1;0;0;0;d:\\b2;31;10.1.1.2;80;a;b;2;\r\n");
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
  EXPECT_EQ(
      LitGeneral(),
      kEntete +
          std::string("ENR SUD;10.0.0.9;6100;01;B1;1;1;0;0;0;d:\\b;30;10.1.1.1;80;a;b;1;\r\n") +
          longue + "\r\n" +
          "ENR SUD;10.0.0.9;6100;01;B2;1;1;0;0;0;d:\\b2;31;10.1.1.2;80;a;b;2;\r\n" + LigneHall() +
          LigneQuai());
  EXPECT_EQ(Fichiers(inst_.Path("partage")), std::vector<std::string>{"cameras.csv"});
}

// An empty path means that this installation shares no list. It is not an error, and the save
// still counts as complete.
TEST_F(SauvegardeTest, EmptyGeneralPathTouchesNoFile) {
  plat::text::CopyField(TableEnregistreurs.ParamEnregistreurs[0].FicGeneral, "");
  // The work file could not even be created: it is not attempted.
  std::filesystem::create_directories(inst_.Data("temp.csv"));
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(Fichiers(inst_.Path("partage")).empty());
}

// The new list is built in temp.csv before the old one is touched, so a failure at this step
// leaves "ancien" intact. The result is Echec although the tables themselves could be saved.
TEST_F(SauvegardeTest, WorkFileImpossibleToCreateLeavesTheGeneralFile) {
  Ecrit("partage/cameras.csv", "ancien\r\n");
  std::filesystem::create_directories(inst_.Data("temp.csv"));
  boxes_.Answer(IDOK);
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Echec);
  AttendBoite(0, "Fichier g\xE9n\xE9ral multi-orvale INACCESSIBLE\r\n", "Initialisation");
  EXPECT_EQ(LitGeneral(), "ancien\r\n");
}

TEST_F(SauvegardeTest, FailedReplacementLeavesTheGeneralFileAndNoTemporary) {
  Ecrit("partage/cameras.csv", "ancien\r\n");
  // Refuses only the last step, the replacement of the shared list. The old content must remain,
  // and both the copy beside it and temp.csv must be cleaned up.
  AvantRemplacementFichier = [](const std::string&, const std::string& fichier) {
    return fichier.find("cameras.csv") == std::string::npos;
  };
  boxes_.Answer(IDOK);
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Echec);
  AttendBoite(0, "Fichier g\xE9n\xE9ral multi-orvale INACCESSIBLE\r\n", "Initialisation");
  EXPECT_EQ(LitGeneral(), "ancien\r\n");
  EXPECT_EQ(Fichiers(inst_.Path("partage")), std::vector<std::string>{"cameras.csv"});
  EXPECT_FALSE(Existe("DONNEES/temp.csv"));
}

// The missing folder must not be created: a mistyped path has to be reported, not turned into a
// new list that no other recorder reads.
TEST_F(SauvegardeTest, GeneralPathInAMissingFolderIsReported) {
  plat::text::CopyField(TableEnregistreurs.ParamEnregistreurs[0].FicGeneral,
                        inst_.Dir() + "absent\\cameras.csv");
  boxes_.Answer(IDOK);
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Echec);
  AttendBoite(0, "Fichier g\xE9n\xE9ral multi-orvale INACCESSIBLE\r\n", "Initialisation");
  EXPECT_FALSE(Existe("absent"));
  EXPECT_FALSE(Existe("DONNEES/temp.csv"));
}

TEST_F(SauvegardeTest, FailedStepsAreListedInOrderAndEveryStepRuns) {
  // Two table files, far apart in the saving order, cannot be replaced. The steps between and
  // after them must still run, so the remote-control file is expected to exist below.
  AvantRemplacementFichier = [](const std::string&, const std::string& fichier) {
    return fichier.find("cameras_v1.dat") == std::string::npos &&
           fichier.find("acces_v1.dat") == std::string::npos;
  };
  ASSERT_TRUE(AjouteActionDifferee("RemoveDir\tx"));
  // A folder in the place of the committed list: the commit cannot replace it.
  std::filesystem::create_directories(inst_.Data("filemanager.txt/occupe"));
  boxes_.Answer(IDOK);
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Echec);
  AttendBoite(0,
              "sauvegarde cameras: erreur\r\nsauvegarde acc\xE8s: erreur\r\n"
              "sauvegarde actions diff\xE9r\xE9"
              "es: erreur\r\n",
              "Initialisation");
  EXPECT_TRUE(Existe("DONNEES/telecommandes_v1.dat"));
  EXPECT_TRUE(Existe("DONNEES/~filemanager.txt"));  // kept for the next save
  // The general file was still refreshed, from the camera file as it stands.
  EXPECT_EQ(LitGeneral(), kEntete + LigneQuai() + LigneHall());
}

// A storage folder renamed on the camera page: its rename reaches the recording service only
// with the camera records that name the new folder. While the camera file cannot be written
// the rename stays pending (the service would otherwise move the folder the cameras still
// record into); the next save commits both.
TEST_F(SauvegardeTest, FolderActionsWaitForTheCameraRecordsTheyBelongTo) {
  Ecrit("DONNEES/filemanager.txt", "RemoveDir\tc:\\stockage\\ANCIEN\n");
  ASSERT_TRUE(AjouteActionDifferee("RenameDir\tc:\\stockage\\hall\tc:\\stockage\\entree"));
  // Static for the lambda's sake, and reset on the next line because its value would survive a
  // repeated run of the test. Setting it to true later lets the second save through without
  // changing the hook.
  static bool camerasEcrites;
  camerasEcrites = false;
  AvantRemplacementFichier = [](const std::string&, const std::string& fichier) {
    return fichier.find("cameras_v1.dat") == std::string::npos || camerasEcrites;
  };
  boxes_.Answer(IDOK);
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Echec);
  AttendBoite(0,
              "sauvegarde cameras: erreur\r\n"
              "sauvegarde actions diff\xE9r\xE9"
              "es: erreur\r\n",
              "Initialisation");
  // Both lists are unchanged after the failure: the committed one still holds the old removal, the
  // pending one the rename.
  EXPECT_EQ(Lit("DONNEES/filemanager.txt"), "RemoveDir\tc:\\stockage\\ANCIEN\n");
  EXPECT_EQ(Lit("DONNEES/~filemanager.txt"),
            "RenameDir\tc:\\stockage\\hall\tc:\\stockage\\entree\n");

  camerasEcrites = true;
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
  // A commit replaces the old list and does not add to it, so the line about ANCIEN is gone.
  EXPECT_EQ(Lit("DONNEES/filemanager.txt"),
            "RenameDir\tc:\\stockage\\hall\tc:\\stockage\\entree\n");
  EXPECT_FALSE(Existe("DONNEES/~filemanager.txt"));
}

TEST_F(SauvegardeTest, CameraRowsFollowTheExactFormat) {
  // Zone below 10, every flag set, a storage folder longer than the 200 characters of its
  // column, fields at their full lengths, and a camera on no channel.
  TParamCamera& c = TableCameras.ParamCameras[0];  // HALL
  // A zone has two digits in the list, so 3 becomes "03".
  c.Zone = 3;
  c.Compression = 1;
  c.Ptz = 1;
  c.Audio = 1;
  c.DoubleFlux = 1;
  // 3 + 230 = 233 characters, cut to 200 in the row: the "e:\\" and 197 times 's'. The fields that
  // follow must still be in their columns after the cut.
  plat::text::CopyField(c.RepStockage, "e:\\" + std::string(230, 's'));
  plat::text::CopyField(c.AdresseIp, std::string(39, 'a'));
  plat::text::CopyField(c.Login, std::string(20, 'l'));
  plat::text::CopyField(c.MotDePasse, std::string(20, 'm'));
  // Takes HALL off channel 3, the only one that held it. Its row stays in the list with 0 as the
  // channel number.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[2] = 0;
  plat::text::CopyField(TableEnregistreurs.ParamEnregistreurs[0].Libelle,
                        "ENREGISTREUR DU NORD");  // 20
  EXPECT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
  EXPECT_EQ(LitGeneral(),
            kEntete + std::string("ENREGISTREUR DU NORD;10.0.0.1;6100;03;HALL;1;1;1;1;1;e:\\") +
                std::string(197, 's') + ";15;" + std::string(39, 'a') + ";8080;" +
                std::string(20, 'l') + ";" + std::string(20, 'm') + ";0;\r\n" +
                "ENREGISTREUR DU NORD;10.0.0.1;6100;07;QUAI;2;1;1;1;1;c:\\stockage\\QUAI;"
                "12;10.0.0.5;8080;root;secret;1;\r\n");
}

// ---------------------------------------------------------------------------------------
// Load-all on an installation whose files hold references to cameras, recorders, maps,
// devices and recipients that do not exist, then save-all: the repaired tables are what the
// files hold afterwards, byte for byte.

class ReferencesCasseesTest : public StoreTest {
 protected:
  std::string General() const { return inst_.Dir() + "partage\\cameras.csv"; }

  // Channels 1 and 5 hold camera 12 (a duplicate, which no repair touches), channel 3 the
  // unknown camera 15, channel 7 camera 20, entry 51 (beyond the 16 channels) camera 77.
  Bytes Enregistreur() const {
    // Channel n is a 32-bit number at offset 83 + 4 * (n - 1). Channel 5 is therefore at 99,
    // channel 7 at 107 and entry 51 at 283.
    Bytes b = records_test::EnregistreurOctets();
    b.Fill(3109, 201, '\0').Text(3109, General());
    b.U32(83 + 4 * 4, 12).U32(83 + 4 * 6, 20).U32(83 + 4 * 50, 77);
    return b;
  }
  static constexpr std::size_t kEcrans = 31;
  static constexpr std::size_t kEcran = 1059;
  static void Cellule(Bytes& b, int ecran, int k, std::uint32_t enr, std::uint32_t cam,
                      std::uint32_t plan) {
    // Screens start at byte 31 and take 1059 bytes each; cells start 35 bytes into a screen and
    // take 32. Cell 15 of screen 99 is at 31 + 99 * 1059 + 35 + 15 * 32 = 105387. The last 20
    // bytes of the cell get a filler that the repair must leave alone.
    const std::size_t o = kEcrans + ecran * kEcran + 35 + k * 32;
    b.U32(o, enr).U32(o + 4, cam).U32(o + 8, plan).Fill(o + 12, 20, '\x2B');
  }
  static Bytes Monitoring() {
    Bytes b(110931);
    // The filler bytes, here and at the end of the record, stand in areas that no test gives a
    // meaning to. As the files are compared whole, they show that a load and a save carry such
    // bytes through unchanged.
    b.Fill(0, 4, '\x5A').U32(4, 1).I32(8, 2).I32(13, 10).I32(19, 6000).I32(23, 6001).I32(27, 8001);
    b.Text(kEcrans, "ENTREE").I32(kEcrans + 31, 4).U32(kEcrans + 547, 1);
    b.Text(kEcrans + kEcran, "QUAIS").I32(kEcrans + kEcran + 31, 1).U32(kEcrans + kEcran + 547, 2);
    b.Fill(110931 - 5000, 5000, '\x3C');
    Cellule(b, 0, 0, 1, 12, 0);
    Cellule(b, 0, 1, 1, 15, 0);  // unknown camera
    Cellule(b, 0, 2, 9, 12, 0);  // unknown recorder
    Cellule(b, 0, 3, 0, 0, 8);   // unknown map
    Cellule(b, 0, 4, 0, 0, 5);
    Cellule(b, 1, 0, 1, 20, 0);
    Cellule(b, 99, 15, 1, 33, 0);  // a screen beyond the count is checked too
    return b;
  }
  static void Icone(Bytes& b, int k, std::int32_t x, std::uint32_t cam, std::uint32_t enr,
                    const char* image) {
    // An icon takes 36 bytes from offset 295: X, Y, camera and recorder with 4 bytes each, then 20
    // for the image name. Y is X + 1, so a swap of the two would show.
    const std::size_t o = 295 + k * 36;
    b.I32(o, x).I32(o + 4, x + 1).U32(o + 8, cam).U32(o + 12, enr).Text(o + 16, image);
  }
  // Builds the map as it is stored before the repair, or as the save must write it after. Icons 1
  // and 3 are lost, icon 2 moves to place 1, the count goes from 4 to 2, and the freed places must
  // be zero down to the image names.
  static Bytes Plan(bool repare) {
    Bytes b(5871);
    b.U32(0, 5).Text(4, "PLAN 1").Text(35, "plan.jpg").Fill(4765, 1106, '\x4D');
    b.I32(291, repare ? 2 : 4);
    Icone(b, 0, 10, 12, 1, "a.bmp");
    if (repare) {
      Icone(b, 1, 50, 20, 1, "c.bmp");  // packed into the freed place
    } else {
      Icone(b, 1, 30, 15, 1, "b.bmp");  // unknown camera
      Icone(b, 2, 50, 20, 1, "c.bmp");
      Icone(b, 3, 70, 20, 9, "d.bmp");  // unknown recorder
    }
    return b;
  }
  static Bytes Alarme(bool repare) {
    Bytes b(7331);
    b.Fill(0, 4, '\x5A').U32(4, 1).Text(8, "INTRUSION").U8(711, 1).U8(717, 1);
    b.Fill(2060, 5271, '\x61');
    if (repare) {
      // Cameras 12 and 20 close up to the front and the count is 2. The inputs, the recipients and
      // their counts stay at zero, which is what the repair has to leave where device 3 and
      // recipient 6 were.
      b.U32(719, 12).U32(719 + 4, 20).I32(2011, 2);
    } else {
      const std::uint32_t cameras[] = {15, 12, 77, 20};  // 15 and 77 do not exist
      for (int k = 0; k < 4; ++k) b.U32(719 + 4 * k, cameras[k]);
      b.I32(2011, 4);
      b.U32(1120, 3).I32(1124, 1).I32(2015, 1);  // device 3 does not exist
      b.U32(1931, 6).I32(2019, 1);               // recipient 6 does not exist
    }
    return b;
  }
  static std::string LigneAutre() {
    return "ENR SUD;10.0.0.9;6100;01;B1;1;1;0;0;0;d:\\b;30;10.1.1.1;80;a;b;1;\r\n";
  }

  void Installe() {
    std::filesystem::create_directories(inst_.Path("partage"));
    Ecrit("DONNEES/enregistreurs_v1.dat", Enregistreur().str());
    Ecrit("DONNEES/cameras_v1.dat", records_test::CameraOctets(12, "QUAI").str() +
                                        records_test::CameraOctets(20, "HALL").str());
    Ecrit("DONNEES/monitorings_v1.dat", Monitoring().str());
    Ecrit("DONNEES/plans_v1.dat", Plan(false).str());
    Ecrit("DONNEES/alarmes_v1.dat", Alarme(false).str());
    // A removal is dropped when its folder is a camera's own or contains one, whatever the case of
    // the path or of the command word. A folder whose name merely starts the same must stay in the
    // list, or it would never be removed.
    Ecrit("DONNEES/filemanager.txt",
          "RemoveDir\tC:\\STOCKAGE\\QUAI\n"            // camera QUAI's folder, other case
          "removedir\tc:\\stockage\n"                  // holds every camera's folder
          "RemoveDir\tc:\\stockage\\QUAI 2\n"          // only begins like QUAI's
          "RenameDir\tc:\\stockage\\HALL\tc:\\h2\n");  // never dropped
    Ecrit("partage/cameras.csv",
          kEntete + LigneAutre() + "ENR NORD;10.0.0.1;6100;07;ANCIENNE;0;0;0;0;0;;99;;80;;;9;\r\n");
  }
};

TEST_F(ReferencesCasseesTest, LoadRepairsReportsAndTheSaveWritesTheRepairedTables) {
  Installe();
  boxes_.Answer(IDOK);
  ASSERT_TRUE(InitialiseParametres());

  ASSERT_EQ(boxes_.Shown().size(), 1u);
  AttendBoite(0, kIntegrite, kTitreIntegrite);
  // The counts can be traced to the files: channel 3 and entry 51 for the recorder; cameras 15 and
  // 77, device 3 and recipient 6 for the alarm; cells 1, 2 and 3 of screen 0 and cell 15 of screen
  // 99; two map icons.
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           kIntegrite,
                           "Enregistreurs: 2 correction(s)",
                           "Alarmes: 4 correction(s)",
                           "Monitorings: 4 correction(s)",
                           "Plans: 2 correction(s)",
                       }));
  EXPECT_TRUE(ConfigModifiee);
  // The duplicate stays; the first channel counts.
  std::uint32_t enr = 0;
  std::int32_t voie = 0;
  // Camera 12 is on channels 1 and 5. The search returns the first, and the repair leaves the
  // second, since it names a camera that exists.
  RechercheVoieCamera(12, enr, voie);
  EXPECT_EQ(voie, 1);
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[4]), 12u);
  EXPECT_EQ(Lit("DONNEES/~filemanager.txt"),
            "RemoveDir\tc:\\stockage\\QUAI 2\nRenameDir\tc:\\stockage\\HALL\tc:\\h2\n");

  // The save refuses to write anything without a connected administrator, and the load does not
  // set this.
  Dossiers.AdministrateurConnecte = true;
  journal_.Clear();
  ASSERT_EQ(SauveTousParametres(), TResultatSauvegarde::Sauvegardee);
  // Still the box of the load: the save added none.
  EXPECT_EQ(boxes_.Shown().size(), 1u);

  Bytes enregistreur = Enregistreur();
  // The expected recorder file is the original with two numbers changed, channel 3 and entry 51. A
  // difference in any other byte fails the comparison.
  enregistreur.U32(83 + 4 * 2, 0).U32(83 + 4 * 50, 0);
  EXPECT_TRUE(Lit("DONNEES/enregistreurs_v1.dat") == enregistreur.str());
  // Sorted by label at the load.
  EXPECT_TRUE(Lit("DONNEES/cameras_v1.dat") == records_test::CameraOctets(20, "HALL").str() +
                                                   records_test::CameraOctets(12, "QUAI").str());
  Bytes monitoring = Monitoring();
  // The three references become 0 while Cellule writes the 20 filler bytes again, so a repair that
  // cleared the whole cell would not match.
  Cellule(monitoring, 0, 1, 0, 0, 0);
  Cellule(monitoring, 0, 2, 0, 0, 0);
  Cellule(monitoring, 0, 3, 0, 0, 0);
  Cellule(monitoring, 99, 15, 0, 0, 0);
  EXPECT_TRUE(Lit("DONNEES/monitorings_v1.dat") == monitoring.str());
  EXPECT_TRUE(Lit("DONNEES/plans_v1.dat") == Plan(true).str());
  EXPECT_TRUE(Lit("DONNEES/alarmes_v1.dat") == Alarme(true).str());

  EXPECT_EQ(Lit("DONNEES/filemanager.txt"),
            "RemoveDir\tc:\\stockage\\QUAI 2\nRenameDir\tc:\\stockage\\HALL\tc:\\h2\n");
  EXPECT_FALSE(Existe("DONNEES/~filemanager.txt"));
  // The other recorder's row kept; this recorder's rows rewritten from the saved cameras.
  EXPECT_EQ(Lit("partage/cameras.csv"),
            kEntete + LigneAutre() +
                "ENR NORD;10.0.0.1;6100;07;HALL;2;1;0;0;0;c:\\stockage\\HALL;20;10.0.0.5;8080;"
                "root;secret;7;\r\n"
                "ENR NORD;10.0.0.1;6100;07;QUAI;2;1;0;0;0;c:\\stockage\\QUAI;12;10.0.0.5;8080;"
                "root;secret;1;\r\n");
}

}  // namespace
}  // namespace store_test
