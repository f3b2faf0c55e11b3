/*
 * Drives InitialiseRepertoires and EcritFichierIni against throwaway installation folders, then
 * checks what they leave in the global Dossiers, in the INI file and on disk. A test usually
 * writes its INI text first, runs the initialisation, and compares the fields with literal values.
 * Dossiers is shared by the whole process, so values survive from one call to the next, and a
 * second initialisation inside a test starts from what the first one left. The two start-up tests
 * build an installation of their own, with one folder left out.
 */
#include "suite/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/net/resolve.h"
#include "platform/paths/paths.h"
#include "suite/look.h"
#include "suite/startup_load.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using testing_support::ReadAll;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

// Gives each test its own installation folder and a Dossiers holding nothing from the test before.
// Placement fields missing from the INI file would otherwise keep the previous test's numbers, and
// results would depend on the test order.
class FoldersTest : public ::testing::Test {
 protected:
  // The INI file's window placement falls back on the values held before the read: the
  // process starts with a fresh TDossiers, and so does each test.
  void SetUp() override { Dossiers = TDossiers{}; }
  void Ini(const std::string& texte) { inst.WriteFile("Zorovidi.INI", texte); }
  // Folders and start values as start-up leaves them, then the INI file read again.
  bool Initialise() { return InitialiseRepertoires(); }
  // Built with the fixture, so it exists before SetUp runs. A test that declares another
  // installation has the initialisation work on that later one: RepExe is then its folder, not
  // this one's.
  TempInstallation inst;
};

TEST_F(FoldersTest, FirstStartCreatesTheDataFolders) {
  TempInstallation::Options seul;
  seul.createData = false;
  // Must be built before InitialiseRepertoires, which finds its program folder through it.
  TempInstallation vide(seul);
  ScriptedBoxes boites;
  ASSERT_TRUE(InitialiseRepertoires());
  EXPECT_EQ(Dossiers.RepExe, vide.Dir());
  EXPECT_EQ(Dossiers.RepDonnees, vide.Path("DONNEES"));
  EXPECT_EQ(Dossiers.RepDevices, vide.Path("DEVICES"));
  EXPECT_EQ(Dossiers.RepMessages, vide.Path("DONNEES/MESSAGES"));
  EXPECT_EQ(Dossiers.RepPlans, vide.Path("DONNEES/PLANS"));
  EXPECT_EQ(Dossiers.RepConsignes, vide.Path("DONNEES/CONSIGNES"));
  EXPECT_EQ(Dossiers.RepBoutons, vide.Path("DONNEES/BOUTONS"));
  EXPECT_EQ(Dossiers.RepBackupImages, vide.Path("DONNEES.TMP"));
  // DEVICES is left out of this list because it has to be there beforehand; the next test shows
  // that start-up refuses to go on without it.
  for (const char* rep : {"DONNEES", "DONNEES/MESSAGES", "DONNEES/PLANS", "DONNEES/CONSIGNES",
                          "DONNEES/BOUTONS", "DONNEES.TMP"}) {
    EXPECT_TRUE(plat::paths::DirectoryExists(vide.Path(rep))) << rep;
  }
  // The data folder is closed to others (its group keeps reaching it); the folders made
  // inside it are fenced by it.
  struct stat st {};
  ASSERT_EQ(stat(vide.Path("DONNEES").c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and put back at once. A file created
  // between the two calls would get wider rights than usual.
  const mode_t masque = umask(0);
  umask(masque);
  // 07777 drops the file type bits from st_mode. The expected rights follow the umask of whoever
  // runs the test: 022 leaves 0750, while 077 leaves 0700.
  EXPECT_EQ(st.st_mode & 07777, 0750 & ~masque);
  // The users file conversion ran on the new data folder: an empty users file, nothing else.
  EXPECT_EQ(ReadAll(vide.Path("DONNEES/utilisateurs_v1.dat")), "");
  EXPECT_FALSE(vide.Exists("DONNEES/tmp.tmp"));
  EXPECT_FALSE(vide.Exists("Zorovidi.INI"));  // reads never create the INI file
  EXPECT_TRUE(Dossiers.TriTablesArbre);
  EXPECT_TRUE(Dossiers.PingAvantConnexion);
  EXPECT_FALSE(Dossiers.AdministrateurConnecte);
  EXPECT_EQ(Dossiers.EtatPing, 0);
  EXPECT_EQ(Dossiers.NomLogiciel, "KP9");
  EXPECT_EQ(Dossiers.LangueInterface, "Francais");
  EXPECT_EQ(Dossiers.TitreFenetre, "KP9");
  EXPECT_EQ(Dossiers.CheminNetIO, "c:\\Program files\\NetIO 2\\ConfigNetIO.exe");
  EXPECT_EQ(Dossiers.PingTimeOutMs, 1000);
  EXPECT_EQ(Dossiers.NbCommandesShell, 0);
}

// The data folders are created when absent, but a missing DEVICES folder ends start-up: one error
// box, a false result, and no attempt to create the folder.
TEST_F(FoldersTest, MissingDevicesFolderIsFatal) {
  TempInstallation::Options sansPilotes;
  sansPilotes.createDevices = false;
  TempInstallation vide(sansPilotes);
  ScriptedBoxes boites;
  boites.Answer(plat::dialogs::IDOK);
  EXPECT_FALSE(InitialiseRepertoires());
  // Has to be an ASSERT, since the lines below index the first box.
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text, "R\xE9pertoire DEVICES (pilotes) introuvable");
  EXPECT_EQ(boites.Shown()[0].caption, "ERREUR FATALE");
  EXPECT_EQ(boites.Shown()[0].flags, plat::dialogs::MB_OK);
  EXPECT_FALSE(vide.Exists("DEVICES"));
  EXPECT_FALSE(vide.Exists("DONNEES/utilisateurs_v1.dat"));  // nothing else was done
}

// Both bounds are accepted as they are: 1000 and 20000 come back unchanged, 500 rises to 1000 and
// 25000 falls to 20000. Text that is not a number, or an empty value, ends at 1000 as well.
TEST_F(FoldersTest, PingTimeOutIsBrought1000To20000) {
  const struct {
    const char* valeur;
    int attendu;
  } cas[] = {{"500", 1000}, {"25000", 20000}, {"5000", 5000},  {"abc", 1000},
             {"", 1000},    {"1000", 1000},   {"20000", 20000}};
  for (const auto& c : cas) {
    Ini(std::string("[TcpIp]\r\nPingTimeOutMs=") + c.valeur + "\r\n");
    ASSERT_TRUE(Initialise());
    EXPECT_EQ(Dossiers.PingTimeOutMs, c.attendu) << c.valeur;
  }
}

// Shell1 has a caption but no command and is dropped, and the absent Shell3 does not stop the
// search before Shell4. Two commands remain, packed from index 0. The default label counts kept
// commands, not sections: Shell2 is the first one kept, hence "Commande 1". Spaces around a
// command are trimmed.
TEST_F(FoldersTest, ShellCommandsAreKeptInOrderAndNumberedAmongKeptOnes) {
  Ini("[Shell1]\r\nCaption=sans commande\r\n"
      "[Shell2]\r\nCommand=  notepad  \r\n"
      "[Shell4]\r\nCommand=xterm\r\nCaption=Terminal\r\n");
  ASSERT_TRUE(Initialise());
  ASSERT_EQ(Dossiers.NbCommandesShell, 2);
  EXPECT_EQ(Dossiers.CommandesShell[0].Commande, "notepad");
  EXPECT_EQ(Dossiers.CommandesShell[0].Libelle, "Commande 1");
  EXPECT_EQ(Dossiers.CommandesShell[1].Commande, "xterm");
  EXPECT_EQ(Dossiers.CommandesShell[1].Libelle, "Terminal");
}

// Covers the way in and the way out: values corrected while reading are the ones that later reach
// the file.
TEST_F(FoldersTest, UnknownLanguageBecomesFrancaisAndIsWrittenBack) {
  Ini("[Interface]\r\nLanguage=Italiano\r\n[Resize]\r\nLeft=-100\r\nTop=-3\r\nWidth=300\r\n"
      "Height=200\r\nWindowState=2\r\n");
  ASSERT_TRUE(Initialise());
  EXPECT_EQ(Dossiers.LangueInterface, "Francais");
  // A left edge too far out is brought to -4, whereas the top at -3 is kept as read.
  EXPECT_EQ(Dossiers.GaucheFenetre, -4);
  EXPECT_EQ(Dossiers.HautFenetre, -3);
  EXPECT_EQ(Dossiers.LargeurFenetre, 300);
  EXPECT_EQ(Dossiers.HauteurFenetre, 200);
  EXPECT_EQ(Dossiers.EtatFenetre, 2);
  // Changed after the read, to show that the write takes the current fields and not the numbers
  // first read from the file.
  Dossiers.GaucheFenetre = 12;
  ASSERT_TRUE(EcritFichierIni());
  const plat::IniFile ini(CheminFichierIni());
  EXPECT_EQ(ini.ReadString("Interface", "Language", ""), "Francais");
  EXPECT_EQ(ini.ReadInteger("Resize", "Left", 0), 12);
  EXPECT_EQ(ini.ReadInteger("Resize", "WindowState", 0), 2);
  // The INI text above has no NetIO2 section, so this is the default path being written out.
  EXPECT_EQ(ini.ReadString("NetIO2", "Setup", ""), "c:\\Program files\\NetIO 2\\ConfigNetIO.exe");
}

// There is no INI file at the start, so the zeros of the placement come from the fresh TDossiers
// set in SetUp.
TEST_F(FoldersTest, CloseWritesItsKeysInOrderOnAFreshFile) {
  ASSERT_TRUE(Initialise());
  ASSERT_TRUE(EcritFichierIni());
  const std::string texte = inst.ReadFile("Zorovidi.INI");
  size_t position = 0;
  for (const char* attendu : {"[Interface]", "Language=Francais", "[NetIO2]", "Setup=", "[Resize]",
                              "Top=0", "Left=0", "Width=0", "Height=0", "WindowState=0"}) {
    // Each search starts where the previous text was found, so a key written too early is not
    // found and the test fails. This checks the order as well as the presence.
    const size_t trouve = texte.find(attendu, position);
    ASSERT_NE(trouve, std::string::npos) << attendu << " in\n" << texte;
    position = trouve;
  }
}

// A relative name is resolved against the program folder, and two bytes of content are enough
// because the file only has to exist.
TEST_F(FoldersTest, BackgroundPictureRelativeToTheProgramFolderMustExist) {
  inst.WriteFile("fond.bmp", "BM");
  Ini("[Customize]\r\nBackground=fond.bmp\r\nCaption=Site nord\r\n");
  ASSERT_TRUE(Initialise());
  EXPECT_EQ(Dossiers.ImageFond, inst.Path("fond.bmp"));
  EXPECT_EQ(Dossiers.TitreFenetre, "Site nord");
  // Dossiers still holds fond.bmp from the first read, so the empty result shows that an absent
  // picture clears the field instead of leaving the old path.
  Ini("[Customize]\r\nBackground=absent.bmp\r\n");
  ASSERT_TRUE(Initialise());
  EXPECT_EQ(Dossiers.ImageFond, "");
}

// The INI picture exists and would be accepted alone, yet the name on the fourth line of the look
// file replaces it. That name is resolved against the data folder, not the program folder.
TEST_F(FoldersTest, LookFilePictureAlwaysWins) {
  inst.WriteFile("fond.bmp", "BM");
  Ini("[Customize]\r\nBackground=fond.bmp\r\n");
  inst.WriteFile("DONNEES/redirorurazur.lck", "1\r\n2\r\nNom\r\nlogo.jpg\r\n");
  ASSERT_TRUE(Initialise());
  EXPECT_EQ(LookCommun.LookLogo, "logo.jpg");
  EXPECT_EQ(Dossiers.ImageFond, inst.Path("DONNEES/logo.jpg"));  // not checked for existence
}

TEST_F(FoldersTest, DefaultPasswordsComeFromTheIniFile) {
  Ini("[Defaults]\r\nCameraPassword=cam\r\nUserPassword=util\r\n");
  ASSERT_TRUE(Initialise());
  EXPECT_EQ(Dossiers.MotDePasseCameraDefaut, "cam");
  EXPECT_EQ(Dossiers.MotDePasseUtilisateurDefaut, "util");
}

// The address depends on the machine, so the expected value comes from the same platform call, and
// a machine without such an address must give an empty string. The second check stands apart from
// that call: rfind from 0 returns 0 only for a text starting with "127.".
TEST_F(FoldersTest, LocalAddressIsTheFirstNonLoopbackInterfaceAddress) {
  ASSERT_TRUE(Initialise());
  const auto attendu = plat::net::LocalIPv4Address();
  EXPECT_EQ(Dossiers.AdresseIpPoste, attendu.value_or(""));
  EXPECT_NE(Dossiers.AdresseIpPoste.rfind("127.", 0), 0u) << Dossiers.AdresseIpPoste;
}

}  // namespace
