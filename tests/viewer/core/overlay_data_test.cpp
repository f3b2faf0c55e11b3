/*
 * Checks how the data overlaid on the pictures is chosen and read. ChargeIncrustations looks at
 * the register, access and measure files, raises at most one family flag in EtatIncrustations and
 * asks for windows through a callback. The Lit...Camera functions then find the records that name
 * a given camera on a given site. The last cases cover the LEO presentation table and the device
 * names. All of them work on files written into the fixture's temporary installation and on the
 * shared globals ModeleSites, EtatIncrustations and TableLeo.
 */
#include "viewer/core/overlay_data.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/viewer/core/sites_fixture.h"

namespace sites_test {
namespace {

using Creations = std::vector<std::pair<TFenetresIncrustation, int>>;
// Enregistre is a free function with no state of its own, so the requests are gathered here, in
// call order. Loads only append, so the list must be cleared between them.
Creations creations;
void Enregistre(TFenetresIncrustation genre, int nombre) {
  creations.emplace_back(genre, nombre);
}

class Incrustations : public SitesTest {
 protected:
  void SetUp() override {
    SitesTest::SetUp();
    creations.clear();
  }
  // Joins the names of all raised flags, so a result of "LEO" also proves that the other three are
  // down.
  static std::string Famille() {
    std::string f;
    if (EtatIncrustations.IncrustLEO) f += "LEO";
    if (EtatIncrustations.IncrustOMC) f += "OMC";
    if (EtatIncrustations.IncrustAXC) f += "AXC";
    if (EtatIncrustations.IncrustMES) f += "MES";
    return f;
  }
};

// The fourth argument is the register model: 0 makes a LEO register, 1 an OMC one. The camera
// lists are empty because the family choice does not look at them.
const std::string kLeo = OctetsCaisse(1, "Leo", 1, 0, {});
const std::string kOmc = OctetsCaisse(2, "Omc", 2, 1, {});
const std::string kAcces = OctetsAcces(1, "Porte", {});

// Ranking shown by the table: LEO, OMC, access, measures. One LEO register is enough even after an
// OMC one in the same file. A file too short for one full record counts as empty, so the choice
// passes to the next file.
TEST_F(Incrustations, FamilyChoiceOnASingleRecorder) {
  struct Cas {
    std::string caisses, acces, mesures, famille;
  };
  const std::vector<Cas> cas = {
      {"", "", "", ""},
      {kOmc + kOmc, "", "", "OMC"},
      {kOmc + kLeo, kAcces, kAcces, "LEO"},
      {"", kAcces, kAcces, "AXC"},
      {"", "", kAcces, "MES"},
      {"", kAcces.substr(0, 100), kAcces, "MES"},  // a short record is no record
      {kOmc.substr(0, 5000), kAcces, "", "AXC"},
  };
  for (const auto& c : cas) {
    for (const auto& [nom, octets] : {std::pair{"caisses_v1.dat", c.caisses},
                                      {"acces_v1.dat", c.acces},
                                      {"mesures_v1.dat", c.mesures}}) {
      // The previous case's file is removed first, so an empty string means no file at all.
      std::filesystem::remove(inst_.Data(nom));
      if (!octets.empty()) Donnees(nom, octets);
    }
    ChargeIncrustations(ModeleSites, &Enregistre);
    EXPECT_EQ(Famille(), c.famille) << c.famille;
    EXPECT_EQ(ModeleSites.NbSites, 1);
  }
}

// Compares the order of the requests too: register windows come before the 16 MultiVue windows,
// keypads and measures after them.
TEST_F(Incrustations, WindowsOfTheFamilyAndTheExtraPictureWindows) {
  Donnees("caisses_v1.dat", kLeo);
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(creations, (Creations{{TFenetresIncrustation::Caisses, 32},
                                  {TFenetresIncrustation::MultiVue, 16}}));
  creations.clear();
  Donnees("caisses_v1.dat", kOmc);
  // With ModeDirectX at 1 the MultiVue windows are not requested; only the family's own remain.
  EtatIncrustations.ModeDirectX = 1;
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(creations, (Creations{{TFenetresIncrustation::CaissesOMC, 32}}));
  creations.clear();
  std::filesystem::remove(inst_.Data("caisses_v1.dat"));
  Donnees("acces_v1.dat", kAcces);
  EtatIncrustations.ModeDirectX = 0;
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(creations, (Creations{{TFenetresIncrustation::MultiVue, 16},
                                  {TFenetresIncrustation::Claviers, 32}}));
  creations.clear();
  std::filesystem::remove(inst_.Data("acces_v1.dat"));
  Donnees("mesures_v1.dat", kAcces);
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(creations, (Creations{{TFenetresIncrustation::MultiVue, 16},
                                  {TFenetresIncrustation::Mesures, 32}}));
}

// The LEO file is present and still gives no family in this mode. The rights server address is
// taken from zones.ini, and the MultiVue windows are requested all the same.
TEST_F(Incrustations, ZonesModeHasNoFamilyButReadsTheZones) {
  ModeleSites.ModeZones = 1;
  ASSERT_TRUE(ModeleSites.AlloueZones());
  Donnees("caisses_v1.dat", kLeo);
  inst_.WriteFile("zones.ini", "ZONES\n10.9.9.9\n");
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(Famille(), "");
  EXPECT_STREQ(ModeleSites.AdresseServeurDroits, "10.9.9.9");
  EXPECT_EQ(creations, (Creations{{TFenetresIncrustation::MultiVue, 16}}));
  BlocLEO bloc;
  std::int32_t omc = 7;
  // Stale values, 3 here and 7 above, show that the call writes 0 to both outputs.
  bloc.Nb = 3;
  LitCaissesCamera(ModeleSites, 1, bloc, 0, omc);
  EXPECT_EQ(bloc.Nb, 0);
  EXPECT_EQ(omc, 0);
}

// Each site has a folder named after it in sites.ini. Registers in any of these folders count for
// the family, and LEO on site B outranks OMC on site A. The flags are worked out afresh on each
// load, so removing a file and loading again moves the choice on.
TEST_F(Incrustations, MultiSiteFamilyFromAnySiteRegistersButKeypadsFromTheMainFolder) {
  ModeleSites.ModeMulti = 1;
  Donnees("sites.ini", "2\nA\n10.0.0.1\n6000\nB\n10.0.0.2\n6000\n");
  Donnees("A/caisses_v1.dat", kOmc);
  Donnees("B/caisses_v1.dat", kOmc + kLeo);
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(ModeleSites.NbSites, 2);
  EXPECT_EQ(Famille(), "LEO");

  std::filesystem::remove(inst_.Data("B/caisses_v1.dat"));
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(Famille(), "OMC");

  std::filesystem::remove(inst_.Data("A/caisses_v1.dat"));
  Donnees("A/acces_v1.dat", OctetsAcces(1, "Porte A", {4}));
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(Famille(), "");  // a site's own keypads do not decide the family...
  BlocAXC bloc;
  LitAccesCamera(ModeleSites, 4, bloc, 0);  // ...but name that site's cameras
  ASSERT_EQ(bloc.Nb, 1);
  EXPECT_STREQ(bloc.Acces[0].Libelle, "Porte A");
  // The last argument is the site's index from 0: 0 was A, and 1 is B, which has no access file.
  LitAccesCamera(ModeleSites, 4, bloc, 1);
  EXPECT_EQ(bloc.Nb, 0);
  Donnees("acces_v1.dat", kAcces);
  ChargeIncrustations(ModeleSites, &Enregistre);
  EXPECT_EQ(Famille(), "AXC");
}

// Eight registers are written; the first names only camera 9 and is passed over. The others have
// camera 5 in second place, so the whole list must be searched, not just its head.
TEST_F(SitesTest, RegistersNamingACamera) {
  std::vector<std::string> caisses;
  caisses.push_back(OctetsCaisse(1, "Autre", 50, 0, {9}));
  for (int i = 1; i <= 7; ++i) {
    caisses.push_back(
        OctetsCaisse(10 + i, "Caisse " + std::to_string(i), 100 + i, 0, {9, 5}, i == 2));
  }
  Donnees("caisses_v1.dat", Concat(caisses));
  BlocLEO bloc;
  std::int32_t omc = -1;
  LitCaissesCamera(ModeleSites, 5, bloc, 0, omc);
  ASSERT_EQ(bloc.Nb, 5);  // the first five of seven
  EXPECT_EQ(bloc.Caisses[0].CodeCaisse, 101);
  EXPECT_STREQ(bloc.Caisses[0].LibelleCaisse, "Caisse 1");
  EXPECT_EQ(bloc.Caisses[0].OuvertureAuto, 0);
  EXPECT_EQ(bloc.Caisses[1].OuvertureAuto, 1);
  EXPECT_EQ(bloc.Caisses[4].CodeCaisse, 105);
  EXPECT_EQ(omc, 0);
  EXPECT_EQ(EtatIncrustations.CamerasAvecLEO, 1);
  EXPECT_EQ(EtatIncrustations.CamerasAvecOMC, 0);

  // An OMC register is not counted in Nb: its number goes to omc and its label to the first place
  // of the block. Model 3 is neither LEO nor OMC and is ignored.
  Donnees("caisses_v1.dat", Concat({OctetsCaisse(1, "Registre OMC", 77, 1, {5}),
                                    OctetsCaisse(2, "Autre modele", 78, 3, {5})}));
  LitCaissesCamera(ModeleSites, 5, bloc, 0, omc);
  EXPECT_EQ(bloc.Nb, 0);
  EXPECT_STREQ(bloc.Caisses[0].LibelleCaisse, "Registre OMC");
  EXPECT_EQ(omc, 77);
  EXPECT_EQ(EtatIncrustations.CamerasAvecOMC, 1);

  // A camera count beyond the list's places reads the list only.
  Bytes faux(kTailleCaisse);
  // The record claims 1000 cameras. The list starts at offset 77 with 4 bytes per camera, so the 5
  // sits at 77 + 48 = 125, just after twelve places, and must not be found.
  faux.U32(4, 1).Text(8, "Faux").I32(73, 1000).U32(77 + 4 * 12, 5);
  Donnees("caisses_v1.dat", faux.str());
  LitCaissesCamera(ModeleSites, 5, bloc, 0, omc);
  EXPECT_EQ(bloc.Nb, 0);
  std::filesystem::remove(inst_.Data("caisses_v1.dat"));
  // With the file gone, the old count of 2 must be cleared and not kept.
  bloc.Nb = 2;
  LitCaissesCamera(ModeleSites, 5, bloc, 0, omc);
  EXPECT_EQ(bloc.Nb, 0);
}

TEST_F(SitesTest, AccessControlsAndMeasuringPointsNamingACamera) {
  std::vector<std::string> acces;
  for (int i = 1; i <= 6; ++i) acces.push_back(OctetsAcces(i, "Acces " + std::to_string(i), {5}));
  // Ten bytes of a record at the end of the file; the reader has to cope with the cut.
  acces.push_back(kAcces.substr(0, 10));
  Donnees("acces_v1.dat", Concat(acces));
  BlocAXC bloc;
  LitAccesCamera(ModeleSites, 5, bloc, 0);
  ASSERT_EQ(bloc.Nb, 5);
  EXPECT_STREQ(bloc.Acces[4].Libelle, "Acces 5");
  EXPECT_EQ(EtatIncrustations.CamerasAvecAXC, 1);
  LitAccesCamera(ModeleSites, 6, bloc, 0);
  EXPECT_EQ(bloc.Nb, 0);

  std::int32_t nb = 9;
  LitMesuresCamera(ModeleSites, 5, nb, 0);
  EXPECT_EQ(nb, 0);  // no file
  Donnees("mesures_v1.dat", Concat({OctetsAcces(1, "M1", {3}), OctetsAcces(2, "M2", {4, 5}),
                                    OctetsAcces(3, "M3", {5})}));
  LitMesuresCamera(ModeleSites, 5, nb, 0);
  // M2 and M3 both name camera 5, yet the result is 1: it says whether there is a measuring point,
  // not how many.
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(EtatIncrustations.CamerasAvecMES, 1);
  LitMesuresCamera(ModeleSites, 6, nb, 0);
  EXPECT_EQ(nb, 0);
}

// One entry per line after the header, with tab-separated columns: code, colour, then four
// options. Codes of three or five characters and the line without a tab are dropped, which leaves
// seven entries, the second TOTL included.
TEST_F(SitesTest, LeoTableFromLeoIni) {
  inst_.WriteFile("leo.ini",
                  "CODE\tCOULEUR\tGRAS\n"
                  "ABC\tr\tOUI\n"
                  "ABCDE\tr\tOUI\n"
                  "VIDE\t\r\n"
                  "TOTL\tVert\tOUI\tNON\tOUI\tOUI et la suite\r\n"
                  "BARR\tbleu\t\tOUI\t\tNON\n"
                  "JAUN\tjaune\tOUIOUI\n"
                  "ROUG\tR\n"
                  "AUTR\tx\tOUI\n"
                  "TOTL\tr\n"
                  "SANS TAB\n");
  LitTableLeo();
  ASSERT_EQ(TableLeo.NbEntreesLeo, 7);
  TPresentationLeo p;
  ASSERT_EQ(CherchePresentationLeo("VIDE", p), 1);
  EXPECT_EQ(p.Couleur, 0);
  EXPECT_EQ(p.Gras + p.Barre + p.Option3 + p.Option4, 0);
  ASSERT_EQ(CherchePresentationLeo("TOTL", p), 1);  // the first of two entries
  EXPECT_EQ(p.Couleur, 0x008000);
  EXPECT_EQ(p.Gras, 1);
  EXPECT_EQ(p.Barre, 0);
  EXPECT_EQ(p.Option3, 1);
  // "OUI et la suite" is accepted in the last column, while "OUIOUI" in the JAUN line does not set
  // Gras.
  EXPECT_EQ(p.Option4, 1);
  ASSERT_EQ(CherchePresentationLeo("BARR", p), 1);
  EXPECT_EQ(p.Couleur, 0x804000);
  EXPECT_EQ(p.Gras, 0);
  // Empty columns keep their place: the OUI after two tabs belongs to Barre, not to Gras.
  EXPECT_EQ(p.Barre, 1);
  EXPECT_EQ(p.Option4, 0);
  ASSERT_EQ(CherchePresentationLeo("JAUN", p), 1);
  EXPECT_EQ(p.Couleur, 0x00FFFF);
  EXPECT_EQ(p.Gras, 0);
  ASSERT_EQ(CherchePresentationLeo("ROUG", p), 1);
  EXPECT_EQ(p.Couleur, 0x0000FF);  // the last field of a line ends with the line
  ASSERT_EQ(CherchePresentationLeo("AUTR", p), 1);
  // An unknown colour gives 0 but does not spoil the rest of the line.
  EXPECT_EQ(p.Couleur, 0);
  EXPECT_EQ(p.Gras, 1);
  // Codes are compared with case.
  EXPECT_EQ(CherchePresentationLeo("totl", p), 0);
  EXPECT_EQ(CherchePresentationLeo("ABC", p), 0);
  EXPECT_EQ(CherchePresentationLeo("CODE", p), 0);  // the header is not an entry
  EXPECT_EQ(p.Couleur, 0);

  // Loading again without the file must empty the table, not keep the seven old entries.
  std::filesystem::remove(inst_.Path("leo.ini"));
  LitTableLeo();
  EXPECT_EQ(TableLeo.NbEntreesLeo, 0);
}

// Codes run from 1000 to 1509, always four characters. The table stops at 500 entries, so 1499 is
// the last one kept and 1500 the first one dropped.
TEST_F(SitesTest, LeoTableHoldsFiveHundredEntries) {
  std::string s = "entete\n";
  for (int i = 0; i < 510; ++i) s += std::to_string(1000 + i) + "\tr\n";
  inst_.WriteFile("leo.ini", s);
  LitTableLeo();
  EXPECT_EQ(TableLeo.NbEntreesLeo, 500);
  TPresentationLeo p;
  EXPECT_EQ(CherchePresentationLeo("1499", p), 1);
  EXPECT_EQ(CherchePresentationLeo("1500", p), 0);
}

// The result is the device's name followed by the second argument in brackets. A missing file and
// an unknown code both give an empty string, and a 30-character name is not cut to make room for
// the number.
TEST_F(SitesTest, DeviceNames) {
  EXPECT_STREQ(NomPeripherique(7, 2), "");
  Donnees("peripheriques_v2.dat", Concat({OctetsPeripherique(3, "Autre", 0, ""),
                                          OctetsPeripherique(7, "Relais couloir", 0, ""),
                                          OctetsPeripherique(8, std::string(30, 'L'), 0, "")}));
  EXPECT_STREQ(NomPeripherique(7, 2), "Relais couloir (2)");
  EXPECT_EQ(std::string(NomPeripherique(8, 10)), std::string(30, 'L').append(" (10)"));
  EXPECT_STREQ(NomPeripherique(9, 1), "");
}

}  // namespace
}  // namespace sites_test
