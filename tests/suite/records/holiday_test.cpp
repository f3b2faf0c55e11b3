// The holiday entries: fixed array of 20, loaded in place and always saved whole.
#include "suite/records/holiday.h"

#include <vector>

#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;

using FerieTest = RecordsTest;

// Checks loading, saving and date control of the 20 holiday entries, whose place in the array
// matters and is kept. Ferie builds one 22-byte entry: 4 reserved bytes, the day index at 4, the
// month at 8 and 10 closing bytes. The file tests load such entries into the global table, check
// them, and in most cases save and compare the whole file. The date tests work on plain values or
// a local array instead. The day is an index from 0 while the month counts from 1, with 0 or -1
// meaning none chosen.
std::string Ferie(std::int32_t jour, std::int32_t mois, char reserve = '\0', char fin = '\0') {
  return Bytes(22).Fill(0, 4, reserve).I32(4, jour).I32(8, mois).Fill(12, 10, fin).str();
}

TEST_F(FerieTest, TenEntriesLoadInPlaceAndTwentyAreSaved) {
  std::string dix;
  // Entry k gets day k, month k + 1 and its own reserved byte 0x40 + k, so a moved entry or lost
  // filler byte would show up.
  for (int k = 0; k < 10; ++k) dix += Ferie(k, k + 1, static_cast<char>(0x40 + k), '\x7F');
  Ecrit("feries_v1.dat", dix);
  for (TParamFerie& f : TableFeries.ParamFeries) f.MoisFerie = 99;  // the loader clears every entry
  ASSERT_TRUE(ChargeParametresFeries());
  EXPECT_EQ(Val(TableFeries.ParamFeries[3].JourFerie), 3);
  EXPECT_EQ(Val(TableFeries.ParamFeries[3].MoisFerie), 4);
  // The last stored entry has 0x49 in its reserved bytes, that is 0x40 + 9, so the unread bytes
  // are loaded as well.
  EXPECT_EQ(Octets(TableFeries.ParamFeries[9]), Ferie(9, 10, '\x49', '\x7F'));
  // Places the file does not fill are zero and no longer hold the 99 set before the load.
  for (int k = 10; k < kNbFeries; ++k)
    EXPECT_EQ(Octets(TableFeries.ParamFeries[k]), std::string(22, '\0'));
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresFeries());
  // The ten loaded entries take 220 bytes, and ten empty ones add 220 zero bytes.
  EXPECT_EQ(Lit("feries_v1.dat"), dix + std::string(220, '\0'));
  AttendAucunRapport();
}

TEST_F(FerieTest, NoChoiceValuesAndExtraEntriesInTheFile) {
  // A day and month of -1 are legal stored values, and the load must not correct them.
  std::string vingtCinq = Ferie(-1, -1);
  for (int k = 1; k < 25; ++k) vingtCinq += Ferie(k, 0);
  Ecrit("feries_v1.dat", vingtCinq);
  // The 25 entries are more than the table holds, yet this is not an error: the first 20 are read
  // and the rest is ignored.
  ASSERT_TRUE(ChargeParametresFeries());
  EXPECT_EQ(Val(TableFeries.ParamFeries[0].JourFerie), -1);
  EXPECT_EQ(Val(TableFeries.ParamFeries[0].MoisFerie), -1);
  EXPECT_EQ(Val(TableFeries.ParamFeries[19].JourFerie), 19);
  ASSERT_TRUE(SauveParametresFeries());
  // Saving writes 20 * 22 = 440 bytes, so the five extra entries are gone from the file.
  EXPECT_EQ(Lit("feries_v1.dat"), vingtCinq.substr(0, 440));
  AttendAucunRapport();
}

TEST_F(FerieTest, MissingFileGivesTwentyEmptyEntries) {
  ASSERT_TRUE(ChargeParametresFeries());
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresFeries());
  // The fixed size holds without a file too: saving writes 440 zero bytes, not an empty file.
  EXPECT_EQ(Lit("feries_v1.dat"), std::string(440, '\0'));
  AttendAucunRapport();
}

TEST_F(FerieTest, PartialEntryIsAReadError) {
  // One full entry and 11 of the 22 bytes of the next.
  Ecrit("feries_v1.dat", Ferie(24, 12) + Ferie(0, 1).substr(0, 11));
  EXPECT_FALSE(ChargeParametresFeries());
  EXPECT_EQ(Val(TableFeries.ParamFeries[0].JourFerie), 24);
  // The incomplete entry is zeroed while the complete one before it keeps its day, 24.
  EXPECT_EQ(Octets(TableFeries.ParamFeries[1]), std::string(22, '\0'));
  AttendRapports({{"erreur : ChargeParametresFeries", "Initialisation"},
                  {"erreur: read, ChargeParametresFeries", "Initialisation"}});
}

TEST_F(FerieTest, DatesThatDoNotExist) {
  struct Cas {
    std::int32_t jourIndex, mois;
    bool incorrecte;
  };
  // There is no year to go by, so 29 February is accepted. An entry without a month or a day is no
  // date at all and is not refused.
  const Cas cas[] = {
      {29, 2, true},   // 30 February
      {28, 2, false},  // 29 February
      {30, 4, true},   // 31 April
      {29, 4, false},  // 30 April
      {30, 6, true},   {30, 9, true},   {30, 11, true},
      {30, 1, false},  {30, 12, false}, {30, 0, false},  // empty month choice
      {30, -1, false},                                   // no month chosen
      {-1, 2, false},                                    // no day chosen
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(DateFerieIncorrecte(c.jourIndex, c.mois), c.incorrecte)
        << c.jourIndex + 1 << "/" << c.mois;
  }
}

// The page's check before storing: one line per impossible date, in row order, in one box.
TEST_F(FerieTest, PageRefusesDatesThatDoNotExistWithOneBox) {
  // Month 1 is the name at index 0. The last name is written in two pieces because a hex escape
  // takes in every hex digit that follows, and "ce" would be read as part of it.
  const std::string mois[12] = {"janvier",
                                "f\xE9vrier",
                                "mars",
                                "avril",
                                "mai",
                                "juin",
                                "juillet",
                                "ao\xFBt",
                                "septembre",
                                "octobre",
                                "novembre",
                                "d\xE9"
                                "cembre"};
  struct Cas {
    std::vector<std::pair<std::int32_t, std::int32_t>> lignes;  // day index, month per row
    const char* texte;                                          // "" = accepted
  };
  const Cas cas[] = {
      {{}, ""},  // twenty all-zero rows: day 1, empty month
      {{{28, 2}, {30, 1}, {30, 0}, {30, -1}, {-1, 2}}, ""},  // 29 Feb, 31 Jan, no month, no day
      {{{29, 2}, {30, 3}, {30, 4}},
       "30 f\xE9vrier: date incorrecte\r\n31 avril: date incorrecte\r\n"},
      {{{0, 1}, {30, 6}, {0, 1}, {30, 9}, {30, 11}},
       "31 juin: date incorrecte\r\n31 septembre: date incorrecte\r\n"
       "31 novembre: date incorrecte\r\n"},
  };
  for (const Cas& c : cas) {
    // Rows a case does not name stay zero, meaning day 1 with no month, which passes the check.
    TParamFerie saisie[kNbFeries] = {};
    for (std::size_t k = 0; k < c.lignes.size(); ++k) {
      saisie[k].JourFerie = c.lignes[k].first;
      saisie[k].MoisFerie = c.lignes[k].second;
    }
    // Refused rows add one line each to a single text, with the day shown as index + 1: index 29
    // in month 2 reads "30 février".
    const TVerdictSaisie v = ControleDatesFeries(saisie, mois);
    const bool accepte = std::string(c.texte).empty();
    EXPECT_EQ(v.Resultat, accepte) << c.texte;
    EXPECT_EQ(v.Texte, c.texte);
    // The title is set together with a refusal and stays empty when the dates are accepted.
    EXPECT_EQ(v.Titre, accepte ? "" : "Erreur");
  }
  // The last row is checked too.
  TParamFerie saisie[kNbFeries] = {};
  // Index 19 is the last of the 20 rows; day index 30 in month 2 is reported as the 31st.
  saisie[19].JourFerie = 30;
  saisie[19].MoisFerie = 2;
  EXPECT_EQ(ControleDatesFeries(saisie, mois).Texte, "31 f\xE9vrier: date incorrecte\r\n");
}

}  // namespace
}  // namespace records_test
