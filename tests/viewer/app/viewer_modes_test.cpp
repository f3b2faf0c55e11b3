/*
 * Checks how the viewer sets itself up before any picture is shown: the mode flags read from its
 * command line, its folder paths, the stored display choice and the settings copied from the
 * recorder record. The command-line tests call the parsers directly on the global Modes and
 * ModeleSites, which outlive a test, so the starting state has to be set by hand wherever a parser
 * only raises flags. The tests on folders and files work in a temporary installation, writing a
 * file there, calling the reader, then comparing its return value and the globals or output it
 * fills.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_fixture.h"
#include "suite/folders.h"
#include "suite/rotating_log.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/site_model.h"

namespace {

using viewer_app_test::ViewerAppTest;

// One command line and the flags it must give. Two columns stand for several results: local covers
// MonitoringLocal and LectureLocale, zones covers ModeZones, TransfertMinutes and the presence of
// the Zones table.
struct CasModes {
  const char* ligne;
  int local, multi, zones, client, premier, second;
};

// The flags only ever go up: each line of a table starts from a reset.
void RemetModes() {
  Modes = TModesViewer{};
  ModeleSites.ModeMulti = ModeleSites.ModeZones = 0;
  // Without this, the table left by a ZONES row would still be there for the next row, which
  // expects a null Zones.
  ModeleSites.LibereZones();
}

TEST(LigneCommandeViewer, PrecedenceOfTheModesAndTheScreenChoice) {
  const CasModes cas[] = {
      {"MONITORING_LOCAL MULTI", 1, 0, 0, 0, 0, 0},
      {"MULTI ZONES", 0, 1, 0, 0, 0, 0},
      {"ZONES accueil 3 1101 23", 0, 0, 1, 1, 0, 0},
      // A zone client ignores "1" and "2", even in its own arguments.
      {"ZONES a1 2 01 12", 0, 0, 1, 1, 0, 0},
      // Not a zone client: the digits count, "2" wins, inside any word.
      {"ZONES accueil 0 1", 0, 0, 1, 0, 1, 0},
      {"DIRECT 1", 0, 0, 0, 0, 1, 0},
      {"1 HEBERGE2", 0, 0, 0, 0, 0, 1},
      {"MULTI 192.168.0.1", 0, 1, 0, 0, 0, 1},
      {"", 0, 0, 0, 0, 0, 0},
  };
  for (const CasModes& c : cas) {
    SCOPED_TRACE(c.ligne);
    RemetModes();
    LitLigneCommandeViewer(ModeleSites, c.ligne);
    EXPECT_EQ(Modes.MonitoringLocal, c.local);
    EXPECT_EQ(Modes.LectureLocale, c.local);
    EXPECT_EQ(ModeleSites.ModeMulti, c.multi);
    EXPECT_EQ(ModeleSites.ModeZones, c.zones);
    EXPECT_EQ(Modes.ClientZone, c.client);
    EXPECT_EQ(Modes.PremierEcran, c.premier);
    EXPECT_EQ(Modes.SecondEcran, c.second);
    EXPECT_EQ(Modes.TransfertMinutes, c.zones);
    EXPECT_EQ(ModeleSites.Zones != nullptr, c.zones == 1);
  }
  ModeleSites.LibereZones();
}

TEST(LigneCommandeViewer, IndependentWords) {
  RemetModes();
  LitLigneCommandeViewer(ModeleSites, "MULTI PAS_DE_STOCKAGE DIRECT DEBUG NOAFF HEBERGE");
  EXPECT_EQ(ModeleSites.ModeMulti, 1);
  EXPECT_EQ(Modes.SansStockage, 1);
  EXPECT_EQ(Modes.SansQuestion, 1);
  EXPECT_EQ(Modes.ModeDebug, 1);
  // DEBUG raises this separate flag as well as Modes.ModeDebug; RemetModes does not lower it.
  EXPECT_TRUE(ModeDebugLogs.load());
  EXPECT_EQ(Modes.SansAffichage, 1);
  EXPECT_EQ(Modes.ModeHeberge, 1);
  // Case-sensitive substring tests: "direct" is no word of the viewer.
  Modes.SansQuestion = Modes.SansAffichage = Modes.ModeHeberge = 0;
  // No full reset before this second call: the two flags checked after it were lowered by hand
  // just above.
  LitLigneCommandeViewer(ModeleSites, "direct noaff");
  EXPECT_EQ(Modes.SansQuestion, 0);
  EXPECT_EQ(Modes.SansAffichage, 0);
}

// One command line and the zone fields expected from it, in the order they follow the word ZONES:
// name, number, rights text, rights mask. The last column is 1 when the number is not zero.
struct CasZone {
  const char* ligne;
  const char* nom;
  int numero;
  const char* droits;
  int masque;
  int client;
};

// Nothing is reset between rows, so the parser must clear what an earlier row left: "ZONES
// accueil" expects number 0 and client 0 right after rows that gave 3 and 1. Fields count from
// ZONES, not from the start of the line; "12x" reads as 12, and a 25-letter name keeps 20.
TEST(LigneCommandeViewer, ZoneClientArguments) {
  const CasZone cas[] = {
      {"ZONES accueil 3 1101 23", "accueil", 3, "1101", 23, 1},
      {"ZONES accueil 3", "accueil", 3, "", 0, 1},
      // The rights text needs a fourth field after it.
      {"ZONES accueil 3 1101", "accueil", 3, "", 0, 1},
      {"ZONES accueil", "accueil", 0, "", 0, 0},
      {"ZONES accueil 0 11 7", "accueil", 0, "11", 7, 0},
      {"ZONES abcdefghijklmnopqrstuvwxy 4", "abcdefghijklmnopqrst", 4, "", 0, 1},
      {"DEBUG ZONES nord 12x 10 5 suite", "nord", 12, "10", 5, 1},
      {"ZONES", "", 0, "", 0, 0},
  };
  for (const CasZone& c : cas) {
    SCOPED_TRACE(c.ligne);
    LitArgumentsZoneClient(c.ligne);
    EXPECT_STREQ(Modes.NomZoneClient, c.nom);
    EXPECT_EQ(Modes.NumeroZoneClient, c.numero);
    EXPECT_STREQ(Modes.DroitsZoneClient, c.droits);
    EXPECT_EQ(Modes.MasqueDroitsZoneClient, c.masque);
    EXPECT_EQ(Modes.ClientZone, c.client);
  }
}

// Cutting the 130 characters to 100 must not shift the fields: the mask is still the 3 that
// follows the whole text.
TEST(LigneCommandeViewer, RightsTextKeepsItsFirstHundredCharacters) {
  const std::string droits(130, '1');
  LitArgumentsZoneClient("ZONES z 2 " + droits + " 3");
  EXPECT_EQ(std::strlen(Modes.DroitsZoneClient), 100u);
  EXPECT_EQ(Modes.MasqueDroitsZoneClient, 3);
}

TEST_F(ViewerAppTest, FolderPathsAndTheirCreation) {
  EXPECT_EQ(Dossiers.RepExe, inst_.Dir());
  EXPECT_EQ(Dossiers.RepDonnees, inst_.Dir() + "DONNEES");
  EXPECT_EQ(Dossiers.RepPlans, inst_.Dir() + "DONNEES/PLANS");
  EXPECT_EQ(Dossiers.RepConsignes, inst_.Dir() + "DONNEES/CONSIGNES");
  EXPECT_EQ(Dossiers.RepMessages, inst_.Dir() + "DONNEES/MESSAGES");
  EXPECT_EQ(Dossiers.RepBoutons, inst_.Dir() + "DONNEES/BOUTONS");
}

// Starts with no data folder, hence its own installation instead of the fixture's.
TEST(RepertoiresViewer, MissingFoldersAreMadeOneLevelEach) {
  testing_support::TempInstallation::Options o;
  o.createData = false;
  o.programName = "Redirorurazur";
  testing_support::TempInstallation inst(o);
  ConstruitRepertoiresViewer();
  // The map-button folder comes first, with its data folder only when that one exists.
  EXPECT_FALSE(inst.Exists("DONNEES/BOUTONS"));
  CreeRepertoiresViewer();
  EXPECT_TRUE(inst.Exists("DONNEES"));
  EXPECT_TRUE(inst.Exists("DONNEES/PLANS"));
  EXPECT_TRUE(inst.Exists("DONNEES/CONSIGNES"));
  EXPECT_FALSE(inst.Exists("DONNEES/MESSAGES"));  // never created by the viewer
  // The same call as before, but DONNEES now exists, so this time it makes the button folder.
  ConstruitRepertoiresViewer();
  EXPECT_TRUE(inst.Exists("DONNEES/BOUTONS"));
}

// The mode starts at 5, which no readable content gives, so a 5 afterwards proves the output was
// left untouched. Text that is no number still counts as read and gives 0, and 7 becomes 1; an
// empty or absent file returns false.
TEST_F(ViewerAppTest, DisplayModeFile) {
  struct {
    const char* contenu;
    bool lu;
    int mode;
  } cas[] = {{"1", true, 1}, {"0", true, 0}, {"x", true, 0}, {"7\r\n", true, 1}, {"", false, 5}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.contenu);
    inst_.WriteFile("kp9_directx.ini", c.contenu);
    std::uint8_t mode = 5;
    EXPECT_EQ(LitChoixDirectX(mode), c.lu);
    EXPECT_EQ(mode, c.mode);
  }
  ::unlink(inst_.Path("kp9_directx.ini").c_str());
  std::uint8_t mode = 5;
  EXPECT_FALSE(LitChoixDirectX(mode));
  EXPECT_EQ(mode, 5);
}

TEST_F(ViewerAppTest, RecorderRecordCopies) {
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                  viewer_app_test::EnregistreurOctets("192.0.2.7").I32(2807, 8000).str());
  ASSERT_TRUE(LitCopiesEnregistreur());
  EXPECT_EQ(Modes.PortVideo, 6000);
  EXPECT_EQ(Modes.PortEnvoiAlarmeMonitoring, 6001);
  EXPECT_STREQ(Modes.AdresseServeurAlarmes, "10.0.0.9");
  EXPECT_EQ(Modes.PortServeurAlarmes, 6003);
  EXPECT_EQ(Modes.PortAlarmeNetIO, 70);
  EXPECT_EQ(Modes.PortAlarmeCamera, 7001);
  EXPECT_EQ(Modes.PortConfig, 8000);
  EXPECT_EQ(Modes.PortCaissesLeo, 9000);
  EXPECT_EQ(Modes.EncodageMP4Adsl, 1);
  EXPECT_EQ(Modes.TransfertMinutes, 1);
}

// The address at byte 2755 and the port at 2807 both lie within the 7814 bytes kept, yet neither
// is copied: a record that is too short is refused whole.
TEST_F(ViewerAppTest, ShortRecorderRecordLeavesTheCopiesAtZero) {
  const std::string octets = viewer_app_test::EnregistreurOctets("192.0.2.7").str();
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat", octets.substr(0, 7814));
  EXPECT_FALSE(LitCopiesEnregistreur());
  EXPECT_EQ(Modes.PortVideo, 0);
  EXPECT_EQ(Modes.PortConfig, 0);
  EXPECT_STREQ(Modes.AdresseServeurAlarmes, "");
  ::unlink(inst_.Data("enregistreurs_v1.dat").c_str());
  EXPECT_FALSE(LitCopiesEnregistreur());
}

// The 29-character address ends after "inva", its twentieth character, and the read still
// succeeds.
TEST_F(ViewerAppTest, AlarmServerAddressIsCutToTwentyCharacters) {
  inst_.WriteFile(
      "DONNEES/enregistreurs_v1.dat",
      viewer_app_test::EnregistreurOctets("x").Text(2755, "alarmes.exemple.invalid.local").str());
  ASSERT_TRUE(LitCopiesEnregistreur());
  EXPECT_STREQ(Modes.AdresseServeurAlarmes, "alarmes.exemple.inva");
}

}  // namespace
