/*
 * Builds small installations on disk, loads them through LitSites, LitZones and ChargeModeleSites,
 * then checks the global ModeleSites and the Qt tree filled beside it. Three modes are covered:
 * one installation, a list of sites, and a table of zones. Data files and connection rights go in
 * before the load that reads them, and a test may load again to see what the previous pass leaves
 * behind. ChargeModeleSites takes 1 for live and 0 for playback, which changes the right it asks
 * for and whether inactive cameras enter.
 */
#include "viewer/core/site_construction.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "suite/records/device.h"
#include "suite/records/monitoring.h"
#include "suite/records/till.h"
#include "tests/viewer/core/sites_fixture.h"

namespace sites_test {
namespace {

// Evaluated at compile time, so a change to the device record that alters its size stops the build
// here instead of showing up as misread fields in the map tests.
static_assert(sizeof(TParamPeripherique) == kTaillePeripherique);

// The literal is cut after each \xE9 because a hex escape swallows every hex digit that follows:
// both "d" and the "f" of "finis" would be taken into the character code.
const std::string kEcrans =
    "Ecrans pr\xE9"
    "d\xE9"
    "finis";
// No cut is needed here, since "r" is not a hex digit and ends the escape by itself.
const std::string kCameras = "Cam\xE9ras";

// Converts the column 0 text back to single-byte text, so that tree labels can be compared
// directly with literals such as kCameras.
std::string Texte(const QTreeWidgetItem* n) {
  return plat::text::FromQString(n->text(0));
}
// The icon number is stored as plain data under kRoleImageArbre. An item without that data gives
// 0, because toInt on an empty QVariant returns 0.
int Image(const QTreeWidgetItem* n) {
  return n->data(0, kRoleImageArbre).toInt();
}
// Goes one level down only and keeps the tree order, so the comparisons check the order of the
// entries as well as their presence.
std::vector<std::string> Enfants(const QTreeWidgetItem* n) {
  std::vector<std::string> v;
  for (int i = 0; i < n->childCount(); ++i) v.push_back(Texte(n->child(i)));
  return v;
}
std::vector<std::string> Racines(const QTreeWidget& t) {
  std::vector<std::string> v;
  for (int i = 0; i < t.topLevelItemCount(); ++i) v.push_back(Texte(t.topLevelItem(i)));
  return v;
}
// Stops at NbCamerasSites, so an entry left in the table beyond the count never reaches the
// comparison.
std::vector<std::string> NomsCameras() {
  std::vector<std::string> v;
  for (int i = 0; i < ModeleSites.NbCamerasSites; ++i) v.push_back(ModeleSites.CamerasSites[i].Nom);
  return v;
}

using Noms = std::vector<std::string>;

// One recorder with cameras 5, 7 and 9 on its channels; camera 8 is on none, 9 is inactive.
class UnEnregistreur : public SitesTest {
 protected:
  // The four cameras differ in the reasons for being kept or dropped: 5 and 7 are active and on a
  // channel, 8 is active but on no channel, 9 is on a channel but inactive. They also split the
  // capabilities: 5 has pan-tilt-zoom, ordinary audio and login data, while 7 has local audio and
  // on-the-fly encoding.
  void SetUp() override {
    SitesTest::SetUp();
    Donnees("enregistreurs_v1.dat", OctetsEnregistreur(1, "enregistreur.local", {5, 7, 9}, 6100));
    Camera entree{.id = 5, .libelle = "Entree", .codec = 2, .adresse = "192.168.0.5"};
    entree.login = "root";
    entree.motDePasse = "secret";
    entree.entree = 2;
    entree.ptz = entree.audio = true;
    entree.porte = {10, 20, 30, 40};
    entree.stockage = "E:\\ENTREE";
    entree.presets = {{0, "Porte"}};
    Camera parking{.id = 7, .libelle = "Parking", .codec = 1};
    parking.encodageVolee = parking.audioLocal = parking.doubleFlux = true;
    Camera horsVoie{.id = 8, .libelle = "Hors voie", .codec = 0};
    Camera inactive{.id = 9, .libelle = "Inactive", .active = false};
    Cameras({entree, parking, horsVoie, inactive});
  }
  // The view holds the address of this tree, so the tree is declared first and is therefore
  // destroyed after the view.
  QTreeWidget tree_;
  TVueModeleSites vue_{&tree_};
};

TEST_F(UnEnregistreur, LiveModelHoldsTheAllowedActiveCamerasOnChannels) {
  // Each entry is a camera id followed by the live, playback, pan-tilt-zoom and sound rights.
  // Cameras 8 and 9 get the live right on purpose, so their absence below can come only from the
  // missing channel and the inactive flag.
  Connecte({{5, true, false, true, false},
            {7, true, true, true, true},
            {8, true, true, true, true},
            {9, true, true, false, false}});
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);

  ASSERT_EQ(NomsCameras(), (Noms{"Entree", "Parking"}));
  const TCameraSite& e = ModeleSites.CamerasSites[0];
  // The recorder file says "enregistreur.local"; the resolver passed to the load turns it into
  // this address, which both the model and its cameras carry.
  EXPECT_STREQ(e.Hote, "10.1.2.3");
  EXPECT_STREQ(ModeleSites.AdresseEnregistreur, "10.1.2.3");
  EXPECT_EQ(e.Port, 6100);
  EXPECT_STREQ(e.Site, "");
  EXPECT_EQ(e.VoieEnregistreur, 1);
  EXPECT_EQ(e.IdCamera, 5);
  EXPECT_EQ(e.CodecDirect, 2);
  // The recorded codec equals the camera's own codec unless the camera is encoded on the fly: here
  // 2 stays 2, whereas Parking below goes from 1 to 0.
  EXPECT_EQ(e.CodecEnregistre, 2);
  EXPECT_EQ(e.PtzAutorise, 1);
  EXPECT_EQ(e.SonDisponible, 0);  // the user lacks the sound right
  EXPECT_EQ(e.Portes[0], 10);
  EXPECT_EQ(e.Portes[3], 40);
  EXPECT_STREQ(e.RacineEnregistrement, "E:\\ENTREE");
  EXPECT_EQ(e.Direct, 0);
  EXPECT_STREQ(e.Login, "");  // direct cameras only

  const TCameraSite& p = ModeleSites.CamerasSites[1];
  EXPECT_EQ(p.VoieEnregistreur, 2);
  EXPECT_EQ(p.CodecDirect, 1);
  EXPECT_EQ(p.CodecEnregistre, 0);  // motion JPEG encoded on the fly
  EXPECT_EQ(p.EncodageALaVolee, 1);
  EXPECT_EQ(p.DoubleFlux, 1);
  // A capability needs both the user's right and the camera's own flag. Entree fails on the right
  // for sound, Parking fails on the flag for pan-tilt-zoom.
  EXPECT_EQ(p.PtzAutorise, 0);    // right held, but no pan-tilt-zoom on the camera
  EXPECT_EQ(p.SonDisponible, 1);  // local audio
  EXPECT_EQ(ModeleSites.NbEcrans, 0);
  EXPECT_EQ(ModeleSites.NbTuiles, 0);

  ASSERT_EQ(Racines(tree_), (Noms{kEcrans, kCameras, "Plans"}));
  EXPECT_EQ(Image(tree_.topLevelItem(0)), 14);
  EXPECT_EQ(Image(tree_.topLevelItem(1)), 17);
  EXPECT_EQ(Image(tree_.topLevelItem(2)), 15);
  const QTreeWidgetItem* cams = tree_.topLevelItem(1);
  EXPECT_EQ(Enfants(cams), (Noms{"Entree", "Parking"}));
  EXPECT_EQ(Image(cams->child(0)), 18);  // H.264
  EXPECT_EQ(Image(cams->child(1)), 16);  // motion JPEG
  EXPECT_TRUE(cams->isExpanded());
  // The view keeps pointers to the two branches it has just created; they point at items owned by
  // the tree.
  EXPECT_EQ(vue_.NoeudCameras, cams);
  EXPECT_EQ(vue_.NoeudPlans, tree_.topLevelItem(2));
}

TEST_F(UnEnregistreur, PlaybackTakesInactiveCamerasWithThePlaybackRight) {
  // Entree has the live right only and drops out. Hors voie has the playback right but still needs
  // a channel, so it stays out too.
  Connecte({{5, true, false}, {7, true, true}, {8, true, true}, {9, false, true}});
  ChargeModeleSites(ModeleSites, vue_, 0, ResolveurTest);
  EXPECT_EQ(NomsCameras(), (Noms{"Parking", "Inactive"}));
  // The number is the camera's place in the camera file, counted from one, not its place in the
  // recorder's list {5, 7, 9}: Inactive is third in that list but fourth in the file.
  EXPECT_EQ(ModeleSites.CamerasSites[1].VoieEnregistreur, 4);
  EXPECT_EQ(Racines(tree_), (Noms{kCameras, "Plans"}));
}

TEST_F(UnEnregistreur, AnAnonymousConnectionSeesEveryCameraWithItsOwnFlags) {
  // No rights list is given, so the capabilities come from the camera alone: Entree has sound here
  // although the connected user of the live test did not. The active flag still counts in live
  // mode, which keeps camera 9 out.
  ModeleSites.ConnexionAnonyme = 1;
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  ASSERT_EQ(NomsCameras(), (Noms{"Entree", "Parking"}));
  EXPECT_EQ(ModeleSites.CamerasSites[0].PtzAutorise, 1);
  EXPECT_EQ(ModeleSites.CamerasSites[0].SonDisponible, 1);
}

TEST_F(UnEnregistreur, NobodyWithoutRightsSeesNothingAndARebuildForgetsThePreviousModel) {
  ModeleSites.ConnexionAnonyme = 1;
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  ASSERT_EQ(ModeleSites.NbCamerasSites, 2);
  // The empty rights list replaces the anonymous connection. The second load must bring the count
  // from 2 back to 0, so nothing from the first pass may survive.
  Connecte({});
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 0);
  EXPECT_EQ(tree_.topLevelItem(1)->childCount(), 0);
  // Three roots and not six: the tree is emptied before it is filled again.
  EXPECT_EQ(tree_.topLevelItemCount(), 3);
}

TEST_F(UnEnregistreur, AnUnresolvedRecorderAddressIsKeptAsWritten) {
  // Replaces the recorder file written by SetUp with one whose host name the test resolver does
  // not know and whose channel list holds camera 5 alone.
  Donnees("enregistreurs_v1.dat", OctetsEnregistreur(1, "inconnu.invalid", {5}, 6000));
  ModeleSites.ConnexionAnonyme = 1;
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  ASSERT_EQ(ModeleSites.NbCamerasSites, 1);
  EXPECT_STREQ(ModeleSites.CamerasSites[0].Hote, "inconnu.invalid");
}

TEST_F(UnEnregistreur, MissingFilesGiveEmptyBranchesWithoutMessages) {
  // The camera file stays in place, but without a recorder no camera has a channel, so the camera
  // list is empty as well.
  std::filesystem::remove(inst_.Data("enregistreurs_v1.dat"));
  ModeleSites.ConnexionAnonyme = 1;
  Donnees("monitorings_v1.dat", OctetsMonitoring(1, {{"Hall", 5, {{1, 5, 0}}}}));
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 0);
  EXPECT_EQ(ModeleSites.NbEcrans, 0);  // no recorder file: no screen
  ASSERT_EQ(Racines(tree_), (Noms{kEcrans, kCameras, "Plans"}));
  EXPECT_EQ(tree_.topLevelItem(0)->childCount(), 0);
}

TEST_F(UnEnregistreur, PredefinedScreensFillTheirCells) {
  Connecte({{5, true}, {7, true}, {8, true}, {9, true}});
  // Map 3 exists so that the cell {1, 9, 3} below has something to fall back to when its camera is
  // refused.
  Donnees("plans_v1.dat", OctetsPlan({.id = 3, .libelle = "Sous-sol", .image = "ss.jpg"}));
  // The first record has no id and is passed over.
  Donnees("monitorings_v1.dat",
          Concat({OctetsMonitoring(0, {{"Ignore", 5, {{1, 5, 0}}}}),
                  OctetsMonitoring(
                      4, {{"Hall", 5, {{1, 5, 0}, {1, 7, 0}}},
                          {"Mix", 2, {{0, 5, 0}, {1, 8, 0}, {1, 9, 3}, {99, 7, 0}, {1, 5, 0}}},
                          {"Grand", 14, {}}})}));
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);

  // Four screens are written but "Ignore" belongs to the record without an id. "Grand" counts
  // although it has no cell, so an empty screen is kept.
  ASSERT_EQ(ModeleSites.NbEcrans, 3);
  EXPECT_EQ(ModeleSites.DebutEcransSite[0], 0);
  const TEcran& hall = ModeleSites.Ecrans[0];
  EXPECT_STREQ(hall.Nom, "Hall");
  EXPECT_EQ(hall.CodeMosaique, 5);
  EXPECT_STREQ(hall.Cameras[0].Nom, "Entree");
  EXPECT_STREQ(hall.Cameras[0].Hote, "10.1.2.3");
  EXPECT_EQ(hall.Cameras[0].Port, 6100);
  EXPECT_EQ(hall.Cameras[0].VoieEnregistreur, 1);
  EXPECT_EQ(hall.Cameras[0].IdCamera, 5);
  EXPECT_STREQ(hall.Cameras[1].Nom, "");  // layout 5 shows one tile

  // A cell names a recorder, a camera and a map. Recorder 0 means a direct connection: the host
  // becomes the camera's own address and the login, password and input are filled in, which a
  // camera reached through a recorder does not get.
  const TEcran& mix = ModeleSites.Ecrans[1];
  const TCameraSite& direct = mix.Cameras[0];
  EXPECT_EQ(direct.Direct, 1);
  EXPECT_STREQ(direct.Hote, "192.168.0.5");
  EXPECT_STREQ(direct.Login, "root");
  EXPECT_STREQ(direct.MotDePasse, "secret");
  EXPECT_EQ(direct.Entree, 2);
  EXPECT_EQ(direct.IdCamera, 5);
  EXPECT_EQ(direct.CodecDirect, 2);
  // On no channel of the recorder: named, number 0, camera id -1.
  EXPECT_STREQ(mix.Cameras[1].Nom, "Hors voie");
  // A screen cell keeps such a camera with its name and the recorder's port, whereas the camera
  // list and the maps leave it out.
  EXPECT_EQ(mix.Cameras[1].VoieEnregistreur, 0);
  EXPECT_EQ(mix.Cameras[1].IdCamera, -1);
  EXPECT_EQ(mix.Cameras[1].Port, 6100);
  // Inactive camera: the cell falls back to its map.
  EXPECT_EQ(mix.Cameras[2].Plan, 1);
  EXPECT_STREQ(mix.Cameras[2].Nom, "Sous-sol");
  EXPECT_EQ(std::string(mix.Cameras[2].ImagePlan), Dossiers.RepPlans + "/ss.jpg");
  // Unknown recorder: the camera without host or port.
  EXPECT_STREQ(mix.Cameras[3].Nom, "Parking");
  EXPECT_STREQ(mix.Cameras[3].Hote, "");
  EXPECT_EQ(mix.Cameras[3].Port, 0);
  EXPECT_EQ(mix.Cameras[3].IdCamera, 7);
  EXPECT_STREQ(mix.Cameras[4].Nom, "");  // layout 2 shows four tiles

  const QTreeWidgetItem* ecrans = tree_.topLevelItem(0);
  ASSERT_EQ(Enfants(ecrans), (Noms{"Hall", "Mix", "Grand"}));
  // The icon depends on the layout, but not by a fixed step: layout 5 gives 6 and layout 2 gives
  // 3, while layout 14 gives 20.
  EXPECT_EQ(Image(ecrans->child(0)), 6);
  EXPECT_EQ(Image(ecrans->child(1)), 3);
  EXPECT_EQ(Image(ecrans->child(2)), 20);

  // Playback mode builds no screen.
  ChargeModeleSites(ModeleSites, vue_, 0, ResolveurTest);
  EXPECT_EQ(ModeleSites.NbEcrans, 0);
  EXPECT_EQ(Racines(tree_), (Noms{kCameras, "Plans"}));
}

TEST_F(UnEnregistreur, ScreenCellsNeedTheLiveRight) {
  Connecte({{5, false, true}});
  Donnees("monitorings_v1.dat", OctetsMonitoring(1, {{"Hall", 5, {{1, 5, 0}}}}));
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  // The screen itself stays in the list; only the cell whose camera lacks the live right is left
  // blank.
  ASSERT_EQ(ModeleSites.NbEcrans, 1);
  EXPECT_STREQ(ModeleSites.Ecrans[0].Cameras[0].Nom, "");
}

TEST_F(UnEnregistreur, MapsKeepAllowedIconsDevicesAndButtons) {
  Connecte({{5, true}, {7, true}, {8, true}});
  // Device 2 comes first in the file, so a lookup by position instead of by id would give the
  // icons of device 3 the wrong label and address.
  Donnees("peripheriques_v2.dat", Concat({OctetsPeripherique(2, "Autre", 0, "10.0.0.2"),
                                          OctetsPeripherique(3, "Relais hall", 4, "10.0.0.3", 7)}));
  Plan rez{.id = 1, .libelle = "Rez", .image = "rez.png"};
  rez.cameras = {{.x = 10, .y = 20, .id = 5, .image = "cam.bmp"}, {.x = 1, .y = 1, .id = 8}};
  rez.commandes = {{.x = 30, .y = 40, .id = 3, .numero = 2, .stable = true, .duree = 5},
                   {.id = 44}};
  rez.etats = {{.x = 50, .y = 60, .id = 3, .numero = 4}};
  // Kind 1 leads to the map whose id is the target, kind 2 to a preset of the target camera, and
  // kind 7 is a value that yields no caption.
  rez.boutons = {{.x = 70, .y = 80, .cible = 9, .genre = 1, .image = "fleche.bmp"},
                 {.cible = 5, .genre = 2, .preset = 3},
                 {.cible = 5, .genre = 2, .preset = 1},
                 {.cible = 5, .genre = 2, .preset = 0},
                 {.cible = 5, .genre = 2, .preset = 17},
                 {.cible = 5, .genre = 7}};
  Plan deserte{.id = 2, .libelle = "Deserte"};
  // Camera 42 does not exist, so this map ends up with no icon and no button and is dropped; that
  // is why two maps remain out of three.
  deserte.cameras = {{.id = 42}};
  Plan nav{.id = 9, .libelle = "Etage", .image = "etage.png"};
  nav.boutons = {{.cible = 1, .genre = 1}};
  Donnees("plans_v1.dat", Concat({OctetsPlan(rez), OctetsPlan(deserte), OctetsPlan(nav)}));
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);

  ASSERT_EQ(ModeleSites.NbPlansVisu, 2);
  const TPlanVisu& p = ModeleSites.Plans[0];
  EXPECT_STREQ(p.Nom, "Rez");
  EXPECT_EQ(p.Id, 1u);
  EXPECT_EQ(std::string(p.Image), Dossiers.RepPlans + "/rez.png");
  ASSERT_EQ(p.NbCameras, 1);  // camera 8 is on no channel: dropped
  EXPECT_STREQ(p.Cameras[0].Nom, "Entree");
  EXPECT_STREQ(p.Cameras[0].ImageBouton, "cam.bmp");
  EXPECT_STREQ(p.Cameras[0].Hote, "10.1.2.3");
  EXPECT_EQ(p.Cameras[0].Port, 6100);
  EXPECT_EQ(p.Cameras[0].VoieEnregistreur, 1);
  EXPECT_EQ(p.CamerasX[0], 10);
  EXPECT_EQ(p.CamerasY[0], 20);
  ASSERT_EQ(p.NbCommandes, 1);  // device 44 does not exist
  EXPECT_STREQ(p.Commandes[0].Libelle, "Relais hall");
  EXPECT_STREQ(p.Commandes[0].Adresse, "10.0.0.3");
  EXPECT_EQ(p.Commandes[0].Modele, 4);
  EXPECT_EQ(p.Commandes[0].IdCamera, 7u);
  EXPECT_EQ(p.Commandes[0].Sortie, 2);
  EXPECT_EQ(p.Commandes[0].Stable, 1);
  EXPECT_EQ(p.Commandes[0].Duree, 5);
  EXPECT_EQ(p.CommandesX[0], 30);
  ASSERT_EQ(p.NbEtats, 1);
  EXPECT_EQ(p.Etats[0].IdPeripherique, 3u);
  EXPECT_EQ(p.Etats[0].Entree, 4);
  EXPECT_EQ(p.EtatsY[0], 60);
  ASSERT_EQ(p.NbLiens, 6);
  // The target, map 9, is the last record of the file, so captions cannot be taken from just the
  // maps already read when this button is met.
  EXPECT_STREQ(p.Liens[0].Libelle, "Etage");
  EXPECT_STREQ(p.Liens[0].Image, "fleche.bmp");
  EXPECT_EQ(p.LiensX[0], 70);
  // Buttons count presets from one and the camera file from zero: button preset 1 finds the stored
  // preset 0, "Porte". Presets 3, 0 and 17 have no stored name and show their own number instead.
  EXPECT_STREQ(p.Liens[1].Libelle, "Entree (Preset 3)");
  EXPECT_STREQ(p.Liens[2].Libelle, "Entree (Porte)");
  EXPECT_STREQ(p.Liens[3].Libelle, "Entree (Preset 0)");
  EXPECT_STREQ(p.Liens[4].Libelle, "Entree (Preset 17)");
  EXPECT_STREQ(p.Liens[5].Libelle, "");
  EXPECT_STREQ(ModeleSites.Plans[1].Nom, "Etage");  // buttons only: kept
  EXPECT_EQ(Enfants(tree_.topLevelItem(2)), (Noms{"Rez", "Etage"}));
  EXPECT_EQ(Image(tree_.topLevelItem(2)->child(0)), 15);
}

TEST_F(UnEnregistreur, WithoutDeviceFileMapsGetNoDeviceIconsNorButtons) {
  // Without the device file neither device icons nor buttons are loaded. Etage has nothing else
  // and disappears; Rez survives thanks to camera 7, but loses its button.
  ModeleSites.ConnexionAnonyme = 1;
  Plan nav{.id = 9, .libelle = "Etage"};
  nav.boutons = {{.cible = 1, .genre = 1}};
  nav.commandes = {{.id = 3}};
  Plan rez{.id = 1, .libelle = "Rez"};
  rez.cameras = {{.id = 7}};
  rez.boutons = {{.cible = 9, .genre = 1}};
  Donnees("plans_v1.dat", Concat({OctetsPlan(nav), OctetsPlan(rez)}));
  ChargeModeleSites(ModeleSites, vue_, 1, ResolveurTest);
  ASSERT_EQ(ModeleSites.NbPlansVisu, 1);
  EXPECT_STREQ(ModeleSites.Plans[0].Nom, "Rez");
  EXPECT_EQ(ModeleSites.Plans[0].NbLiens, 0);
}

TEST_F(SitesTest, TablesStopAtTheirLimits) {
  ModeleSites.ConnexionAnonyme = 1;
  Donnees("enregistreurs_v1.dat", OctetsEnregistreur(1, "127.0.0.1", {1}, 6000));
  std::string cameras;
  // The same record is repeated 2100 times with one id that is on a channel, so each copy passes
  // the filters and only the table limit of 2000 can stop the load. Duplicates are not merged.
  const std::string une = OctetsCamera({.id = 1, .libelle = "Meme"});
  for (int i = 0; i < 2100; ++i) cameras += une;
  Donnees("cameras_v1.dat", cameras);
  std::string plans;
  for (int i = 0; i < 20; ++i) {
    Plan p{.id = static_cast<std::uint32_t>(i + 1), .libelle = "P" + std::to_string(i)};
    p.cameras = {{.id = 1}};
    plans += OctetsPlan(p);
  }
  Donnees("plans_v1.dat", plans);
  // The last argument given with these 100 screens is 150, and the load must still end with 100.
  std::vector<Ecran> ecrans(100, Ecran{"E", 5, {{1, 1, 0}}});
  Donnees("monitorings_v1.dat", OctetsMonitoring(1, ecrans, 150));
  QTreeWidget tree;
  TVueModeleSites vue{&tree};
  ChargeModeleSites(ModeleSites, vue, 1, ResolveurTest);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 2000);
  EXPECT_EQ(ModeleSites.CamerasSites[1999].VoieEnregistreur, 2000);
  EXPECT_EQ(tree.topLevelItem(1)->childCount(), 2000);
  EXPECT_EQ(ModeleSites.NbPlansVisu, 16);
  // The first sixteen maps in file order are kept, P0 to P15; the four after them are left out.
  EXPECT_STREQ(ModeleSites.Plans[15].Nom, "P15");
  EXPECT_EQ(ModeleSites.NbEcrans, 100);
}

// ---------------------------------------------------------------------------------------------
// Multi-site client.

class Multisite : public SitesTest {
 protected:
  // The site list holds a count, then a name, an address and a port for each site. The recorder
  // files deliberately carry other addresses and ports, so a test can tell which source a value
  // came from. LitSites comes last because it needs the list on disk, and the loads and path
  // lookups work from the sites it puts in the model.
  void SetUp() override {
    SitesTest::SetUp();
    ModeleSites.ModeMulti = 1;
    Donnees("sites.ini",
            "3\r\nNord\r\n10.0.0.1\r\n6000\r\nSud\r\n10.0.0.2\r\n7000\r\n..\r\n"
            "10.0.0.3\r\n6000\r\n");
    Donnees("Nord/enregistreurs_v1.dat", OctetsEnregistreur(1, "192.168.9.9", {1, 2}, 6101));
    Cameras({{.id = 1, .libelle = "N1"}, {.id = 2, .libelle = "N2"}}, "Nord/");
    Donnees("Sud/enregistreurs_v1.dat", OctetsEnregistreur(1, "192.168.9.8", {1}, 6202));
    Cameras({{.id = 1, .libelle = "S1"}}, "Sud/");
    Donnees("Sud/caisses_v1.dat", OctetsCaisse(1, "Caisse 3", 3, 0, {1}, true));
    Plan p{.id = 1, .libelle = "PlanSud", .image = "sud.png"};
    p.cameras = {{.id = 1}};
    Donnees("Sud/plans_v1.dat", OctetsPlan(p));
    Donnees("Nord/monitorings_v1.dat", OctetsMonitoring(1, {{"Hall", 5, {{1, 1, 0}}}}));
    // Site ".." would be the installation folder itself.
    inst_.WriteFile("enregistreurs_v1.dat", OctetsEnregistreur(1, "1.1.1.1", {1}, 6000));
    inst_.WriteFile("cameras_v1.dat", OctetsCamera({.id = 1, .libelle = "Evadee"}));
    LitSites(ModeleSites);
  }
};

TEST_F(Multisite, EachSiteGivesItsCamerasWithTheSiteAddressAndItsRecorderPort) {
  ModeleSites.ConnexionAnonyme = 1;
  QTreeWidget tree;
  TVueModeleSites vue{&tree};
  ChargeModeleSites(ModeleSites, vue, 1, ResolveurTest);

  ASSERT_EQ(NomsCameras(), (Noms{"N1", "N2", "S1"}));
  EXPECT_STREQ(ModeleSites.CamerasSites[0].Hote, "10.0.0.1");
  EXPECT_EQ(ModeleSites.CamerasSites[0].Port, 6101);
  EXPECT_STREQ(ModeleSites.CamerasSites[0].Site, "Nord");
  EXPECT_STREQ(ModeleSites.CamerasSites[2].Hote, "10.0.0.2");
  EXPECT_EQ(ModeleSites.CamerasSites[2].Port, 6202);
  EXPECT_STREQ(ModeleSites.CamerasSites[2].Site, "Sud");
  EXPECT_EQ(ModeleSites.CamerasSites[2].VoieEnregistreur, 1);
  EXPECT_EQ(ModeleSites.DebutCamerasSite[0], 0);
  // Each site stores the index of its first camera in the shared table: Nord fills 0 and 1, so Sud
  // starts at 2.
  EXPECT_EQ(ModeleSites.DebutCamerasSite[1], 2);
  // The site's own register file names its camera.
  EXPECT_EQ(ModeleSites.CamerasSites[0].BlocLEO.Nb, 0);
  ASSERT_EQ(ModeleSites.CamerasSites[2].BlocLEO.Nb, 1);
  EXPECT_EQ(ModeleSites.CamerasSites[2].BlocLEO.Caisses[0].CodeCaisse, 3);
  // Nord does have a screen file, so the zero comes from the mode and not from missing data.
  EXPECT_EQ(ModeleSites.NbEcrans, 0);  // no predefined screen in multi-site mode

  ASSERT_EQ(ModeleSites.NbPlansVisu, 1);
  EXPECT_STREQ(ModeleSites.Plans[0].Site, "Sud");
  EXPECT_EQ(std::string(ModeleSites.Plans[0].Image), Dossiers.RepDonnees + "/Sud/PLANS/sud.png");
  // Nord has no map, so the first map of Sud is also the first of the whole table.
  EXPECT_EQ(ModeleSites.DebutPlansSite[1], 0);

  // The refused site still gets its root, with empty branches below it, so the roots stay in step
  // with the site list.
  ASSERT_EQ(Racines(tree), (Noms{"Nord", "Sud", ".."}));
  const QTreeWidgetItem* nord = tree.topLevelItem(0);
  EXPECT_EQ(Image(nord), 19);
  ASSERT_EQ(Enfants(nord), (Noms{kCameras, "Plans"}));
  EXPECT_EQ(Enfants(nord->child(0)), (Noms{"N1", "N2"}));
  EXPECT_EQ(Enfants(tree.topLevelItem(1)->child(1)), (Noms{"PlanSud"}));
  // A site name that climbs out of the data folder reads nothing.
  EXPECT_EQ(tree.topLevelItem(2)->child(0)->childCount(), 0);
  EXPECT_FALSE(nord->isExpanded());
}

TEST_F(Multisite, ButtonCaptionsLookThroughEverySite) {
  // The button is written straight into the model without a load, so its caption has to be found
  // in the site files. Map 1 exists only in Sud and camera 2 only in Nord, which makes the search
  // go through both.
  ModeleSites.Plans[0].Liens[0] = TBoutonPlan{1, "", 0, 1, ""};
  LibelleBoutonPlan(ModeleSites, 0, 0);
  EXPECT_STREQ(ModeleSites.Plans[0].Liens[0].Libelle, "PlanSud");
  ModeleSites.Plans[0].Liens[1] = TBoutonPlan{2, "", 2, 2, ""};
  LibelleBoutonPlan(ModeleSites, 0, 1);
  EXPECT_STREQ(ModeleSites.Plans[0].Liens[1].Libelle, "N2 (Preset 2)");
  ModeleSites.ModeZones = 1;
  // The caption found just before must be cleared in zone mode, not left as it was.
  LibelleBoutonPlan(ModeleSites, 0, 1);
  EXPECT_STREQ(ModeleSites.Plans[0].Liens[1].Libelle, "");
}

TEST_F(Multisite, SiteFilePathsRefuseUnsafeNames) {
  EXPECT_EQ(CheminFichierSite(ModeleSites, 0, "cameras_v1.dat"),
            Dossiers.RepDonnees + "/Nord/cameras_v1.dat");
  // Site 2 is named "..", and a refused name gives an empty path, the same answer as an index past
  // the last site.
  EXPECT_EQ(CheminFichierSite(ModeleSites, 2, "cameras_v1.dat"), "");
  EXPECT_EQ(CheminFichierSite(ModeleSites, 3, "cameras_v1.dat"), "");  // beyond ModeleSites.NbSites
  for (const char* nom : {"", ".", "..", "a/b", "a\\b", "..\\..", "x\ny"}) {
    EXPECT_FALSE(NomSiteValide(nom)) << nom;
  }
  EXPECT_TRUE(NomSiteValide("Site Nord 2"));
  // The two dots are refused as a whole name, not as a beginning, so this one remains an ordinary
  // folder name.
  EXPECT_TRUE(NomSiteValide("..Nord"));
}

TEST_F(SitesTest, WithoutSiteListTheMultiSiteTreeIsEmpty) {
  ModeleSites.ModeMulti = 1;
  LitSites(ModeleSites);
  EXPECT_EQ(ModeleSites.NbSites, 0);
  QTreeWidget tree;
  TVueModeleSites vue{&tree};
  ChargeModeleSites(ModeleSites, vue, 1, ResolveurTest);
  // Unlike a single installation, which keeps its fixed roots even without data, this mode has one
  // root for each site and so none here.
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 0);
}

TEST_F(SitesTest, SiteListReading) {
  struct Cas {
    const char* contenu;
    int nbSites;
    std::vector<std::string> noms, adresses;
    std::vector<int> ports;
  };
  // A count of 0 or 101 rejects the whole list. A missing or unreadable port becomes 6000, and a
  // name is cut to 20 characters, which here leaves the space after "bien" at its end.
  const std::vector<Cas> cas = {
      {"0\nA\n1.1.1.1\n6001\n", 0, {}, {}, {}},
      {"101\nA\n1.1.1.1\n6001\n", 0, {}, {}, {}},
      {"2\nA\n1.1.1.1\n6001\nB\n2.2.2.2\n", 2, {"A", "B"}, {"1.1.1.1", "2.2.2.2"}, {6001, 6000}},
      {"1\r\nA\r\n1.1.1.1\r\n7000\r\nB\r\n", 1, {"A", ""}, {"1.1.1.1", ""}, {7000, 6000}},
      // The last line keeps all of its characters even without a line end.
      {"1\nAlpha\n1.1.1.1\n7001", 1, {"Alpha"}, {"1.1.1.1"}, {7001}},
      {"1\nUn nom de site bien trop long\n1.1.1.1\nxyz\n",
       1,
       {"Un nom de site bien "},
       {"1.1.1.1"},
       {6000}},
  };
  // The cases share one model and their order matters: the fourth announces one site and expects
  // slot 1 to be blank with port 6000, which also proves that site B of the third case was erased.
  for (const auto& c : cas) {
    Donnees("sites.ini", c.contenu);
    LitSites(ModeleSites);
    EXPECT_EQ(ModeleSites.NbSites, c.nbSites) << c.contenu;
    // Runs over the expected names rather than the site count, so a case can also check slots
    // beyond the sites it announces.
    for (std::size_t s = 0; s < c.noms.size(); ++s) {
      EXPECT_EQ(std::string(ModeleSites.NomsSites[s]), c.noms[s]) << c.contenu;
      EXPECT_EQ(std::string(ModeleSites.AdressesSites[s]), c.adresses[s]) << c.contenu;
      EXPECT_EQ(ModeleSites.PortsSites[s], c.ports[s]) << c.contenu;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Multi-zone client.

std::string LigneZone(const std::string& zone, const std::string& adresse, int droits,
                      const std::string& camera, int codec, int actif, int id) {
  // Gives 17 fields, each ended by a semicolon. The 1;1;0 after the active flag are double stream,
  // pan-tilt-zoom and sound, and 42 is the seventeenth field.
  return zone + ";" + adresse + ";7001;" + std::to_string(droits) + ";" + camera + ";" +
         std::to_string(codec) + ";" + std::to_string(actif) + ";1;1;0;F:\\" + camera + ";" +
         std::to_string(id) + ";a;b;c;d;42;\r\n";
}

class MultiZones : public SitesTest {
 protected:
  void SetUp() override {
    SitesTest::SetUp();
    ModeleSites.ModeZones = 1;
    // The zone table must exist before LitZones, which reads nothing without it. A failed
    // assertion here also keeps the test body from running.
    ASSERT_TRUE(ModeleSites.AlloueZones());
    inst_.WriteFile("zones.ini", "ZONES\r\n10.9.9.9\r\n" +
                                     LigneZone("Alpha", "10.0.0.1", 1, "A1", 2, 1, 11) +
                                     LigneZone("Alpha", "10.0.0.1", 2, "A2", 0, 0, 12) +
                                     LigneZone("Beta", "10.0.0.2", 3, "B1", 1, 1, 21) +
                                     LigneZone("Gamma", "10.0.0.1", 1, "G1", 1, 1, 31) +
                                     "Court;10.0.0.5;7001;1;C;0;1;0;0;0;R;5;a;b;c;d;\r\n" +
                                     LigneZone("Hors", "10.0.0.6", 0, "H0", 0, 1, 1) +
                                     LigneZone("Hors", "10.0.0.6", 51, "H51", 0, 1, 2));
    LitZones(ModeleSites);
    ModeleSites.DroitLiveZones = 1;
    // Rights are numbered from one in the file and from zero in this table: entries 0 and 1 grant
    // the zones with right 1 or 2, so A1, A2 and G1, while B1 asks for right 3 and is refused.
    ModeleSites.AutorisationsZones[0] = 1;
    ModeleSites.AutorisationsZones[1] = 1;
  }
};

TEST_F(MultiZones, ZoneLinesAreReadFieldByField) {
  EXPECT_STREQ(ModeleSites.AdresseServeurDroits, "10.9.9.9");
  ASSERT_EQ(ModeleSites.NbZones, 6);  // the line with 16 fields adds none
  const TZone& z = ModeleSites.Zones[0];
  EXPECT_STREQ(z.NomZone, "Alpha");
  EXPECT_STREQ(z.Adresse, "10.0.0.1");
  EXPECT_EQ(z.Port, 7001);
  EXPECT_EQ(z.IndexDroits, 0);
  EXPECT_STREQ(z.NomCamera, "A1");
  EXPECT_EQ(z.Codec, 2);
  EXPECT_EQ(z.Actif, 1);
  EXPECT_EQ(z.DoubleFlux, 1);
  EXPECT_EQ(z.Ptz, 1);
  EXPECT_EQ(z.Son, 0);
  EXPECT_STREQ(z.RacineEnregistrement, "F:\\A1");
  EXPECT_EQ(z.IdCamera, 11);
  EXPECT_EQ(z.ValeurZone, 42);
  // The file gives 0 and 51 for these two zones; both are out of range and end up on the last
  // index, 49.
  EXPECT_EQ(ModeleSites.Zones[4].IndexDroits, 49);
  EXPECT_EQ(ModeleSites.Zones[5].IndexDroits, 49);
}

TEST_F(MultiZones, GroupsFollowConsecutiveAddressesAndHideEmptyOnes) {
  QTreeWidget tree;
  QLabel label;
  TVueModeleSites vue{&tree, &label};
  ChargeModeleSites(ModeleSites, vue, 1, ResolveurTest);

  // A2 is inactive, B1 and the "Hors" zones lack their rights.
  ASSERT_EQ(NomsCameras(), (Noms{"A1", "G1"}));
  // A new group starts when the address differs from that of the line before. Gamma has the same
  // address as Alpha, but Beta lies between them, so the two are not joined.
  ASSERT_EQ(Racines(tree), (Noms{"Alpha", "Gamma"}));
  EXPECT_EQ(Image(tree.topLevelItem(0)), 19);
  EXPECT_EQ(Enfants(tree.topLevelItem(0)), (Noms{"A1"}));
  EXPECT_EQ(Image(tree.topLevelItem(0)->child(0)), 18);
  const TCameraSite& g = ModeleSites.CamerasSites[1];
  EXPECT_STREQ(g.Site, "Gamma");
  EXPECT_STREQ(g.Hote, "10.0.0.1");
  EXPECT_EQ(g.Port, 7001);
  // The number is the line's place among the zones read, counted from one, and hidden zones count
  // too: A1, A2, B1, then G1.
  EXPECT_EQ(g.VoieEnregistreur, 4);
  EXPECT_EQ(g.IdCamera, 31);
  EXPECT_EQ(g.PtzAutorise, 1);
  EXPECT_EQ(g.CodecEnregistre, 1);
  EXPECT_STREQ(g.RacineEnregistrement, "F:\\G1");
  EXPECT_EQ(ModeleSites.DebutCamerasSite[0], 0);
  EXPECT_EQ(ModeleSites.DebutCamerasSite[2], 1);  // group 1 (Beta) had no camera
  // The recorder count covers the groups that remain in the tree, 2 here, and not the four groups
  // read from the file.
  EXPECT_EQ(ModeleSites.TexteMultiZones, "Client multi-zones : 2 enregistreurs, 2 cam\xE9ras");
  EXPECT_EQ(plat::text::FromQString(label.text()), ModeleSites.TexteMultiZones);
  EXPECT_EQ(vue.NoeudCameras, nullptr);  // the last group ("Hors") was removed

  // Playback: the inactive camera enters with the playback right.
  ModeleSites.DroitMagnetoZones = 1;
  ChargeModeleSites(ModeleSites, vue, 0, ResolveurTest);
  EXPECT_EQ(NomsCameras(), (Noms{"A1", "A2", "G1"}));
  // The zone permissions are still set, but without the general playback right nothing enters, and
  // the groups of the previous load are gone too.
  ModeleSites.DroitMagnetoZones = 0;
  ChargeModeleSites(ModeleSites, vue, 0, ResolveurTest);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 0);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(SitesTest, ZoneFileHeaderMustHoldTwoCharacters) {
  ModeleSites.ModeZones = 1;
  ASSERT_TRUE(ModeleSites.AlloueZones());
  const std::string ligne = LigneZone("Z", "10.0.0.1", 1, "C", 0, 1, 1);
  // The line end counts towards the two characters: an empty first line holds only its line end
  // and rejects the file, while "X" with its line end is enough.
  inst_.WriteFile("zones.ini", "\n10.9.9.9\n" + ligne);
  LitZones(ModeleSites);
  EXPECT_EQ(ModeleSites.NbZones, 0);
  inst_.WriteFile("zones.ini", "X\n" + ligne + ligne);
  LitZones(ModeleSites);
  EXPECT_EQ(ModeleSites.NbZones, 2);  // line 2 is also a zone line when it has the fields
  ModeleSites.LibereZones();
  LitZones(ModeleSites);  // no table: nothing read, no crash
  // The count must fall from 2 to 0, so that no reader walks through a table that has been
  // released.
  EXPECT_EQ(ModeleSites.NbZones, 0);
}

}  // namespace
}  // namespace sites_test
