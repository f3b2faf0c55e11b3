// The alarm rule record: layout, load-time repair, sort, save, new rules; and the report
// names of the five alarm-side kinds.
#include <cstring>
#include <filesystem>
#include <functional>

#include "suite/records/alarm.h"
#include "suite/records/holiday.h"
#include "suite/records/map.h"
#include "suite/records/recipient.h"
#include "suite/records/transmitter.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

using AlarmeTest = RecordsTest;

// Offsets of the three id lists. Cameras and recipients take 4 bytes each; an input takes 8, the
// device id and then the input number, so input n starts at 1120 + 8 * n. The byte just before
// each list (718, 1119, 1930) is the flag that makes the rule apply to everything.
constexpr std::size_t kCameras = 719, kEntrees = 1120, kDestinataires = 1931;

// A rule as the page writes it: listed cameras, inputs and recipients, a schedule cell,
// some triggers and actions, patterns in the unread areas.
Bytes AlarmeOctets(std::uint32_t id, const std::string& libelle) {
  Bytes b(7331);
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle).Fill(29, 10, '\x11');
  // The schedule starts at 39 with 96 quarter-hour bytes for each day, Monday first. Tuesday is
  // day 1 and 08:15 is quarter 8 * 4 + 1 = 33, which gives offset 168.
  b.U8(39 + 96 + 33, 1);      // Tuesday 08:15
  // The last cell of the schedule, at offset 710, right before the trigger flags that start at
  // 711.
  b.U8(39 + 6 * 96 + 95, 1);  // Sunday and holidays 23:45
  b.U8(711, 1).U8(714, 1).U8(717, 1);
  b.U32(kCameras, 3).U32(kCameras + 4, 7);
  b.U32(kEntrees, 12).I32(kEntrees + 4, 2);
  b.U8(1920, 1).U8(1926, 1).U8(1929, 1);
  // The first and the last of the 20 places: 1931 + 76 = 2007, and the counts begin 4 bytes later
  // at 2011.
  b.U32(kDestinataires, 5).U32(kDestinataires + 4 * 19, 6);
  // Counts of the listed cameras, inputs and recipients, in step with the ids written above.
  b.I32(2011, 2).I32(2015, 1).I32(2019, 2);
  b.Fill(2023, 2, '\x22').U8(2025, 1).U8(2027, 1).Text(2028, "consignes.txt").U8(2059, 1);
  // Runs to the very end of the record, 2060 + 5271 = 7331, so a load or save that altered these
  // bytes would show.
  b.Fill(2060, 5271, '\x33');
  return b;
}

TEST_F(AlarmeTest, FieldsSitAtTheirFileOffsets) {
  Ecrit("alarmes_v1.dat", AlarmeOctets(4, "INTRUSION").str());
  ASSERT_TRUE(ChargeParametresAlarmes());
  ASSERT_EQ(TableAlarmes.NbAlarmes, 1);
  const TParamAlarme& a = TableAlarmes.ParamAlarmes[0];
  EXPECT_EQ(Val(a.IdAlarme), 4u);
  EXPECT_EQ(a.PlanningActif.Quarts[1][33], 1);
  EXPECT_EQ(a.PlanningActif.Quarts[6][95], 1);
  EXPECT_EQ(a.PlanningActif.Quarts[1][32], 0);
  // Three flags of 1 add up to 3; the next sum shows that the four other triggers stay off.
  EXPECT_EQ(a.SurAlarmeMvt + a.SurDefautVideo + a.SurAlarmeIo, 3);
  EXPECT_EQ(a.SurAlarmeObjet + a.SurAlarmeSens + a.SurInactivite + a.SurAlarmeFtp, 0);
  EXPECT_EQ(Val(a.CamerasListe[1]), 7u);
  EXPECT_EQ(Val(a.EntreesListe[0].IdPeripherique), 12u);
  EXPECT_EQ(Val(a.EntreesListe[0].NumEntree), 2);
  EXPECT_EQ(a.EnvoiMail + a.SortieIo + a.EnvoiFtp, 3);
  EXPECT_EQ(Val(a.DestinatairesListe[19]), 6u);
  EXPECT_EQ(Val(a.NbCamerasListe), 2);
  EXPECT_EQ(Val(a.NbEntreesListe), 1);
  EXPECT_EQ(Val(a.NbDestinatairesListe), 2);
  EXPECT_EQ(a.MsgHpPc + a.SurAlarmeSysteme + a.TaIp, 3);
  EXPECT_EQ(a.Consigne, 0);
  EXPECT_STREQ(a.FichierConsignes, "consignes.txt");
  // A load that repairs nothing must not mark the configuration as changed.
  EXPECT_FALSE(ConfigModifiee);
  AttendAucunRapport();
}

TEST_F(AlarmeTest, TableLoadsSortedByLabelAndSavesUnchanged) {
  // In plain byte order ACCUEIL would come before Accueil. Expecting record 2 ahead of record 3
  // therefore checks both that case is ignored and that the sort is stable.
  const std::string a = AlarmeOctets(1, "nuit").str(), b = AlarmeOctets(2, "Accueil").str(),
                    c = AlarmeOctets(3, "ACCUEIL").str();
  Ecrit("alarmes_v1.dat", a + b + c);
  ASSERT_TRUE(ChargeParametresAlarmes());
  ASSERT_EQ(TableAlarmes.NbAlarmes, 3);
  EXPECT_EQ(IndexAlarme(2), 0);  // equal labels keep their order
  EXPECT_EQ(IndexAlarme(3), 1);
  EXPECT_EQ(IndexAlarme(1), 2);
  EXPECT_EQ(MaxIdAlarmes(), 3);
  ASSERT_TRUE(SauveParametresAlarmes());
  // The save follows the table's order, so the records move from 1, 2, 3 to 2, 3, 1 while their
  // bytes stay the same.
  EXPECT_EQ(Lit("alarmes_v1.dat"), b + c + a);
  AttendAucunRapport();
}

TEST_F(AlarmeTest, RulesForEverythingKeepNoListedIds) {
  // drapeau is the offset of an apply-to-everything flag; attendu clears, in the expected bytes,
  // the ids that the load must then remove.
  struct Cas {
    std::size_t drapeau;
    std::function<void(Bytes&)> attendu;
  };
  const Cas cas[] = {
      {718, [](Bytes& b) { b.U32(kCameras, 0).U32(kCameras + 4, 0); }},
      {1119, [](Bytes& b) { b.U32(kEntrees, 0).I32(kEntrees + 4, 0); }},
      {1930, [](Bytes& b) { b.U32(kDestinataires, 0).U32(kDestinataires + 4 * 19, 0); }},
  };
  for (const Cas& c : cas) {
    Bytes stocke = AlarmeOctets(1, "R");
    stocke.U8(c.drapeau, 1);
    Ecrit("alarmes_v1.dat", stocke.str());
    // Nothing else resets this global between two cases, so without this line the first repair
    // would satisfy the check of the later ones.
    ConfigModifiee = false;
    ASSERT_TRUE(ChargeParametresAlarmes());
    Bytes attendu = stocke;
    c.attendu(attendu);  // the ids go, the counts stay
    EXPECT_EQ(Octets(TableAlarmes.ParamAlarmes[0]), attendu.str()) << c.drapeau;
    EXPECT_TRUE(ConfigModifiee) << c.drapeau;
  }
}

TEST_F(AlarmeTest, RepairLooksOnlyAtPositiveIds) {
  Bytes b = AlarmeOctets(1, "R");
  // All three flags are on, yet none of the lists below holds a positive id, so there is nothing
  // to remove.
  b.U8(718, 1).U8(1119, 1).U8(1930, 1);
  // The last of the 100 camera places; read as a signed 32-bit number the value is -2147483648.
  b.Fill(kCameras, 400, '\0').U32(kCameras + 4 * 99, 0x80000000u);  // negative id
  // Place 50 has input number 5 but device id 0. The repair goes by the device id, so the number
  // stays.
  b.Fill(kEntrees, 800, '\0').I32(kEntrees + 8 * 50 + 4, 5);        // input without device
  b.Fill(kDestinataires, 80, '\0');
  Ecrit("alarmes_v1.dat", b.str());
  ASSERT_TRUE(ChargeParametresAlarmes());
  EXPECT_EQ(Octets(TableAlarmes.ParamAlarmes[0]), b.str());
  EXPECT_FALSE(ConfigModifiee);
  // Indexes just outside the table, on either side, give false.
  EXPECT_FALSE(ControleAlarme(-1));
  EXPECT_FALSE(ControleAlarme(kNbMaxAlarmes));
}

class NouvelleAlarmeTest : public RecordsTest {
 protected:
  // This override replaces the base SetUp, so it has to call it. The table is a global and is
  // emptied here because earlier tests fill it.
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TableAlarmes.ParamAlarmes, 0, sizeof TableAlarmes.ParamAlarmes);
    TableAlarmes.NbAlarmes = 0;
  }
};

TEST_F(NouvelleAlarmeTest, NewRuleInThePlaceOfADeletedOneStartsClear) {
  // Fills the whole table with ids 1 to 100 and labels ALARME 2 to ALARME 101, which leaves number
  // 1 free.
  for (int i = 0; i < kNbMaxAlarmes; ++i) {
    std::memcpy(&TableAlarmes.ParamAlarmes[i],
                AlarmeOctets(i + 1, "ALARME " + std::to_string(i + 2)).str().data(),
                sizeof(TParamAlarme));
  }
  TableAlarmes.NbAlarmes =
      kNbMaxAlarmes - 1;  // the last rule was deleted without clearing its place
  // Of the rules still counted the highest id is 99, so the new one gets 100; the old record in
  // that place no longer counts.
  EXPECT_EQ(InitNouvelleAlarme(TableAlarmes.NbAlarmes), 100);
  // Apart from the id and the label the record must be all zeros, although a full one lay there
  // before.
  EXPECT_EQ(Octets(TableAlarmes.ParamAlarmes[99]),
            Bytes(7331).U32(4, 100).Text(8, "ALARME 1").str());
}

TEST_F(NouvelleAlarmeTest, LabelTakesTheFirstFreeNumberIgnoringCase) {
  const char* libelles[] = {"ALARME 1", "alarme 2", "ALARME 4"};
  for (const char* l : libelles) {
    // Ids 10, 20 and 30 differ from the positions, so the expected 31 shows that a new id is the
    // highest one plus 1, not the count plus 1.
    TableAlarmes.ParamAlarmes[TableAlarmes.NbAlarmes].IdAlarme =
        static_cast<std::uint32_t>(10 * (TableAlarmes.NbAlarmes + 1));
    plat::text::CopyField(TableAlarmes.ParamAlarmes[TableAlarmes.NbAlarmes].Libelle, l);
    ++TableAlarmes.NbAlarmes;
  }
  EXPECT_EQ(InitNouvelleAlarme(3), 31);
  // Number 2 is taken despite its lower case, and the gap at 3 is filled before any number after
  // 4.
  EXPECT_EQ(GetText(Octets(TableAlarmes.ParamAlarmes[3]), 8), "ALARME 3");
  // InitNouvelleAlarme fills the place but leaves it to the caller to raise the count.
  EXPECT_EQ(TableAlarmes.NbAlarmes, 3);
  // An index past the last place gives 0 instead of an id.
  EXPECT_EQ(InitNouvelleAlarme(kNbMaxAlarmes), 0);
}

// Every loader of these kinds reports a partial record under its own name with the caption
// "Initialisation", and every saver its failures under its own name.
TEST_F(AlarmeTest, EachKindReportsUnderItsOwnName) {
  // taille is the full record size of the kind; half of it makes the partial record used below.
  struct Type {
    const char* fichier;
    std::size_t taille;
    bool (*charge)();
    bool (*sauve)();
    const char *chargeur, *sauveur;
  };
  const Type types[] = {
      {"feries_v1.dat", 22, ChargeParametresFeries, SauveParametresFeries, "ChargeParametresFeries",
       "SauveParametresFeries"},
      {"plans_v1.dat", 5871, ChargeParametresPlans, SauveParametresPlans, "ChargeParametresPlans",
       "SauveParametresPlans"},
      {"transmetteurs_v1.dat", 5674, ChargeParametresTransmetteurs, SauveParametresTransmetteurs,
       "ChargeParametresTransmetteurs", "SauveParametresTransmetteurs"},
      {"alarmes_v1.dat", 7331, ChargeParametresAlarmes, SauveParametresAlarmes,
       "ChargeParametresAlarmes", "SauveParametresAlarmes"},
      {"destinataires_v1.dat", 5368, ChargeParametresDestinataires, SauveParametresDestinataires,
       "ChargeParametresDestinataires", "SauveParametresDestinataires"},
  };
  Rapports attendus;
  for (const Type& t : types) {
    Ecrit(t.fichier, std::string(t.taille / 2, '\x01'));
    EXPECT_FALSE(t.charge()) << t.fichier;
    // The reports are compared as one ordered list, so they are added in the order in which the
    // load and then the save issue them. Spacing counts: the first text has "erreur :" and the
    // second "erreur:".
    attendus.push_back({std::string("erreur : ") + t.chargeur, "Initialisation"});
    attendus.push_back({std::string("erreur: read, ") + t.chargeur, "Initialisation"});
    // A folder under the work file's name makes the open fail with EISDIR, 21 on Linux, before the
    // old file is replaced.
    std::filesystem::create_directory(inst_.Data(std::string(t.fichier) + ".tmp"));
    EXPECT_FALSE(t.sauve()) << t.fichier;
    EXPECT_EQ(Lit(t.fichier).size(), t.taille / 2) << "the old file is kept";
    attendus.push_back({std::string("erreur : ") + t.sauveur, "Initialisation"});
    // In this report the saver's name is the caption, not part of the text.
    attendus.push_back({"erreur : open (errno 21: Is a directory\n)", t.sauveur});
  }
  AttendRapports(attendus);
}

}  // namespace
}  // namespace records_test
