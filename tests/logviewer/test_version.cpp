// Version information: blocks written by hand in the platform's resource layout, damaged
// blocks, and the block the build links into this test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process/launcher.h"
#include "suite/version/version_information.h"
#include "tests/support/installation.h"
#include "tests/support/source_tree.h"
#include "tests/support/wait.h"

namespace {

std::string U16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string Utf16z(const std::string& ascii) {
  std::string r;
  for (unsigned char c : ascii) r += U16(c);
  return r + U16(0);
}

void Aligne(std::string& b) {
  while (b.size() % 4 != 0) b.push_back('\0');
}

// One node: u16 length, u16 value length, u16 type, key, padding, value, padding, children.
std::string Noeud(const std::string& cle, unsigned type, unsigned longueurValeur,
                  const std::string& valeur, const std::vector<std::string>& enfants = {}) {
  std::string b = "------" + Utf16z(cle);
  Aligne(b);
  b += valeur;
  for (const std::string& e : enfants) {
    Aligne(b);
    b += e;
  }
  b.replace(0, 6, U16(static_cast<unsigned>(b.size())) + U16(longueurValeur) + U16(type));
  return b;
}

std::string Chaine(const std::string& cle, const std::string& valeur) {
  const std::string v = Utf16z(valeur);
  return Noeud(cle, 1, static_cast<unsigned>(v.size() / 2), v);
}

std::string Bloc(const std::vector<std::string>& tables, const std::string& traduction) {
  std::vector<std::string> enfants{Noeud("StringFileInfo", 1, 0, "", tables)};
  if (!traduction.empty())
    enfants.push_back(Noeud("VarFileInfo", 1, 0, "", {Noeud("Translation", 0, 4, traduction)}));
  return Noeud("VS_VERSION_INFO", 0, 52, std::string(52, '\0'), enfants);
}

}  // namespace

TEST(VersionInformation, ReadsTheTableOfTheFirstTranslation) {
  // Language 040c, code page 04e4: the values sit under StringFileInfo\040c04e4.
  const std::string traduction = U16(0x040c) + U16(0x04e4) + U16(0x0409) + U16(0x04b0);
  const std::string bloc =
      Bloc({Noeud("040904b0", 1, 0, "", {Chaine("ProductName", "English")}),
            Noeud("040c04e4", 1, 0, "",
                  {Chaine("CompanyName", "Orvale"), Chaine("ProductName", "KP9"),
                   Chaine("ProductVersion", "9.1"), Chaine("Comments", "")})},
           traduction);
  // The hand layout: the root's length, then its value length (52) and type (0).
  ASSERT_EQ(bloc.substr(2, 4), std::string("\x34\x00\x00\x00", 4));
  const TVersionInformation v(bloc);
  EXPECT_EQ(v.VersionLue, 1);
  EXPECT_EQ(v.BlocVersion, bloc);
  EXPECT_EQ(v.CompanyName, "Orvale");
  EXPECT_EQ(v.ProductName, "KP9");
  EXPECT_EQ(v.ProductVersion, "9.1");
  EXPECT_EQ(v.FileVersion, "");  // missing key: empty, the others still read
  EXPECT_EQ(v.Comments, "");
  EXPECT_EQ(v.InternalName, "");
}

TEST(VersionInformation, NoBlockOrNoTranslationGivesEmptyValues) {
  const TVersionInformation vide{std::string_view()};
  EXPECT_EQ(vide.VersionLue, 0);
  EXPECT_TRUE(vide.BlocVersion.empty());
  const std::string sansTraduction =
      Bloc({Noeud("040c04e4", 1, 0, "", {Chaine("ProductName", "KP9")})}, "");
  const TVersionInformation v(sansTraduction);
  EXPECT_EQ(v.VersionLue, 0);
  EXPECT_EQ(v.ProductName, "");
  EXPECT_FALSE(v.BlocVersion.empty());
}

TEST(VersionInformation, DamagedBlocksAreReadWithinTheirBounds) {
  const std::string bon = Bloc({Noeud("040c04e4", 1, 0, "", {Chaine("ProductName", "KP9")})},
                               U16(0x040c) + U16(0x04e4));
  ASSERT_EQ(TVersionInformation(bon).ProductName, "KP9");
  // Every truncation, and every byte set to 0xFF: nothing is read past the block.
  for (std::size_t n = 0; n < bon.size(); ++n) {
    const TVersionInformation v(std::string_view(bon).substr(0, n));
    EXPECT_EQ(v.ProductName, "") << n;
  }
  for (std::size_t i = 0; i < bon.size(); ++i) {
    std::string abime = bon;
    abime[i] = '\xFF';
    const TVersionInformation v(abime);
    EXPECT_LE(v.ProductName.size(), 4u);  // at most a changed terminator read as a character
  }
  // A string value whose length runs beyond its node is cut at the node.
  std::string long_ = Chaine("ProductName", "KP9");
  long_.replace(2, 2, U16(500));
  const TVersionInformation v(
      Bloc({Noeud("040c04e4", 1, 0, "", {long_})}, U16(0x040c) + U16(0x04e4)));
  EXPECT_EQ(v.ProductName, "KP9");
}

TEST(VersionInformation, TheProgramCarriesItsGeneratedBlock) {
  const std::string bloc = version_block::BlocDuProgramme();
  ASSERT_GE(bloc.size(), 92u);
  EXPECT_EQ(static_cast<unsigned char>(bloc[0]) | (static_cast<unsigned char>(bloc[1]) << 8),
            bloc.size());
  EXPECT_EQ(bloc.substr(2, 4), std::string("\x34\x00\x00\x00", 4));
  EXPECT_EQ(bloc.substr(6, 32), Utf16z("VS_VERSION_INFO"));
  EXPECT_EQ(bloc.substr(38, 2), std::string(2, '\0'));                                // padding
  EXPECT_EQ(bloc.substr(40, 4), std::string("\xBD\x04\xEF\xFE", 4));                  // signature
  EXPECT_EQ(bloc.substr(48, 8), std::string("\x03\x00\x02\x00\x05\x00\x04\x00", 8));  // 2.3.4.5

  std::string traduction;
  bool texte = true;
  ASSERT_TRUE(version_block::ChercheValeur(bloc, "\\VarFileInfo\\Translation", traduction, texte));
  EXPECT_FALSE(texte);
  EXPECT_EQ(traduction, U16(0x040c) + U16(0x04e4));

  const TVersionInformation v;
  EXPECT_EQ(v.VersionLue, 1);
  EXPECT_EQ(v.ProductName, "Consultation KP9 (essai)");
  EXPECT_EQ(v.CompanyName, "Soci\xE9t\xE9 d'essai");
  EXPECT_EQ(v.FileVersion, "2.3.4.5");
  EXPECT_EQ(v.ProductVersion, "2.3.0.0");
  EXPECT_EQ(v.InternalName, "kp9_logviewer_test");
  EXPECT_EQ(v.FileDescription, "Essai de la consultation");
  EXPECT_EQ(v.LegalCopyright, "\xA9 Soci\xE9t\xE9 d'essai");
  EXPECT_EQ(v.LegalTrademarks, "KP9\x99");
  EXPECT_EQ(v.OriginalFilename, "test_logviewer");
  EXPECT_EQ(v.Comments, "Bloc des essais");
  // The string table of the first translation holds the ten keys, each a text node.
  for (const char* cle :
       {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
        "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"}) {
    std::string valeur;
    bool texte = false;
    EXPECT_TRUE(version_block::ChercheValeur(
        bloc, std::string("\\StringFileInfo\\040c04e4\\") + cle, valeur, texte))
        << cle;
    EXPECT_TRUE(texte) << cle;
  }
}

TEST(VersionInformation, TheHistoryViewerFileCarriesItsBlock) {
  // The block as it lies in the program file: the section dumped from the file on disk.
  if (std::string(LV_OBJCOPY).empty()) GTEST_SKIP() << "objcopy is not installed";
  const std::string sortie = ::testing::TempDir() + "kp9_logviewer_version.bin";
  const plat::process::StartResult r =
      plat::process::Start({LV_OBJCOPY, "-O", "binary", "--only-section=kp_version_block",
                            testing_support::BuildPath(LV_PROGRAMME), sortie});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(plat::process::Wait(r.pid, testing_support::kLongWaitMs), 0);
  std::string bloc = testing_support::ReadAll(sortie);
  std::remove(sortie.c_str());
  ASSERT_GE(bloc.size(), 6u);
  bloc.resize(static_cast<unsigned char>(bloc[0]) | (static_cast<unsigned char>(bloc[1]) << 8));
  const TVersionInformation v(bloc);
  EXPECT_EQ(v.VersionLue, 1);
  EXPECT_EQ(v.ProductName, "KP9 Consultation historique");
  EXPECT_EQ(v.FileDescription, "KP9 Consultation historique");
  EXPECT_EQ(v.InternalName, "kp9_logviewer");
  EXPECT_EQ(v.OriginalFilename, "kp9_logviewer");
  EXPECT_EQ(v.CompanyName, "KP9");
  EXPECT_EQ(v.LegalCopyright, "\xA9 KP9");
  EXPECT_EQ(v.LegalTrademarks, "KP9");
  EXPECT_FALSE(v.Comments.empty());
  EXPECT_EQ(v.FileVersion.substr(0, 2), "1.");
  EXPECT_EQ(v.ProductVersion, v.FileVersion);
}
