// Cash registers, access controls and measuring points: load, sort and save, new records,
// the camera-list rules; and the loader reports shared by the device-family kinds.
#include "suite/records/till.h"

#include <cstring>
#include <functional>
#include <stdexcept>

#include "suite/records/device.h"
#include "suite/records/monitoring.h"
#include "suite/records/telecommande.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;

// Starts each test with the registers, access controls and measuring points zeroed and their
// counts at 0. Tests fill places directly, even beyond the count, and compare whole records, so
// nothing may remain from an earlier test.
class CaisseTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TableCaisses.ParamCaisses, 0, sizeof TableCaisses.ParamCaisses);
    std::memset(TableAcces.ParamAcces, 0, sizeof TableAcces.ParamAcces);
    std::memset(TableMesures.ParamMesures, 0, sizeof TableMesures.ParamMesures);
    TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures = 0;
  }
};

// Builds a register as a file holds it: code at 29, camera count at 73, ten camera ids from 77,
// model at 117, the automatic-opening flag at 121, then 4,994 bytes of pattern. The cameras follow
// from the id, so register 3 lists 43 and 53.
Bytes CaisseOctets(std::uint32_t id, const std::string& libelle, std::int32_t code) {
  Bytes b(5116);
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle).I32(29, code).Fill(33, 40, '\x11');
  b.I32(73, 2).U32(77, 40 + id).U32(81, 50 + id).I32(117, 1).U8(121, 1);
  b.Fill(122, 4994, static_cast<char>(0x20 + id));
  return b;
}

// Access controls and measuring points share their layout.
Bytes ListeOctets(std::uint32_t id, const std::string& libelle) {
  // Here the count is at 29 and the ten camera ids run from 33 to 72; the pattern after them fills
  // up to 5,072 bytes.
  Bytes b(5072);
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle).I32(29, 3).U32(33, 7).U32(37, 8).U32(41, 9);
  b.Fill(73, 4999, static_cast<char>(0x30 + id));
  return b;
}

// Codes, labels and file order all disagree, so the result -1, 3, 5 can only come from a sort by
// signed code: compared as unsigned, -1 would come last, and by label the order would be A, Y, Z.
TEST_F(CaisseTest, RegistersLoadSortedBySignedCodeAndSaveUnchanged) {
  const std::string c5 = CaisseOctets(1, "Z", 5).str();
  const std::string cm1 = CaisseOctets(2, "Y", -1).str();
  const std::string c3 = CaisseOctets(3, "A", 3).str();
  Ecrit("caisses_v1.dat", c5 + cm1 + c3);
  ASSERT_TRUE(ChargeParametresCaisses());
  ASSERT_EQ(TableCaisses.NbCaisses, 3);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].CodeCaisse), -1);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[1].CodeCaisse), 3);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[2].CodeCaisse), 5);
  const TParamCaisse& c = TableCaisses.ParamCaisses[1];
  EXPECT_STREQ(c.Libelle, "A");
  EXPECT_EQ(Val(c.NbCameras), 2);
  EXPECT_EQ(Val(c.Cameras[1]), 53u);
  EXPECT_EQ(Val(c.Modele), 1);
  EXPECT_EQ(c.OuvertureAutomatique, 1);
  EXPECT_EQ(IndexCaisse(1), 2);
  EXPECT_EQ(IndexCaisse(9), -1);
  EXPECT_EQ(MaxIdCaisses(), 3);
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresCaisses());
  EXPECT_EQ(Lit("caisses_v1.dat"), cm1 + c3 + c5);
  AttendAucunRapport();
}

TEST_F(CaisseTest, AccessAndMeasuringPointsLoadSortedByLabelAndSaveUnchanged) {
  // One row per kind, so both tables go through the same steps; the count is held by address
  // because it is read after the load.
  struct Genre {
    const char* fichier;
    std::function<bool()> charge, sauve;
    std::function<int(std::uint32_t)> index;
    std::function<std::int32_t()> maxId;
    const std::int32_t* nombre;
  };
  const Genre genres[] = {
      {"acces_v1.dat", ChargeParametresAcces, SauveParametresAcces, IndexAcces, MaxIdAcces,
       &TableAcces.NbAcces},
      {"mesures_v1.dat", ChargeParametresMesures, SauveParametresMesures, IndexMesures,
       MaxIdMesures, &TableMesures.NbMesures},
  };
  const std::string b = ListeOctets(1, "b").str();
  const std::string a = ListeOctets(4, "A").str();
  // Labels are compared as capitals: "b" counts as B (0x42) and comes before '_' (0x5F). In plain
  // byte order "_c" would come second, and in lower case first.
  const std::string c = ListeOctets(2, "_c").str();  // '_' sorts after the capitals
  for (const Genre& g : genres) {
    Ecrit(g.fichier, b + c + a);
    ASSERT_TRUE(g.charge()) << g.fichier;
    ASSERT_EQ(*g.nombre, 3);
    EXPECT_EQ(g.index(4), 0) << g.fichier;
    EXPECT_EQ(g.index(1), 1) << g.fichier;
    EXPECT_EQ(g.index(2), 2) << g.fichier;
    EXPECT_EQ(g.maxId(), 4);
    ASSERT_TRUE(g.sauve());
    EXPECT_EQ(Lit(g.fichier), a + b + c) << g.fichier;
  }
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].NbCameras), 3);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].Cameras[2]), 9u);
  EXPECT_EQ(Val(TableMesures.ParamMesures[0].Cameras[0]), 7u);
  EXPECT_FALSE(ConfigModifiee);
  AttendAucunRapport();
}

TEST_F(CaisseTest, NewRegistersTakeTheFirstFreeCodeAndLabel) {
  for (int k = 0; k < 3; ++k) {
    // Filling a place leaves the count alone; the test raises it, as the next free code, label and
    // id depend on the records already counted.
    EXPECT_EQ(InitNouvelleCaisse(TableCaisses.NbCaisses), k + 1);
    ++TableCaisses.NbCaisses;
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Val(TableCaisses.ParamCaisses[k].CodeCaisse), k + 1);
    EXPECT_EQ(GetText(Octets(TableCaisses.ParamCaisses[k]), 8), "CAISSE " + std::to_string(k + 1));
  }
  // The second one is deleted: the following records move down, the last place is cleared.
  TableCaisses.ParamCaisses[1] = TableCaisses.ParamCaisses[2];
  std::memset(&TableCaisses.ParamCaisses[2], 0, sizeof TableCaisses.ParamCaisses[2]);
  TableCaisses.NbCaisses = 2;
  std::memset(&TableCaisses.ParamCaisses[2], 0x7F, 200);  // a used place is cleared by the filler
  // The id goes on from the highest, 3 + 1 = 4, and is not taken from the gap, while code and
  // label both take the freed 2.
  EXPECT_EQ(InitNouvelleCaisse(2), 4);
  Bytes attendu(5116);
  attendu.U32(4, 4).Text(8, "CAISSE 2").I32(29, 2);
  EXPECT_EQ(Octets(TableCaisses.ParamCaisses[2]), attendu.str());
  EXPECT_EQ(InitNouvelleCaisse(100), 0);
}

TEST_F(CaisseTest, NewAccessAndMeasuringPointsTakeTheirPrefixes) {
  EXPECT_EQ(InitNouvelAcces(0), 1);
  TableAcces.NbAcces = 1;
  plat::text::CopyField(TableAcces.ParamAcces[0].Libelle, "ACCES 2");
  EXPECT_EQ(InitNouvelAcces(1), 2);
  Bytes acces(5072);
  acces.U32(4, 2).Text(8, "ACCES 1");
  EXPECT_EQ(Octets(TableAcces.ParamAcces[1]), acces.str());

  TableMesures.NbMesures = 2;
  TableMesures.ParamMesures[0].IdMesures = 6;
  plat::text::CopyField(TableMesures.ParamMesures[0].Libelle, "MESURES 1");
  plat::text::CopyField(TableMesures.ParamMesures[1].Libelle, "mesures 2");
  // Ids 6 and 0 are present, so the highest gives 7.
  EXPECT_EQ(InitNouvellesMesures(2), 7);
  Bytes mesures(5072);
  mesures.U32(4, 7).Text(8, "MESURES 3");  // "mesures 2" is taken without regard to case
  EXPECT_EQ(Octets(TableMesures.ParamMesures[2]), mesures.str());
  EXPECT_EQ(InitNouvelAcces(-1), 0);
  EXPECT_EQ(InitNouvellesMesures(100), 0);
}

TEST_F(CaisseTest, ModelsLimitTheirCameras) {
  EXPECT_EQ(NbCamerasMaxModeleCaisse(kModeleCaisseLeo2), 5);
  EXPECT_EQ(NbCamerasMaxModeleCaisse(kModeleCaisseOmcPruvlan), 1);
  // CaisseOctets builds such a register, and the load test above keeps its two cameras with no
  // change flagged: the limit does not cut down a stored list.
  EXPECT_LT(NbCamerasMaxModeleCaisse(1), 2);  // a register of model 1 with two cameras
  EXPECT_EQ(NbCamerasMaxModeleCaisse(2), 0);
  EXPECT_STREQ(NomModeleCaisse(0), "LEO 2");
  EXPECT_STREQ(NomModeleCaisse(1), "OMC Pruvlan");
  EXPECT_STREQ(NomModeleCaisse(-1), "");
}

TEST_F(CaisseTest, CameraLimitCountsTheOtherRecordsOnly) {
  // Appends a camera to a record's list, which must have a free place. The record is taken as auto
  // so that the three record types can share the code.
  const auto nomme = [](auto& record, std::uint32_t idCamera) {
    record.Cameras[record.NbCameras] = idCamera;
    record.NbCameras = record.NbCameras + 1;
  };
  // Registers: 5 others at most.
  for (int k = 0; k < 4; ++k) nomme(TableCaisses.ParamCaisses[k], 8);
  // Seven registers count, 0 to 6, and four of them name camera 8. A fifth one closes the camera
  // to register 6.
  TableCaisses.NbCaisses = 7;
  EXPECT_TRUE(CameraAffectableCaisse(6, 8));
  nomme(TableCaisses.ParamCaisses[4], 8);
  EXPECT_FALSE(CameraAffectableCaisse(6, 8));
  // Register 4 is one of the five, so from its side only four others name the camera.
  EXPECT_TRUE(CameraAffectableCaisse(4, 8));  // itself is not counted
  EXPECT_TRUE(CameraAffectableCaisse(6, 9));
  nomme(TableCaisses.ParamCaisses[7], 9);  // beyond the count
  // With this loop five places name camera 9, but they lie at 7 to 11, outside the count of 7, so
  // the limit is not reached.
  for (int k = 0; k < 4; ++k) nomme(TableCaisses.ParamCaisses[8 + k], 9);
  EXPECT_TRUE(CameraAffectableCaisse(6, 9));

  // Access controls and measuring points: 10 others at most.
  for (int k = 0; k < 9; ++k) {
    nomme(TableAcces.ParamAcces[k], 8);
    nomme(TableMesures.ParamMesures[k], 8);
  }
  TableAcces.NbAcces = TableMesures.NbMesures = 12;
  // Nine others name the camera, one under the limit; once record 9 names it too, record 10 sees
  // ten and is refused.
  EXPECT_TRUE(CameraAffectableAcces(9, 8));
  EXPECT_TRUE(CameraAffectableMesures(9, 8));
  nomme(TableAcces.ParamAcces[9], 8);
  nomme(TableMesures.ParamMesures[9], 8);
  EXPECT_FALSE(CameraAffectableAcces(10, 8));
  EXPECT_FALSE(CameraAffectableMesures(10, 8));

  // A list whose stored count is out of range is read within its ten places.
  TableAcces.ParamAcces[11].NbCameras = 1000;
  EXPECT_FALSE(CameraAffectableAcces(10, 8));
}

TEST_F(CaisseTest, RemovedCameraLeavesEveryList) {
  const std::uint32_t liste[] = {4, 9, 12};
  for (int k = 0; k < 3; ++k) {
    TableCaisses.ParamCaisses[0].Cameras[k] = TableAcces.ParamAcces[1].Cameras[k] =
        TableMesures.ParamMesures[0].Cameras[k] = liste[k];
  }
  TableCaisses.ParamCaisses[0].NbCameras = TableAcces.ParamAcces[1].NbCameras =
      TableMesures.ParamMesures[0].NbCameras = 3;
  TableAcces.ParamAcces[0].Cameras[0] = 4;  // a list where it sits twice
  TableAcces.ParamAcces[0].Cameras[1] = 4;
  TableAcces.ParamAcces[0].NbCameras = 2;
  TableCaisses.NbCaisses = 1;
  TableAcces.NbAcces = 2;
  TableMesures.NbMesures = 1;
  RetireCameraCaisses(4);
  RetireCameraAcces(4);
  RetireCameraMesures(9);
  // Copies all ten places, not just the counted ones, so an id left behind the shortened list
  // would show.
  const auto liste3 = [](const std::uint32_t* ids) {
    return std::vector<std::uint32_t>(ids, ids + kNbMaxCamerasListe);
  };
  const std::vector<std::uint32_t> sans4 = {9, 12, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint32_t> sans9 = {4, 12, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(liste3(TableCaisses.ParamCaisses[0].Cameras), sans4);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].NbCameras), 2);
  EXPECT_EQ(liste3(TableAcces.ParamAcces[1].Cameras), sans4);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].NbCameras), 0);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].Cameras[0]), 0u);
  EXPECT_EQ(liste3(TableMesures.ParamMesures[0].Cameras), sans9);
  EXPECT_EQ(Val(TableMesures.ParamMesures[0].NbCameras), 2);
  // 0 is what the unused places hold; asking to remove it must not touch the count.
  RetireCameraCaisses(0);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].NbCameras), 2);
}

// The pages' adding of a camera to a working copy: already listed, list full, camera named by
// too many other records, in that order, with the texts of the boxes.
TEST_F(CaisseTest, AddingACameraToAListAndItsRefusals) {
  const auto nomme = [](auto& record, std::uint32_t idCamera) {
    record.Cameras[record.NbCameras] = idCamera;
    record.NbCameras = record.NbCameras + 1;
  };
  // Camera 8 is named by 5 other registers, 10 other access controls and 9 other measuring
  // points; record 0 of each table is the one being edited.
  for (int k = 1; k <= 10; ++k) {
    if (k <= 5) nomme(TableCaisses.ParamCaisses[k], 8);
    nomme(TableAcces.ParamAcces[k], 8);
    if (k <= 9) nomme(TableMesures.ParamMesures[k], 8);
  }
  TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures = 11;
  // The literal is cut after \xE9 because the next letter, e, is a hexadecimal digit and would be
  // read as part of the escape.
  const std::string limite =
      "Une cam\xE9ra ne peut \xEAtre affect\xE9"
      "e \xE0 plus de ";

  // A working copy: adding changes it alone, and the index passed with it tells which stored
  // record to leave out of the count.
  TParamCaisse caisse = TableCaisses.ParamCaisses[0];
  caisse.Modele = kModeleCaisseOmcPruvlan;
  auto v = AjouteCameraCaisse(caisse, 0, 8);
  EXPECT_EQ(v.Resultat, TAjoutCamera::LimiteAtteinte);
  EXPECT_EQ(v.Texte, limite + "5 caisses");
  EXPECT_EQ(v.Titre, "");
  EXPECT_EQ(AjouteCameraCaisse(caisse, 0, 3).Resultat, TAjoutCamera::Ajoutee);
  // The list is already full for model 1, yet the answer is the duplicate, which shows that this
  // check comes first.
  EXPECT_EQ(AjouteCameraCaisse(caisse, 0, 3).Resultat, TAjoutCamera::DejaListee);
  v = AjouteCameraCaisse(caisse, 0, 4);  // model 1 shows one camera
  EXPECT_EQ(v.Resultat, TAjoutCamera::ListePleine);
  EXPECT_EQ(v.Texte, "OMC Pruvlan : 1 cam\xE9ra(s) pour ce mod\xE8le de caisse");
  // Of the calls so far only camera 3 was stored; the refusals wrote nothing to the copy.
  EXPECT_EQ(Bytes(5116).I32(73, 1).U32(77, 3).I32(117, 1).str(), Octets(caisse));
  caisse.Modele = kModeleCaisseLeo2;
  for (std::uint32_t id = 4; id <= 7; ++id) {
    EXPECT_EQ(AjouteCameraCaisse(caisse, 0, id).Resultat, TAjoutCamera::Ajoutee);
  }
  EXPECT_EQ(AjouteCameraCaisse(caisse, 0, 9).Texte,
            "LEO 2 : 5 cam\xE9ra(s) pour ce mod\xE8le de caisse");
  caisse.Modele = 7;  // unknown: the first model's limit
  EXPECT_EQ(AjouteCameraCaisse(caisse, 0, 9).Resultat, TAjoutCamera::ListePleine);
  // The edited register itself does not count among the others: its copy without the camera
  // takes it again.
  TParamCaisse cinquieme = TableCaisses.ParamCaisses[5];
  EXPECT_EQ(AjouteCameraCaisse(cinquieme, 5, 8).Resultat, TAjoutCamera::DejaListee);
  cinquieme.NbCameras = 0;
  cinquieme.Cameras[0] = 0;
  // Records 1 to 4 name the camera besides this one: four others, so there is room for it.
  EXPECT_EQ(AjouteCameraCaisse(cinquieme, 5, 8).Resultat, TAjoutCamera::Ajoutee);

  TParamAcces acces = TableAcces.ParamAcces[0];
  v = AjouteCameraAcces(acces, 0, 8);
  EXPECT_EQ(v.Resultat, TAjoutCamera::LimiteAtteinte);
  EXPECT_EQ(v.Texte, limite + "10 contr\xF4les d'acc\xE8s");
  for (std::uint32_t id = 20; id < 30; ++id) {
    ASSERT_EQ(AjouteCameraAcces(acces, 0, id).Resultat, TAjoutCamera::Ajoutee);
  }
  v = AjouteCameraAcces(acces, 0, 30);
  EXPECT_EQ(v.Resultat, TAjoutCamera::ListePleine);
  EXPECT_EQ(v.Texte, "");  // the page's own message
  EXPECT_EQ(Val(acces.NbCameras), 10);
  EXPECT_EQ(Val(acces.Cameras[9]), 29u);

  TParamMesures mesures = TableMesures.ParamMesures[0];
  EXPECT_EQ(AjouteCameraMesures(mesures, 0, 8).Resultat, TAjoutCamera::Ajoutee);  // the tenth
  // Writing the copy back is what makes it count: records 0 to 9 then name camera 8, ten others as
  // seen from record 10.
  TableMesures.ParamMesures[0] = mesures;  // stored: now 10 measuring points name it
  TParamMesures onzieme = TableMesures.ParamMesures[10];
  v = AjouteCameraMesures(onzieme, 10, 8);
  EXPECT_EQ(v.Resultat, TAjoutCamera::LimiteAtteinte);
  EXPECT_EQ(v.Texte, limite + "10 point de mesures");
}

TEST_F(CaisseTest, RegisterChecksBeforeStoring) {
  const auto ajoute = [](const char* libelle, std::int32_t code, std::int32_t modele) {
    // The index is the count before the increment, the id below the count after it, so the first
    // register has place 0 and id 1.
    TParamCaisse& c = TableCaisses.ParamCaisses[TableCaisses.NbCaisses++];
    c.IdCaisse = static_cast<std::uint32_t>(TableCaisses.NbCaisses);
    plat::text::CopyField(c.Libelle, libelle);
    c.CodeCaisse = code;
    c.Modele = modele;
  };
  ajoute("NORD", 1, 0);
  ajoute("SUD", 2, 1);
  ajoute("EST", 3, 1);

  // The register at index 0 stored with its own values: conflicts with both others.
  TControleCaisse c = ControleSaisieCaisse(0, "  NORD ", 1, 0, 5);
  EXPECT_FALSE(c.Refuse());
  EXPECT_EQ(c.Libelle, "NORD");
  // A conflict is another register of a different model: the entry has model 0, SUD and EST model
  // 1. It asks for a confirmation and is no refusal.
  EXPECT_EQ(c.NbConflits, 2);
  EXPECT_EQ(c.TexteConflit,
            "Conflit : 2 caisse(s) sont de mod\xE8le diff\xE9rent.\r\n\r\n"
            "Confirmez-vous votre saisie (O/N) ?");
  EXPECT_EQ(c.TexteCameras, "");

  c = ControleSaisieCaisse(0, "NORD", 1, 1, 2);  // model 1 with two cameras; no conflict left
  EXPECT_TRUE(c.Refuse());
  EXPECT_TRUE(c.TropDeCameras);
  EXPECT_EQ(c.TexteCameras,
            "1 cam\xE9ra(s) associ\xE9"
            "e(s) au plus pour ce mod\xE8le de caisse\r\n");
  EXPECT_EQ(c.TexteConflit, "");

  c = ControleSaisieCaisse(0, " \t ", 1, 0, 0);
  EXPECT_TRUE(c.LibelleVide);
  EXPECT_EQ(c.Libelle, "");

  // Code 9 is free, so the label check is seen alone; the next entry does the reverse with a free
  // label and code 3.
  c = ControleSaisieCaisse(0, "sud", 9, 0, 0);  // the label compared without ASCII case
  EXPECT_TRUE(c.LibelleDoublon);
  EXPECT_FALSE(c.CodeDoublon);
  c = ControleSaisieCaisse(0, "OUEST", 3, 0, 0);
  EXPECT_FALSE(c.LibelleDoublon);
  EXPECT_TRUE(c.CodeDoublon);
  // SUD is counted first, then EST holds code 3 and ends the search before its own model is
  // counted; a full pass would give 2.
  EXPECT_EQ(c.NbConflits, 1);  // the search ended at the register that has the code
  EXPECT_EQ(c.TexteConflit, "");
  c = ControleSaisieCaisse(2, "EST", 3, 1, 1);  // itself is not a duplicate
  EXPECT_FALSE(c.Refuse());
  EXPECT_EQ(c.NbConflits, 1);
}

// Loader reports of the kinds whose read and seek errors go under the loader's name, and
// the message each reports when handling a record raises.
TEST_F(CaisseTest, LoaderReportsOfTheDeviceFamily) {
  // Ties each kind's descriptor to its loader and to the message expected when a record raises.
  // The descriptor is held by address because the test swaps its check for a while.
  struct Genre {
    TTypeEnregistrement* type;
    std::function<bool()> charge;
    const char* exception;  // nullptr: none of its own
  };
  const Genre genres[] = {
      {&TableCaisses.TypeCaisses, ChargeParametresCaisses,
       "erreur : chargement param\xE8tres Caisses"},
      {&TableAcces.TypeAcces, ChargeParametresAcces, "erreur : chargement param\xE8tres Acc\xE8s"},
      {&TableMesures.TypeMesures, ChargeParametresMesures,
       "erreur : chargement param\xE8tres Mesures"},
      {&TableTelecommandes.TypeTelecommandes, ChargeParametresTelecommandes,
       "erreur : chargement param\xE8tres T\xE9l\xE9"
       "commandes"},
      {&TablePeripheriques.TypePeripheriques, ChargeParametresPeripheriques,
       "erreur : chargement param\xE8tres P\xE9ripheriques"},
      {&TableMonitorings.TypeMonitorings, ChargeParametresMonitoring, nullptr},
  };
  Rapports attendus;
  for (const Genre& g : genres) {
    const std::string nom = g.type->NomChargeur;
    // A record and a half (half a record for the single-record kind, which reads no more).
    const std::size_t entiers = g.type->Capacite == 1 ? 0 : 1;
    Ecrit(g.type->NomFichier, std::string(entiers * g.type->Taille + g.type->Taille / 2, '\x01'));
    EXPECT_FALSE(g.charge()) << nom;
    // The loader's own failure comes first, then the read error with the loader's name as caption.
    attendus.push_back({"erreur : " + nom, "Initialisation"});
    attendus.push_back({"erreur : read", nom});

    Ecrit(g.type->NomFichier, std::string(g.type->Taille, '\x01'));
    // The descriptor outlives this test, so its check is kept here and put back after the load;
    // otherwise later loads would raise too.
    bool (*controle)(int) = g.type->Controle;
    // The return type is spelled out because a body that only throws would be deduced as void and
    // not match the pointer.
    g.type->Controle = [](int) -> bool { throw std::runtime_error("record"); };
    EXPECT_FALSE(g.charge()) << nom;
    g.type->Controle = controle;
    if (g.exception != nullptr) attendus.push_back({g.exception, "Initialisation"});
    attendus.push_back({"erreur : " + nom, "Initialisation"});
  }
  EXPECT_EQ(std::string(TableCaisses.TypeCaisses.NomSauveur), "SauveParametresCaisses");
  EXPECT_EQ(std::string(TableAcces.TypeAcces.NomSauveur), "SauveParametresAcces");
  EXPECT_EQ(std::string(TableMesures.TypeMesures.NomSauveur), "SauveParametresMesures");
  EXPECT_EQ(std::string(TableTelecommandes.TypeTelecommandes.NomSauveur),
            "SauveParametresTelecommandes");
  EXPECT_EQ(std::string(TablePeripheriques.TypePeripheriques.NomSauveur),
            "SauveParametresPeripheriques");
  EXPECT_EQ(std::string(TableMonitorings.TypeMonitorings.NomSauveur), "SauveParametresMonitorings");
  // Compares all reports of the loop at once, in order: four for each of the five kinds with a
  // message of their own and three for the last, 23 in all.
  AttendRapports(attendus);
}

TEST_F(CaisseTest, FailedSaveIsReportedUnderTheSaversName) {
  Ecrit("caisses_v1.dat", CaisseOctets(1, "A", 1).str());
  ASSERT_TRUE(ChargeParametresCaisses());
  // Returning false from this hook makes the save fail; the file read back below still holds the
  // whole record.
  AvantRemplacementFichier = [](const std::string&, const std::string&) {
    errno = 0;
    return false;
  };
  EXPECT_FALSE(SauveParametresCaisses());
  AvantRemplacementFichier = nullptr;
  EXPECT_EQ(Lit("caisses_v1.dat"), CaisseOctets(1, "A", 1).str());
  AttendRapports({{"erreur : SauveParametresCaisses", "Initialisation"},
                  {"erreur : write", "SauveParametresCaisses"}});
}

}  // namespace
}  // namespace records_test
