/*
 * Checks how ChargeLookRedirorurazur fills the global Look variables from a text file in the data
 * folder. The fixture points Dossiers.RepDonnees at a temporary installation; a test then writes
 * the file or leaves it out, calls the loader and reads the globals. Values go to the variables by
 * line position, and those without a line end up with their defaults.
 */
#include "settings/common/look.h"

#include <gtest/gtest.h>

#include "settings/common/folders.h"
#include "tests/support/installation.h"

using testing_support::TempInstallation;

namespace {

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override { Dossiers.RepDonnees = inst.Path("DONNEES"); }
  TempInstallation inst;
};

TEST_F(LookTest, MissingFileKeepsTheDefaults) {
  // A leftover value: even without a file, the load has to put the default back.
  LookCouleurZorovidi = 1;
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCouleurTitre, 2476028);
  EXPECT_EQ(LookCouleurFond, 16777215);
  EXPECT_EQ(LookNom, "");
  EXPECT_EQ(LookLogo, "");
  EXPECT_EQ(LookCouleurBandeau, 4019795);
  EXPECT_EQ(LookCouleurBoutonFrom, 8421504);
  EXPECT_EQ(LookCouleurBoutonTo, 12632256);
  EXPECT_EQ(LookCouleurBoutonSurvolFrom, 2396927);
  EXPECT_EQ(LookCouleurBoutonSurvolTo, 12582911);
  EXPECT_EQ(LookCouleurZorovidi, 12632256);
  EXPECT_EQ(LookCouleurZorovidiGroupes, 8421504);
}

TEST_F(LookTest, TwelveLinesWithLineSixSkipped) {
  // The literal is split after \xE9 because the c that follows is a hex digit and would be read as
  // part of the escape.
  inst.WriteFile("DONNEES/redirorurazur.lck",
                 "111\r\n-16777201\r\nCentre de s\xE9"
                 "curit\xE9\r\nlogo.bmp\r\n555\r\n666\r\n"
                 "777\r\n888\r\n  999\r\n1010abc\r\nxyz\r\n1212\r\n");
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCouleurTitre, 111);
  EXPECT_EQ(LookCouleurFond, -16777201);
  EXPECT_EQ(LookNom,
            "Centre de s\xE9"
            "curit\xE9");
  EXPECT_EQ(LookLogo, "logo.bmp");
  EXPECT_EQ(LookCouleurBandeau, 555);
  EXPECT_EQ(LookCouleurBoutonFrom, 777);
  EXPECT_EQ(LookCouleurBoutonTo, 888);
  EXPECT_EQ(LookCouleurBoutonSurvolFrom, 999);  // leading blanks allowed
  EXPECT_EQ(LookCouleurBoutonSurvolTo, 1010);   // the number ends at the first non-digit
  EXPECT_EQ(LookCouleurZorovidi, 0);            // no digits
  EXPECT_EQ(LookCouleurZorovidiGroupes, 1212);
}

TEST_F(LookTest, ShortFileTakesItsLinesOnly) {
  // Bare LF line ends are accepted too.
  inst.WriteFile("DONNEES/redirorurazur.lck", "1\n2\nNom\n" + std::string(150, 'L') + "\n");
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCouleurTitre, 1);
  EXPECT_EQ(LookCouleurFond, 2);
  EXPECT_EQ(LookNom, "Nom");
  EXPECT_EQ(LookLogo, std::string(100, 'L'));  // texts cut to 100 characters
  EXPECT_EQ(LookCouleurBandeau, 4019795);
  EXPECT_EQ(LookCouleurZorovidi, 12632256);
}

}  // namespace
