// Deferred folder actions: pending list, commit and rebuild, and the filter between them.
#include "suite/deferred_actions.h"

#include <filesystem>

#include "tests/suite/store_fixture.h"

namespace store_test {
namespace {

class ActionsTest : public StoreTest {
 protected:
  std::string EnAttente() { return Lit("DONNEES/~filemanager.txt"); }
  std::string Validees() { return Lit("DONNEES/filemanager.txt"); }
};

TEST_F(ActionsTest, PathsAreInTheDataFolder) {
  EXPECT_EQ(CheminActionsDiffereesTemp(), inst_.Data("~filemanager.txt"));
  EXPECT_EQ(CheminActionsDifferees(), inst_.Data("filemanager.txt"));
}

TEST_F(ActionsTest, WithoutCommittedListNoPendingListUntilTheFirstLine) {
  Ecrit("DONNEES/~filemanager.txt", "RemoveDir\tc:\\oublie\n");  // left by a previous run
  EXPECT_TRUE(RestaureActionsDifferees());
  EXPECT_FALSE(Existe("DONNEES/~filemanager.txt"));
  EXPECT_TRUE(AjouteActionDifferee("RemoveDir\tc:\\stockage\\cam 1"));
  EXPECT_TRUE(AjouteActionDifferee("RenameDir\tc:\\a\tc:\\b"));
  EXPECT_EQ(EnAttente(), "RemoveDir\tc:\\stockage\\cam 1\nRenameDir\tc:\\a\tc:\\b\n");
}

TEST_F(ActionsTest, CommitDropsTheRemovalOfAFolderInUseAgain) {
  Camera(0, 4, "cam 1");  // c:\stockage\cam 1, created after the old camera was deleted
  Ecrit("DONNEES/filemanager.txt", "ancien\n");
  ASSERT_TRUE(AjouteActionDifferee("RemoveDir\tc:\\stockage\\cam 1"));
  ASSERT_TRUE(AjouteActionDifferee("REMOVEDIR\tc:\\stockage\\cam 1"));  // verb in any case
  ASSERT_TRUE(AjouteActionDifferee("removedir\tC:\\stockage\\Cam 1"));  // folder in any case
  ASSERT_TRUE(AjouteActionDifferee("RenameDir\tc:\\stockage\\cam 1\tc:\\stockage\\cam 1"));
  ASSERT_TRUE(AjouteActionDifferee("RemoveDir\tc:\\stockage\\cam 1\textra"));
  ASSERT_TRUE(AjouteActionDifferee("RemoveDirs\tc:\\stockage\\cam 1"));
  EXPECT_TRUE(ValideActionsDifferees());
  EXPECT_EQ(Validees(),
            "RenameDir\tc:\\stockage\\cam 1\tc:\\stockage\\cam 1\n"
            "RemoveDirs\tc:\\stockage\\cam 1\n");
  EXPECT_FALSE(Existe("DONNEES/~filemanager.txt"));
  for (const auto& e : std::filesystem::directory_iterator(inst_.Data(""))) {
    EXPECT_EQ(e.path().filename().string().find("filemanager.txt."), std::string::npos)
        << "temporary file left: " << e.path();
  }
}

// The recording service runs where folder names are case-insensitive: a removal must never
// reach a folder that a remaining camera uses, whatever its case, nor a folder above it.
TEST_F(ActionsTest, RemovalOfAFolderInUseIsDroppedWhateverItsCaseOrDepth) {
  Camera(0, 4,
         "Entr\xE9"
         "e");  // c:\stockage\Entr\xE9e
  plat::text::CopyField(TableCameras.ParamCameras[1].RepStockage, "D:/Video/Quai/");
  TableCameras.ParamCameras[1].IdCamera = 5;
  TableCameras.NbCameras = 2;
  struct Cas {
    const char* ligne;
    bool gardee;
  };
  const Cas cas[] = {
      {"RemoveDir\tc:\\stockage\\Entr\xE9"
       "e",
       false},
      {"RemoveDir\tC:\\STOCKAGE\\ENTR\xC9"
       "E",
       false},                             // accented capitals fold too
      {"RemoveDir\tc:\\stockage", false},  // holds the camera's folder
      {"RemoveDir\tc:\\STOCKAGE\\", false},
      {"RemoveDir\tc:\\", false},
      {"RemoveDir\td:\\video\\quai", false},  // either separator
      {"RemoveDir\td:\\video\\\\quai\\", false},
      {"RemoveDir\td:\\video", false},
      {"RemoveDir\tc:\\stockage\\Entr\xE9"
       "e 2",
       true},  // only begins like it
      {"RemoveDir\tc:\\stockage\\Entr\xE9"
       "e\\vieux",
       true},  // below it
      {"RemoveDir\td:\\video\\qua", true},
      {"RemoveDir\te:\\stockage\\entr\xE9"
       "e",
       true},
      {"RenameDir\tc:\\stockage\tc:\\autre", true},  // renames are never dropped
  };
  std::string attendu;
  for (const Cas& c : cas) {
    ASSERT_TRUE(AjouteActionDifferee(c.ligne));
    if (c.gardee) attendu += std::string(c.ligne) + "\n";
  }
  EXPECT_TRUE(ValideActionsDifferees());
  EXPECT_EQ(Validees(), attendu);
  // The rebuild applies the same filter.
  Ecrit("DONNEES/filemanager.txt", "RemoveDir\tC:\\Stockage\nRemoveDir\tc:\\x\n");
  EXPECT_TRUE(RestaureActionsDifferees());
  EXPECT_EQ(EnAttente(), "RemoveDir\tc:\\x\n");
}

TEST_F(ActionsTest, CommitWithoutPendingListKeepsTheCommittedOne) {
  Ecrit("DONNEES/filemanager.txt", "RemoveDir\tc:\\x\n");
  EXPECT_TRUE(ValideActionsDifferees());
  EXPECT_EQ(Validees(), "RemoveDir\tc:\\x\n");
}

TEST_F(ActionsTest, RebuildFiltersTheCommittedListAndNormalisesLineEnds) {
  Camera(0, 4, "HALL");
  Ecrit("DONNEES/filemanager.txt",
        "RemoveDir\tc:\\stockage\\HALL\r\nRemoveDir\tc:\\stockage\\QUAI\r\n"
        "RenameDir\tc:\\stockage\\HALL\tc:\\y");  // last line without its line end
  EXPECT_TRUE(RestaureActionsDifferees());
  EXPECT_EQ(EnAttente(), "RemoveDir\tc:\\stockage\\QUAI\nRenameDir\tc:\\stockage\\HALL\tc:\\y\n");
  EXPECT_EQ(Validees(),
            "RemoveDir\tc:\\stockage\\HALL\r\nRemoveDir\tc:\\stockage\\QUAI\r\n"
            "RenameDir\tc:\\stockage\\HALL\tc:\\y");
}

TEST_F(ActionsTest, UnreachableListsAreReportedOnTheErrorOutput) {
  Dossiers.RepDonnees = inst_.Dir() + "ABSENT";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AjouteActionDifferee("RemoveDir\tc:\\x"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Impossible d'ouvrir le fichier d'action differees.\n");

  // A folder in the place of the committed list: the commit fails and keeps the pending list.
  Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
  std::filesystem::create_directories(inst_.Data("filemanager.txt/occupe"));
  ASSERT_TRUE(AjouteActionDifferee("RemoveDir\tc:\\x"));
  EXPECT_FALSE(ValideActionsDifferees());
  EXPECT_EQ(EnAttente(), "RemoveDir\tc:\\x\n");
}

}  // namespace
}  // namespace store_test
