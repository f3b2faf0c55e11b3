// Backup of the cameras' thumbnails and reference images.
#include "suite/image_backup.h"

#include <filesystem>
#include <utility>

#include "tests/suite/store_fixture.h"

namespace store_test {
namespace {

// Two cameras, one with both pictures and one with only its thumbnail, so that each backup meets a
// missing file. A backup copies the pictures to DONNEES.TMP and writes their names in index.lst; a
// restore then follows that list and not the camera table.
class BackupTest : public StoreTest {
 protected:
  // The base SetUp comes first because the cameras and files are put into the store it prepares.
  // The first argument of Camera is the index in ParamCameras, which a later test uses to relabel
  // QUAI.
  void SetUp() override {
    StoreTest::SetUp();
    Camera(0, 1, "HALL");
    Camera(1, 2, "QUAI");
    Ecrit("DONNEES/HALL.ref", "ref-hall");
    Ecrit("DONNEES/HALL.bmp", "bmp-hall");
    Ecrit("DONNEES/QUAI.bmp", "bmp-quai");  // no reference image
  }
  // Counts the trace lines equal to the restore error; each comparison adds 0 or 1. The tests
  // expect one such line per listed picture that could not be brought back.
  std::size_t TracesRestauration() {
    std::size_t n = 0;
    for (const std::string& ligne : Trace()) n += ligne == "erreur restauration image";
    return n;
  }
};

// The list follows the camera table, with .ref before .bmp for each camera. A picture that does
// not exist is left out of the list and does not make the backup fail.
TEST_F(BackupTest, BackupCopiesAndListsTheExistingPictures) {
  EXPECT_FALSE(Existe("DONNEES.TMP"));
  EXPECT_TRUE(SauveBackupImages());
  EXPECT_EQ(CheminListeBackupImages(), inst_.Path("DONNEES.TMP/index.lst"));
  EXPECT_EQ(Lit("DONNEES.TMP/index.lst"), "HALL.ref\nHALL.bmp\nQUAI.bmp\n");
  EXPECT_EQ(Lit("DONNEES.TMP/HALL.ref"), "ref-hall");
  EXPECT_EQ(Lit("DONNEES.TMP/HALL.bmp"), "bmp-hall");
  EXPECT_EQ(Lit("DONNEES.TMP/QUAI.bmp"), "bmp-quai");
  EXPECT_FALSE(Existe("DONNEES.TMP/QUAI.ref"));
}

// A backup first empties the folder of .bmp, .ref and .lst files, whatever the case of the
// extension. A file named just "bmp" has no extension and stays, and so does a folder, even one
// called dossier.bmp.
TEST_F(BackupTest, EmptyingKeepsFilesOfOtherExtensions) {
  for (const char* nom : {"notes.txt", "OLD.BMP", "x.Ref", "a.lst", "image.jpg", "bmp"}) {
    Ecrit(std::string("DONNEES.TMP/") + nom, "x");
  }
  std::filesystem::create_directories(inst_.Path("DONNEES.TMP/dossier.bmp"));
  EXPECT_TRUE(SauveBackupImages());
  EXPECT_TRUE(Existe("DONNEES.TMP/notes.txt"));
  EXPECT_TRUE(Existe("DONNEES.TMP/image.jpg"));
  EXPECT_TRUE(Existe("DONNEES.TMP/bmp"));
  EXPECT_TRUE(Existe("DONNEES.TMP/dossier.bmp"));
  EXPECT_FALSE(Existe("DONNEES.TMP/OLD.BMP"));
  EXPECT_FALSE(Existe("DONNEES.TMP/x.Ref"));
  EXPECT_FALSE(Existe("DONNEES.TMP/a.lst"));
  // Called alone, it removes the new copies and their list under the same rule.
  VideBackupImages();
  EXPECT_FALSE(Existe("DONNEES.TMP/HALL.bmp"));
  EXPECT_FALSE(Existe("DONNEES.TMP/index.lst"));
  EXPECT_TRUE(Existe("DONNEES.TMP/notes.txt"));
}

// A listed picture whose copy is gone is traced and skipped: the current file stays as it is, the
// following ones are still restored, and the result remains true. HALL.bmp shows that a picture
// deleted since the backup is created again.
TEST_F(BackupTest, RestoreBringsBackTheListedPicturesAndTracesTheMissingOne) {
  ASSERT_TRUE(SauveBackupImages());
  Ecrit("DONNEES/HALL.ref", "modifiee");
  Ecrit("DONNEES/QUAI.bmp", "modifiee");
  std::filesystem::remove(inst_.Data("HALL.bmp"));
  std::filesystem::remove(inst_.Path("DONNEES.TMP/HALL.ref"));
  EXPECT_TRUE(RestaureBackupImages());
  EXPECT_EQ(Lit("DONNEES/HALL.ref"), "modifiee");  // its backup was lost
  EXPECT_EQ(Lit("DONNEES/HALL.bmp"), "bmp-hall");
  EXPECT_EQ(Lit("DONNEES/QUAI.bmp"), "bmp-quai");
  EXPECT_EQ(TracesRestauration(), 1u);
}

// The restore goes by the names in the list, so the new label plays no part: QUAI.bmp reappears
// and PARKING.bmp is left beside it.
TEST_F(BackupTest, PicturesOfARelabelledCameraComeBackUnderTheOldLabel) {
  ASSERT_TRUE(SauveBackupImages());
  plat::text::CopyField(TableCameras.ParamCameras[1].Libelle, "PARKING");
  std::filesystem::rename(inst_.Data("QUAI.bmp"), inst_.Data("PARKING.bmp"));
  EXPECT_TRUE(RestaureBackupImages());
  EXPECT_EQ(Lit("DONNEES/QUAI.bmp"), "bmp-quai");
  EXPECT_TRUE(Existe("DONNEES/PARKING.bmp"));
}

// Each forbidden character becomes one space, so the eight after "c" give eight spaces. Dots are
// kept: ".." followed by ".bmp" is an ordinary file name. Accented bytes pass unchanged.
TEST(NomImageCamera, LabelsAreCleanedAsFileNames) {
  const std::pair<const char*, const char*> cas[] = {
      {"HALL", "HALL.bmp"},
      {"../HORS", ".. HORS.bmp"},
      {"..\\..\\x", ".. .. x.bmp"},
      {"a/b", "a b.bmp"},
      {"..", "...bmp"},
      {"c:*?'\"<>|", "c        .bmp"},
      {"Entr\xE9"
       "e",
       "Entr\xE9"
       "e.bmp"},
  };
  for (const auto& [libelle, nom] : cas) EXPECT_EQ(NomImageCamera(libelle, ".bmp"), nom) << libelle;
  EXPECT_EQ(NomImageCamera("a/b", ".ref"), "a b.ref");
}

// A label holding a separator or ".." names its pictures inside the folders, under the
// cleaned name; nothing outside them is read or written.
TEST_F(BackupTest, LabelsHoldingSeparatorsNamePicturesInsideTheFolders) {
  Camera(2, 3, "../HORS");
  Camera(3, 4, "a\\b");
  Camera(4, 5, "..");
  // This file and a/b.bmp are where the raw labels would lead if their separators were followed.
  // Their contents differ from those of the cleaned names, so a wrong pick shows up in the checks.
  Ecrit("HORS.bmp", "dehors");
  Ecrit("DONNEES/a/b.bmp", "sous-dossier");
  Ecrit("DONNEES/.. HORS.bmp", "hors-nettoye");
  Ecrit("DONNEES/a b.ref", "ab-nettoye");
  Ecrit("DONNEES/...bmp", "points");
  EXPECT_TRUE(SauveBackupImages());
  EXPECT_EQ(Lit("DONNEES.TMP/index.lst"),
            "HALL.ref\nHALL.bmp\nQUAI.bmp\n.. HORS.bmp\na b.ref\n...bmp\n");
  EXPECT_EQ(Lit("DONNEES.TMP/.. HORS.bmp"), "hors-nettoye");
  EXPECT_EQ(Lit("DONNEES.TMP/a b.ref"), "ab-nettoye");
  EXPECT_FALSE(Existe("DONNEES.TMP/a"));

  Ecrit("DONNEES/.. HORS.bmp", "modifiee");
  Ecrit("DONNEES/a b.ref", "modifiee");
  EXPECT_TRUE(RestaureBackupImages());
  EXPECT_EQ(Lit("DONNEES/.. HORS.bmp"), "hors-nettoye");
  EXPECT_EQ(Lit("DONNEES/a b.ref"), "ab-nettoye");
  EXPECT_EQ(Lit("HORS.bmp"), "dehors");
  EXPECT_EQ(Lit("DONNEES/a/b.bmp"), "sous-dossier");
  EXPECT_EQ(TracesRestauration(), 0u);
}

// A list naming files elsewhere (written by hand or by another program) restores nothing
// outside the data folder: its names are cleaned the same way.
TEST_F(BackupTest, ListNamesAreCleanedBeforeTheRestore) {
  ASSERT_TRUE(SauveBackupImages());
  // Replaces the list just written. The first four names become names that have no copy in the
  // backup folder, which makes the four traces expected below; only QUAI.bmp is restored.
  Ecrit("DONNEES.TMP/index.lst", "x/y.bmp\n../../HORS.bmp\n..\n.\nQUAI.bmp\n");
  Ecrit("DONNEES.TMP/x/y.bmp", "ailleurs");
  Ecrit("HORS.bmp", "dehors");
  // With this folder in place a copy to x/y.bmp could succeed, so the file's absence afterwards
  // does prove that the name was cleaned.
  std::filesystem::create_directories(inst_.Data("x"));
  Ecrit("DONNEES/QUAI.bmp", "modifiee");
  EXPECT_TRUE(RestaureBackupImages());
  EXPECT_FALSE(Existe("DONNEES/x/y.bmp"));
  EXPECT_EQ(Lit("HORS.bmp"), "dehors");
  EXPECT_EQ(Lit("DONNEES/QUAI.bmp"), "bmp-quai");
  EXPECT_EQ(TracesRestauration(), 4u);
}

// No backup has been made at this point, so there is no list to open. Unlike a missing picture, a
// missing list makes the restore return false.
TEST_F(BackupTest, ListFileFailuresAreReportedOnTheErrorOutput) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RestaureBackupImages());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Impossible d'ouvrir la liste des backups de fichiers images.\n");
  // The backup folder's name taken by a file: no list can be created.
  Ecrit("DONNEES.TMP", "fichier");
  // Reading the captured text ends the capture, so the second failure needs a capture of its own.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SauveBackupImages());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Impossible de cr\xE9"
            "er la liste des backups de fichiers images.\n");
}

}  // namespace
}  // namespace store_test
