/*
 * Checks how the texts and colours of LookCommun are filled from DONNEES/redirorurazur.lck, a text
 * file with one value on each line. Each test gets its own temporary installation, writes the file
 * or leaves it out, calls ChargeLookRedirorurazur and reads the global. LookCommun outlives a
 * test, so the loader has to put the defaults back itself before it takes any line.
 */
#include "suite/look.h"

#include <gtest/gtest.h>

#include "suite/folders.h"
#include "tests/support/installation.h"

using testing_support::TempInstallation;

namespace {

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override { Dossiers.RepDonnees = inst.Path("DONNEES"); }
  TempInstallation inst;
};

TEST_F(LookTest, MissingFileKeepsTheDefaults) {
  // A leftover from an earlier load: the check for 12632256 below passes only if a load without a
  // file resets the global.
  LookCommun.LookCouleurZorovidi = 1;
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCommun.LookCouleurTitre, 2476028);
  EXPECT_EQ(LookCommun.LookCouleurFond, 16777215);
  EXPECT_EQ(LookCommun.LookNom, "");
  EXPECT_EQ(LookCommun.LookLogo, "");
  EXPECT_EQ(LookCommun.LookCouleurBandeau, 4019795);
  EXPECT_EQ(LookCommun.LookCouleurBoutonFrom, 8421504);
  EXPECT_EQ(LookCommun.LookCouleurBoutonTo, 12632256);
  EXPECT_EQ(LookCommun.LookCouleurBoutonSurvolFrom, 2396927);
  EXPECT_EQ(LookCommun.LookCouleurBoutonSurvolTo, 12582911);
  EXPECT_EQ(LookCommun.LookCouleurZorovidi, 12632256);
  EXPECT_EQ(LookCommun.LookCouleurZorovidiGroupes, 8421504);
}

TEST_F(LookTest, TwelveLinesWithLineSixSkipped) {
  inst.WriteFile("DONNEES/redirorurazur.lck",
                 "111\r\n-16777201\r\nCentre de s\xE9"
                 "curit\xE9\r\nlogo.bmp\r\n555\r\n666\r\n"
                 "777\r\n888\r\n  999\r\n1010abc\r\nxyz\r\n1212\r\n");
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCommun.LookCouleurTitre, 111);
  EXPECT_EQ(LookCommun.LookCouleurFond, -16777201);
  EXPECT_EQ(LookCommun.LookNom,
            "Centre de s\xE9"
            "curit\xE9");
  EXPECT_EQ(LookCommun.LookLogo, "logo.bmp");
  EXPECT_EQ(LookCommun.LookCouleurBandeau, 555);
  EXPECT_EQ(LookCommun.LookCouleurBoutonFrom, 777);
  EXPECT_EQ(LookCommun.LookCouleurBoutonTo, 888);
  EXPECT_EQ(LookCommun.LookCouleurBoutonSurvolFrom, 999);  // leading blanks allowed
  EXPECT_EQ(LookCommun.LookCouleurBoutonSurvolTo, 1010);   // the number ends at the first non-digit
  EXPECT_EQ(LookCommun.LookCouleurZorovidi, 0);            // no digits
  EXPECT_EQ(LookCommun.LookCouleurZorovidiGroupes, 1212);
}

TEST_F(LookTest, ShortFileTakesItsLinesOnly) {
  inst.WriteFile("DONNEES/redirorurazur.lck", "1\n2\nNom\n" + std::string(150, 'L') + "\n");
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCommun.LookCouleurTitre, 1);
  EXPECT_EQ(LookCommun.LookCouleurFond, 2);
  EXPECT_EQ(LookCommun.LookNom, "Nom");
  EXPECT_EQ(LookCommun.LookLogo, std::string(100, 'L'));  // texts cut to 100 characters
  EXPECT_EQ(LookCommun.LookCouleurBandeau, 4019795);
  EXPECT_EQ(LookCommun.LookCouleurZorovidi, 12632256);
}

}  // namespace
