// The alarm recipient record: layout, load-time repair, sort, save, new recipients.
#include <cstring>

#include "suite/records/recipient.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetText;

using DestinataireTest = RecordsTest;

// The parts add up to 373 bytes of fields plus a 4995-byte tail, 5368 in all. The nonzero filler
// at 0, 29 and 373 shows whether load, repair and save leave those bytes alone.
Bytes DestinataireOctets(std::uint32_t id, const std::string& libelle) {
  Bytes b(5368);
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle).Fill(29, 10, '\x11');
  b.Text(39, "veille@exemple.fr").Text(140, "+33 1 23 45 67 89").Text(191, "10.0.0.7");
  b.I32(231, 7001).I32(235, 1).Text(239, "ALARME %s");
  // The durations 255 here and 3600 below are the top of their ranges, so loading this record
  // unchanged also shows that the upper bounds are kept.
  b.U32(340, 12).I32(344, 3).I32(348, 1).I32(352, 255);
  b.U32(356, 8).I32(360, 15).I32(364, 3600).U8(368, 1).U32(369, 4);
  b.Fill(373, 4995, '\x33');
  return b;
}

TEST_F(DestinataireTest, FieldsSitAtTheirFileOffsets) {
  Ecrit("destinataires_v1.dat", DestinataireOctets(6, "Gardien").str());
  ASSERT_TRUE(ChargeParametresDestinataires());
  const TParamDestinataire& d = TableDestinataires.ParamDestinataires[0];
  EXPECT_STREQ(d.Email, "veille@exemple.fr");
  EXPECT_STREQ(d.Telephone, "+33 1 23 45 67 89");
  EXPECT_STREQ(d.IpNotif, "10.0.0.7");
  EXPECT_EQ(Val(d.PortNotif), 7001);
  EXPECT_EQ(Val(d.ProtocoleNotif), 1);
  EXPECT_STREQ(d.MsgNotif, "ALARME %s");
  EXPECT_EQ(Val(d.PeriphSortie), 12u);
  EXPECT_EQ(Val(d.NoSortie), 3);
  EXPECT_EQ(Val(d.EtatSortie), 1);
  EXPECT_EQ(Val(d.DureeSortie), 255);
  EXPECT_EQ(Val(d.CameraPreset), 8u);
  EXPECT_EQ(Val(d.NoPreset), 15);
  EXPECT_EQ(Val(d.DureePreset), 3600);
  EXPECT_EQ(d.SortieStable, 1);
  EXPECT_EQ(Val(d.EcranMonitoring), 4u);
  EXPECT_FALSE(ConfigModifiee);
  AttendAucunRapport();
}

TEST_F(DestinataireTest, TableLoadsSortedByLabelAndSavesUnchanged) {
  // Ids and file order both differ from label order, so the lookups below can only succeed on a
  // sorted table.
  const std::string a = DestinataireOctets(1, "Zoe").str(),
                    b = DestinataireOctets(7, "_nuit").str(),
                    c = DestinataireOctets(3, "astreinte").str();
  Ecrit("destinataires_v1.dat", a + b + c);
  ASSERT_TRUE(ChargeParametresDestinataires());
  ASSERT_EQ(TableDestinataires.NbDestinataires, 3);
  EXPECT_EQ(IndexDestinataire(3), 0);
  EXPECT_EQ(IndexDestinataire(1), 1);
  EXPECT_EQ(IndexDestinataire(7), 2);  // "_" sorts after the capitals
  EXPECT_EQ(IndexDestinataire(2), -1);
  EXPECT_EQ(MaxIdDestinataires(), 7);
  ASSERT_TRUE(SauveParametresDestinataires());
  // Letters are compared as capitals, which gives A, Z, then "_" (0x41, 0x5A, 0x5F). Folding to
  // small letters would put "_nuit" first, as 0x5F is below 0x61.
  EXPECT_EQ(Lit("destinataires_v1.dat"), c + a + b);
  AttendAucunRapport();
}

TEST_F(DestinataireTest, RepairBringsDurationsAndPortIntoRange) {
  struct Cas {
    std::int32_t port, dureeSortie, dureePreset;
    std::int32_t portAttendu, sortieAttendue, presetAttendu;
  };
  // Each row spoils all three fields at once. Values that are too low end at 1, 2 and 5, and
  // values that are too high at 65535, 255 and 3600.
  const Cas cas[] = {
      {0, 300, 2, 1, 255, 5},
      {70000, 1, 5000, 65535, 2, 3600},
      {-8, -1, -1, 1, 2, 5},
  };
  for (const Cas& c : cas) {
    Bytes stocke = DestinataireOctets(1, "D");
    stocke.I32(231, c.port).I32(352, c.dureeSortie).I32(364, c.dureePreset);
    Ecrit("destinataires_v1.dat", stocke.str());
    ConfigModifiee = false;
    ASSERT_TRUE(ChargeParametresDestinataires());
    // The expected record starts from the stored bytes, so a repair that touched any other field
    // would fail the comparison.
    Bytes attendu = stocke;
    attendu.I32(231, c.portAttendu).I32(352, c.sortieAttendue).I32(364, c.presetAttendu);
    EXPECT_EQ(Octets(TableDestinataires.ParamDestinataires[0]), attendu.str()) << c.port;
    EXPECT_TRUE(ConfigModifiee) << c.port;
  }
  // The lower ends of the ranges are kept.
  Ecrit("destinataires_v1.dat",
        DestinataireOctets(1, "D").I32(231, 1).I32(352, 2).I32(364, 5).str());
  ConfigModifiee = false;
  ASSERT_TRUE(ChargeParametresDestinataires());
  EXPECT_FALSE(ConfigModifiee);
  // An index equal to kNbMaxDestinataires gives false, the same answer as for a record that needed
  // no repair.
  EXPECT_FALSE(ControleDestinataire(kNbMaxDestinataires));
}

TEST_F(DestinataireTest, PartialRecordIsAReadError) {
  // Ten stray bytes after a whole record make the load fail, yet the record before them stays in
  // the table.
  Ecrit("destinataires_v1.dat", DestinataireOctets(1, "A").str() + std::string(10, '\x01'));
  EXPECT_FALSE(ChargeParametresDestinataires());
  EXPECT_EQ(TableDestinataires.NbDestinataires, 1);
  AttendRapports({{"erreur : ChargeParametresDestinataires", "Initialisation"},
                  {"erreur: read, ChargeParametresDestinataires", "Initialisation"}});
}

// These tests build the table in memory and load no file, so the places and the count left by
// earlier tests have to be cleared first.
class NouveauDestinataireTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TableDestinataires.ParamDestinataires, 0,
                sizeof TableDestinataires.ParamDestinataires);
    TableDestinataires.NbDestinataires = 0;
  }
  // Sets the id and label at the first place after the count, then raises the count. The other
  // fields stay as they were, and there is no check for a full table.
  void Ajoute(std::uint32_t id, const char* libelle) {
    TableDestinataires.ParamDestinataires[TableDestinataires.NbDestinataires].IdDestinataire = id;
    plat::text::CopyField(
        TableDestinataires.ParamDestinataires[TableDestinataires.NbDestinataires].Libelle, libelle);
    ++TableDestinataires.NbDestinataires;
  }
};

TEST_F(NouveauDestinataireTest, NewRecipientDefaults) {
  Ajoute(3, "DEST 1");
  // The place is filled with 0x5C first, so the comparison with a zeroed record proves that old
  // content is wiped before the defaults are set.
  std::memset(&TableDestinataires.ParamDestinataires[1], 0x5C, sizeof(TParamDestinataire));
  EXPECT_EQ(InitNouveauDestinataire(1), 4);
  EXPECT_EQ(Octets(TableDestinataires.ParamDestinataires[1]),
            Bytes(5368).U32(4, 4).Text(8, "DEST 2").I32(231, 1).I32(352, 2).I32(364, 5).str());
  // The new record is not counted yet: the caller has to raise the count to make it part of the
  // table.
  EXPECT_EQ(TableDestinataires.NbDestinataires, 1);
  // 0 marks a refused index and cannot be mistaken for an id, since new ids start at 1.
  EXPECT_EQ(InitNouveauDestinataire(-1), 0);
}

// Number 1 is taken by "dest 1" because case is ignored. Number 2 is free because "DEST 2X" is a
// different label as a whole, not a match on its beginning. The gap is used even though "DEST 3"
// exists.
TEST_F(NouveauDestinataireTest, LabelSearch) {
  Ajoute(1, "dest 1");
  Ajoute(2, "DEST 3");
  Ajoute(3, "DEST 2X");
  InitNouveauDestinataire(TableDestinataires.NbDestinataires);
  EXPECT_EQ(GetText(Octets(TableDestinataires.ParamDestinataires[3]), 8), "DEST 2");
  std::memset(TableDestinataires.ParamDestinataires, 0,
              sizeof TableDestinataires.ParamDestinataires);
  TableDestinataires.NbDestinataires = 0;
  EXPECT_EQ(InitNouveauDestinataire(0), 1);
  EXPECT_EQ(GetText(Octets(TableDestinataires.ParamDestinataires[0]), 8), "DEST 1");
}

}  // namespace
}  // namespace records_test
