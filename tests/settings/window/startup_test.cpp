#include "settings/window/winmain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/locks/holder_lock.h"
#include "platform/locks/named_mutex.h"
#include "platform/msgbus/msgbus.h"
#include "platform/net/udp_socket.h"
#include "platform/process/launcher.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/user.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "settings/window/reglage.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/source_tree.h"
#include "tests/support/wait.h"

using plat::dialogs::IDOK;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;
using window_tests::JournalDansLOrdre;

namespace {

int CodeFinDemarrage = -1;

// What the start-up had created when the main window came up.
struct Constat {
  bool fenetre = false;
  bool administrateur = false;
  bool acquisition = false;
  bool distribution = false;
  int indiceApercu = -2;
};

void Raccourcit() {
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{10, 0, 0, 10};
  DelaisMoteur.DelaisRecupVideo.Demarrage = 10;
  DelaisMoteur.DelaisDistrib.Demarrage = 10;
  CodeFinDemarrage = -1;
  InstalleFabriquesApercu();
}

// The program's modules, with a process end that is recorded and ends the message loop (the
// test goes on through the end block instead). The loop is ended with exit, which leaves
// nothing behind when no loop runs: a posted quit would end a later case's modal question.
TModulesReglage ModulesDemarrage() {
  TModulesReglage m = window_tests::ModulesEssai();
  m.TermineProcessus = [](int code) {
    CodeFinDemarrage = code;
    QCoreApplication::exit(0);
  };
  return m;
}

class Demarrage : public ::testing::Test {
 protected:
  void SetUp() override { Raccourcit(); }
  ScriptedBoxes boxes;
};

TEST_F(Demarrage, MissingDevicesEndsBeforeAnyThread) {
  TempInstallation inst({.createData = true, .createDevices = false});
  boxes.Answer(IDOK);
  EXPECT_EQ(WinMain("", {}, ModulesDemarrage()), 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "R\xE9pertoire DEVICES (pilotes) introuvable");
  EXPECT_EQ(boxes.Shown()[0].caption, "ERREUR FATALE");
  EXPECT_EQ(ThreadsMoteur.TabRecupVideo[0], nullptr);
  EXPECT_EQ(ThreadsMoteur.ThDistrib, nullptr);
  EXPECT_EQ(FormReglage, nullptr);
  EXPECT_TRUE(
      JournalDansLOrdre({"D\xE9"
                         "but application",
                         "Fin application"}));
  EXPECT_EQ(TailleMaxJournal, 1000);
}

TEST_F(Demarrage, TornCameraFileEndsAfterTheInitialisationBox) {
  TempInstallation inst;
  inst.WriteFile("DONNEES/cameras_v1.dat",
                 std::string(sizeof(TParamCamera) + sizeof(TParamCamera) / 2, '\0'));
  boxes.Answer(IDOK);
  EXPECT_EQ(WinMain("", {}, ModulesDemarrage()), 0);
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(boxes.Shown().back().caption, "Initialisation");
  EXPECT_EQ(ThreadsMoteur.TabRecupVideo[0], nullptr);
  EXPECT_EQ(FormReglage, nullptr);
  EXPECT_TRUE(
      JournalDansLOrdre({"D\xE9"
                         "but application",
                         "Fin application"}));
  EXPECT_EQ(window_tests::CompteJournal("Fin application"), 1);
}

TEST_F(Demarrage, CommandLineAndDebugMode) {
  const struct {
    const char* ligne;
    bool limitee;
  } cas[] = {{"jean xyz LIMITEE autre", true},
             {"LIMITEE", true},
             {"limitee", false},
             {"", false},
             {"ILLIMITEES", true}};
  TempInstallation inst({.createData = true, .createDevices = false});
  const std::string ici = std::filesystem::current_path().string();
  std::filesystem::current_path(inst.Path("Documents"));
  inst.WriteFile("Documents/modedebug.txt", "");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.ligne);
    boxes.Answer(IDOK);
    WinMain(c.ligne, {}, ModulesDemarrage());
    EXPECT_EQ(EtatProgramme.ModeLimitee, c.limitee);
  }
  std::filesystem::current_path(ici);
  EXPECT_TRUE(ModeDebugZorovidi);
  const std::string trace = inst.ReadFile("Zorovidi.txt");
  EXPECT_NE(trace.find(" mode debug activ\xE9\r\n"), std::string::npos) << trace;
  // Without the file in the current folder (the program folder does not count).
  inst.WriteFile("modedebug.txt", "");
  boxes.Answer(IDOK);
  WinMain("", {}, ModulesDemarrage());
  EXPECT_FALSE(ModeDebugZorovidi);
}

TEST_F(Demarrage, FreshInstallationReachesTheMainWindow) {
  TempInstallation inst;
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  plat::net::UdpSocket service;
  Constat vu;
  QTimer::singleShot(50, [&vu] {
    vu.fenetre = FormReglage != nullptr && FormReglage->isVisible();
    vu.administrateur = Dossiers.AdministrateurConnecte;
    vu.acquisition = ThreadsMoteur.TabRecupVideo[0] != nullptr && ThreadsMoteur.NbRecupVideo == 1;
    vu.distribution = ThreadsMoteur.ThDistrib != nullptr;
    vu.indiceApercu = IndiceApercu;
    if (FormReglage == nullptr) {
      QCoreApplication::exit(0);
      return;
    }
    FormReglage->FermetureAuto = true;  // the closing questions are tested with the window
    FormReglage->Close();
  });
  EXPECT_EQ(WinMain("", {}, ModulesDemarrage()), 0);
  EXPECT_TRUE(vu.fenetre);
  EXPECT_TRUE(vu.administrateur);
  EXPECT_TRUE(vu.acquisition);
  EXPECT_TRUE(vu.distribution);
  EXPECT_EQ(vu.indiceApercu, 0);
  EXPECT_EQ(CodeFinDemarrage, 0);
  // The acquisition object of an empty table: camera id 0, nothing to reach.
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(
      JournalDansLOrdre({"D\xE9"
                         "but application",
                         "Fin application", "msg Reload"}));
  // The end block (which here follows the test's stand-in for the process end) deletes all.
  EXPECT_EQ(ThreadsMoteur.TabRecupVideo[0], nullptr);
  EXPECT_EQ(ThreadsMoteur.ThDistrib, nullptr);
  if (FormReglage != nullptr) plat::DestroyForm(FormReglage);
  FormReglage = nullptr;
}

TEST_F(Demarrage, RefusedLoginEndsThroughTheEndBlock) {
  TempInstallation inst;
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  TParamUtilisateur u{};
  u.IdUtilisateur = 1;
  std::memcpy(u.Login, "jean", 4);
  u.Administrer = 0;
  inst.WriteFile("DONNEES/utilisateurs_v1.dat",
                 std::string(reinterpret_cast<const char*>(&u), sizeof u));
  EXPECT_EQ(WinMain("jean zz", {"jean", "zz"}, ModulesDemarrage()), 0);
  EXPECT_EQ(CodeFinDemarrage, -1);
  EXPECT_EQ(FinApplication.load(), 1);
  EXPECT_EQ(FormReglage, nullptr);
  EXPECT_EQ(ThreadsMoteur.TabRecupVideo[0], nullptr);
  EXPECT_EQ(ThreadsMoteur.ThDistrib, nullptr);
  const auto lignes = window_tests::LignesJournal();
  ASSERT_FALSE(lignes.empty());
  EXPECT_NE(lignes.back().find("Fin application"), std::string::npos);
  EXPECT_EQ(window_tests::CompteJournal("Reload: OK"), 0);
  // The window's close wrote the INI file; the single-instance mutex was released.
  EXPECT_EQ(plat::IniFile(CheminFichierIni()).ReadString("Interface", "Language", ""), "Francais");
  plat::NamedMutex instance("OrvaSetUp");
  EXPECT_TRUE(plat::WaitTaken(instance.TryWait()));
}

TEST(InstanceUnique, SecondProcessFindsTheMutexTakenAndCallsTheFirst) {
  TempInstallation inst({.createData = true, .createDevices = false});
  plat::NamedMutex premier("OrvaSetUp");
  ASSERT_TRUE(plat::WaitTaken(premier.TryWait()));
  const std::uint32_t id = plat::msg::RegisterWindowMessage("OrvaleKp9WM_ZOROVIDI_GETFOCUS");
  ASSERT_NE(id, 0u);
  int recus = 0;
  plat::msg::MessageWindow fenetre("Premier",
                                   [&](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
                                     recus += (m == id && w == 0 && l == 0);
                                     return true;
                                   });
  ASSERT_TRUE(fenetre.Listening());

  const auto lance =
      plat::process::Start({testing_support::BuildPath(KP_ZOROVIDI_PROGRAM)}, inst.Dir());
  ASSERT_TRUE(lance.ok) << lance.error;
  EXPECT_EQ(plat::process::Wait(lance.pid, testing_support::kLongWaitMs), 0);
  for (int k = 0; k < 100 && recus == 0; ++k) fenetre.Poll(10);
  QApplication::processEvents();
  EXPECT_EQ(recus, 1);
  // The second process used the same journal: its start and end, and nothing between.
  EXPECT_TRUE(
      JournalDansLOrdre({"D\xE9"
                         "but application",
                         "Fin application"}));
  EXPECT_EQ(window_tests::LignesJournal().size(), 2u);
}

// Another user's program holds the installation (its note names it): the first cannot come
// to the front on this user's screen, so the second says who holds it, ends before touching
// the data folder, and its own runtime mutex is free again. A holder that never wrote its note
// is told apart as "another user" once the wait for it is over.
TEST_F(Demarrage, InstallationHeldByAnotherUsersProgramEndsWithABox) {
  struct Cas {
    std::string note;
    std::string texte;
  } const cas[] = {
      {"pid=1\nuid=" + std::to_string(getuid() + 1) + "\nbus=/ailleurs\nfin\n",
       "par l'utilisateur "},
      {"",
       "par un autre utilisateur; Zorovidi is already open on this installation by another "
       "user"},
  };
  for (const Cas& c : cas) {
    TempInstallation inst;
    EtatProgramme.DelaisZorovidi.AttenteTenant = 50;
    inst.WriteFile("DONNEES/~filemanager.txt", "RemoveDir\tx\n");
    plat::HolderLock autre(inst.Path("Zorovidi.lock"));
    ASSERT_EQ(autre.TryTake(c.note), plat::HolderLock::Result::Taken);
    ScriptedBoxes boites;
    boites.Answer(IDOK);
    EXPECT_EQ(WinMain("", {}, ModulesDemarrage()), 0);
    ASSERT_EQ(boites.Shown().size(), 1u) << c.note;
    EXPECT_NE(boites.Shown()[0].text.find(c.texte), std::string::npos) << boites.Shown()[0].text;
    EXPECT_EQ(boites.Shown()[0].caption, "Zorovidi");
    EXPECT_EQ(FormReglage, nullptr);
    EXPECT_EQ(ThreadsMoteur.TabRecupVideo[0], nullptr);
    EXPECT_TRUE(inst.Exists("DONNEES/~filemanager.txt")) << "the pending actions were deleted";
    EXPECT_TRUE(
        JournalDansLOrdre({"D\xE9"
                           "but application",
                           "Fin application"}));
    plat::NamedMutex instance("OrvaSetUp");
    EXPECT_TRUE(plat::WaitTaken(instance.TryWait()));
  }
}

}  // namespace
