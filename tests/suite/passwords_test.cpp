/*
 * Checks the password scrambling and the conversion of a users file that still holds plain
 * passwords. ChiffreMotDePasse and DechiffreMotDePasse work on whole 21-byte fields.
 * ConvertitMotsDePasse goes through the fixed-size records, scrambles those whose marker is 0 and
 * sets it to 1, using tmp.tmp in the same folder as its work file. The conversion tests build such
 * records in a temporary installation and compare the bytes or the mode of the file afterwards.
 */
#include "suite/passwords.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/paths/paths.h"
#include "suite/folders.h"
#include "suite/startup_load.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"

using testing_support::Bytes;
using testing_support::ReadAll;
using testing_support::TempInstallation;

namespace {

constexpr size_t kUtilisateur = 7873;  // user record size
constexpr size_t kMotDePasse = 39;     // 21-byte password field
constexpr size_t kMarqueur = 2877;     // password-scrambled marker

// Pads the text with zeros to a full field. A text of 21 bytes or more is cut and leaves no
// closing zero.
std::string Champ(const std::string& clair) {
  std::string champ(21, '\0');
  std::memcpy(champ.data(), clair.data(), std::min<size_t>(clair.size(), 21));
  return champ;
}

std::string Chiffre(const std::string& clair) {
  // The output is filled with 0x55 beforehand, so a byte that the function did not write, the
  // closing zero included, would show.
  std::string champ = Champ(clair), sortie(21, '\x55');
  ChiffreMotDePasse(champ.data(), sortie.data());
  return sortie;
}

TEST(MotDePasse, ScrambledFormOfTheDefaultPasswordNeverChanges) {
  // Records on disk hold this form: a change of the table would lock every user out.
  const std::string attendu(
      "\xC5\x89\x34\xA8\x91\x4B\xE8\x06\x7D\xB2\x39\xF4\x68\x1F\xA5\x52\xD9\x0C\x87\x3E\x00", 21);
  EXPECT_EQ(Chiffre("kvmz"), attendu);
}

TEST(MotDePasse, RoundTripAndEmptyText) {
  // Twenty characters are the longest password the field keeps, and the accented ones check bytes
  // above 0x7F.
  const std::string vingt = "abcdefghij\xE9\xE8\xE0klmnopq";
  ASSERT_EQ(vingt.size(), 20u);
  std::string champ = Chiffre(vingt), clair(21, '\x77');
  EXPECT_EQ(champ[20], '\0');
  DechiffreMotDePasse(champ.data(), clair.data());
  EXPECT_EQ(clair, Champ(vingt));

  std::string vide = Chiffre("");
  EXPECT_EQ(vide[20], '\0');
  DechiffreMotDePasse(vide.data(), vide.data());  // in place
  EXPECT_EQ(std::string(vide.c_str()), "");
}

TEST(MotDePasse, TwentyFirstCharacterIsLost) {
  // A field without a closing zero: bytes 0 to 19 survive the round trip, and byte 20 comes back
  // as zero.
  std::string champ = std::string(21, 'z');
  std::string chiffre(21, 0), clair(21, 0);
  ChiffreMotDePasse(champ.data(), chiffre.data());
  DechiffreMotDePasse(chiffre.data(), clair.data());
  EXPECT_EQ(clair, std::string(20, 'z') + '\0');
}

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { Dossiers.RepDonnees = inst.Path("DONNEES"); }
  std::string Fichier() const { return inst.Data("utilisateurs_v1.dat"); }
  // The caller must match the two arguments: marker 0 with a plain password, 1 with a scrambled
  // one. The 0xAB and 0xCD patterns lie outside the fields being converted, so a stray write there
  // shows when whole records are compared.
  static std::string Utilisateur(const std::string& motDePasse, std::uint8_t marqueur) {
    Bytes b(kUtilisateur);
    b.Fill(0, 4, '\xAB').U32(4, 1).Text(8, "jean").Text(kMotDePasse, motDePasse);
    b.U8(kMarqueur, marqueur).Fill(2884, 10, '\xCD');
    return b.str();
  }
  TempInstallation inst;
};

TEST_F(ConversionTest, PlainRecordsAreScrambledOnceAndTheRestKept) {
  const std::string clair = Utilisateur("secret", 0);
  // Only the 20 scrambled bytes are passed; the last byte of the field, at 39 + 20 = 59, is its
  // closing zero.
  const std::string deja = Utilisateur(Chiffre("autre").substr(0, 20), 1);
  testing_support::WriteAll(Fichier(), clair + deja);
  ConvertitMotsDePasse();
  const std::string apres = ReadAll(Fichier());
  ASSERT_EQ(apres.size(), 2 * kUtilisateur);
  std::string attendu = clair;
  // In the first record just two places may change: the 21 bytes from offset 39 and the marker.
  attendu.replace(kMotDePasse, 21, Chiffre("secret"));
  attendu[kMarqueur] = 1;
  EXPECT_EQ(apres.substr(0, kUtilisateur), attendu);
  EXPECT_EQ(apres.substr(kUtilisateur), deja);
  EXPECT_FALSE(inst.Exists("DONNEES/tmp.tmp"));
  // A second start finds nothing to convert.
  ConvertitMotsDePasse();
  EXPECT_EQ(ReadAll(Fichier()), apres);
}

TEST_F(ConversionTest, ConvertedFileLosesATrailingPartialRecord) {
  // The file has 7873 + 7 bytes. The rewritten copy takes whole records only, so the 7 bytes are
  // dropped.
  testing_support::WriteAll(Fichier(), Utilisateur("secret", 0) + "partiel");
  ConvertitMotsDePasse();
  EXPECT_EQ(ReadAll(Fichier()).size(), kUtilisateur);
}

TEST_F(ConversionTest, AlreadyScrambledFileIsLeftUntouched) {
  // The same tail survives here: with no record to convert, the file is not replaced.
  const std::string contenu = Utilisateur("x", 1) + "partiel";
  testing_support::WriteAll(Fichier(), contenu);
  ConvertitMotsDePasse();
  EXPECT_EQ(ReadAll(Fichier()), contenu);
  EXPECT_FALSE(inst.Exists("DONNEES/tmp.tmp"));
}

mode_t Mode(const std::string& chemin) {
  struct stat st {};
  EXPECT_EQ(stat(chemin.c_str(), &st), 0) << chemin;
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  return st.st_mode & 07777;
}

// The users file holds the passwords: created for its owner only, and the converted copy
// that replaces it gives others no access.
TEST_F(ConversionTest, MissingFileIsCreatedEmptyForItsOwnerOnly) {
  ConvertitMotsDePasse();
  ASSERT_TRUE(inst.Exists("DONNEES/utilisateurs_v1.dat"));
  EXPECT_EQ(ReadAll(Fichier()), "");
  EXPECT_EQ(Mode(Fichier()), 0600u);
}

TEST_F(ConversionTest, ConvertedFileGivesOthersNoAccess) {
  testing_support::WriteAll(Fichier(), Utilisateur("secret", 0));
  // Sets the mode outright so that the result does not depend on the umask of the test run.
  ASSERT_EQ(chmod(Fichier().c_str(), 0644), 0);
  ConvertitMotsDePasse();
  ASSERT_EQ(ReadAll(Fichier())[kMarqueur], 1);
  // The owner and group rights of 0644 carry over to the new file; only the read right of others
  // goes.
  EXPECT_EQ(Mode(Fichier()), 0640u);
}

TEST_F(ConversionTest, UsersFileStaysWhenTheWorkFileCannotBeMade) {
  const std::string contenu = Utilisateur("secret", 0);
  testing_support::WriteAll(Fichier(), contenu);
  // A folder in the work file's place: it can be neither deleted nor created as a file.
  ASSERT_TRUE(plat::paths::CreateDir(inst.Data("tmp.tmp")));
  ConvertitMotsDePasse();
  EXPECT_EQ(ReadAll(Fichier()), contenu);
}

}  // namespace
