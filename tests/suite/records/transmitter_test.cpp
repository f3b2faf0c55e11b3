// The alarm transmission record: the default record, the load-time repair, load and save.
#include "suite/records/transmitter.h"

#include <filesystem>
#include <stdexcept>
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

using TransmetteurTest = RecordsTest;

// A transmission record as the settings page writes it: every value in range, patterns in
// the reserved and unread areas.
Bytes TransmetteurOctets() {
  // One record is 5674 bytes. The chained setters place each value at its byte offset, so the text
  // below also serves as the map of the stored layout. Every call returns a fresh buffer, which
  // lets a test change one field without affecting the next.
  Bytes b(5674);
  b.Fill(0, 4, '\x5A').U32(4, 1).Text(8, "Transmetteur").Fill(29, 10, '\x11');
  b.Text(39, "smtp.exemple.fr").Text(80, "alarmes").Text(121, "m0t-de-passe");
  b.Text(162, "alarme.wav").Text(418, "defaut.wav").I32(449, 6100);
  // 453 + 221 = 674, so the pattern stops exactly where the next text field starts.
  b.Fill(453, 221, '\x22');
  b.Text(674, "Site Nord").Text(725, "site@exemple.fr").Text(776, "repli@exemple.fr");
  b.Text(827, "10.0.0.9").I32(867, 45).U8(871, '5').Text(872, "invite.wav").I32(903, 3);
  b.U8(907, 1).Text(908, "4321").Text(919, "code.wav").I32(950, 2);
  b.Text(954, "echec.wav").Text(985, "ok.wav").Text(1016, "neant.wav");
  b.I32(1047, 30).I32(1051, 3);
  b.Text(1055, "ATZ").Text(1076, "AT+CMGF=1").Text(1097, "AT3").Text(1118, "AT4");
  b.Text(1139, "AT5").Text(1160, "0").U8(1171, 1).I32(1172, 2);
  b.U32(1176, 12).I32(1180, 3).I32(1184, 1).U8(1188, 1).I32(1189, 15);
  b.U32(1193, 12).I32(1197, 8).U8(1201, 1).U8(1202, 1);
  b.U8(1203, 7).U8(1205, 30).Text(1207, "etat@exemple.fr").U8(1308, 90);
  // 1310 + 4364 = 5674: the pattern runs to the last byte of the record, so a loader or saver that
  // dropped the tail would be noticed.
  b.Fill(1310, 4364, '\x33');
  return b;
}

// A missing file is not an error: the load returns true, builds one record numbered 1, and raises
// ConfigModifiee because the table now differs from what is on disk.
TEST_F(TransmetteurTest, MissingFileGivesTheDefaultRecord) {
  ASSERT_TRUE(ChargeParametresTransmetteurs());
  EXPECT_EQ(TableTransmetteurs.NbTransmetteurs, 1);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(IndexTransmetteur(1), 0);
  ASSERT_TRUE(SauveParametresTransmetteurs());
  // The saved file is compared whole, so each byte not set here has to be zero in a default
  // record, including the count at 903 and the areas that hold patterns elsewhere.
  Bytes attendu(5674);
  attendu.U32(4, 1).Text(8, "Transmetteur").I32(449, 60).I32(867, 1).U8(871, '*');
  attendu.I32(950, 1).I32(1047, 10).I32(1051, 2).I32(1189, 1);
  EXPECT_EQ(Lit("transmetteurs_v1.dat"), attendu.str());
  AttendAucunRapport();
}

// The reserved areas carry patterns rather than zeros, so the final file comparison fails if the
// load or the save clears or rebuilds bytes it does not interpret. The flag must stay false, since
// no value needed repair.
TEST_F(TransmetteurTest, ValidRecordComesBackByteForByte) {
  Ecrit("transmetteurs_v1.dat", TransmetteurOctets().str());
  ASSERT_TRUE(ChargeParametresTransmetteurs());
  EXPECT_FALSE(ConfigModifiee);
  const TParamTransmetteur& t = TableTransmetteurs.ParamTransmetteurs[0];
  EXPECT_STREQ(t.SmtpPassword, "m0t-de-passe");
  EXPECT_EQ(t.TelDecrocheTouche, '5');  // a key other than zero is kept
  EXPECT_STREQ(t.TelAcquitCode, "4321");
  // The modem strings are 21 bytes apart from offset 1055, so index 1 is the text at 1055 + 21 =
  // 1076.
  EXPECT_STREQ(t.SmsModemInit[1], "AT+CMGF=1");
  EXPECT_EQ(Val(t.InhibDuree), 15);
  EXPECT_EQ(Val(t.HeureMail), 7);
  EXPECT_EQ(Val(t.MinuteMail), 30);
  EXPECT_EQ(Val(t.TempsInactivite), 90);
  ASSERT_TRUE(SauveParametresTransmetteurs());
  EXPECT_EQ(Lit("transmetteurs_v1.dat"), TransmetteurOctets().str());
  AttendAucunRapport();
}

// Each case damages one 32-bit value of a valid record and expects the load to correct that value,
// leave the other bytes alone and raise ConfigModifiee.
TEST_F(TransmetteurTest, RepairBringsValuesToDefaultsAndBounds) {
  struct Cas {
    int offset;
    std::int32_t stocke, attendu;
  };
  // Too low a value becomes the field's default, not its nearest bound: at 1047, both 0 and -1
  // give 10. Only a value that is too high there is clamped, 5000 becoming 1440. At 903 zero is
  // itself valid, so only the negative value changes.
  const Cas cas[] = {
      {867, 0, 1},    {867, -4, 1}, {1047, 5000, 1440}, {1047, 0, 10},
      {1047, -1, 10}, {449, 0, 60}, {449, -7, 60},      {950, 0, 1},
      {903, -1, 0},   {1051, 0, 2}, {1189, 0, 1},       {1189, -30, 1},
  };
  for (const Cas& c : cas) {
    Ecrit("transmetteurs_v1.dat", TransmetteurOctets().I32(c.offset, c.stocke).str());
    // The previous case left the flag raised; clearing it ties the check below to this load alone.
    ConfigModifiee = false;
    ASSERT_TRUE(ChargeParametresTransmetteurs());
    const std::string r = Octets(TableTransmetteurs.ParamTransmetteurs[0]);
    // The expected record is the valid one with the corrected value in place, so a side effect on
    // another field fails too. The offset is printed to tell which case broke.
    EXPECT_EQ(r, TransmetteurOctets().I32(c.offset, c.attendu).str()) << c.offset;
    EXPECT_TRUE(ConfigModifiee) << c.offset;
  }
  // Upper ends of the page's ranges that the repair leaves alone, and values above them that
  // only the page bounds (the repair looks at the lower end of these).
  Ecrit("transmetteurs_v1.dat", TransmetteurOctets()
                                    .I32(1047, 1440)
                                    .I32(903, 9)
                                    .I32(1051, 4)
                                    .I32(449, 70000)
                                    .I32(867, 301)
                                    .I32(950, 10)
                                    .I32(1189, 1441)
                                    .str());
  // The loop above ends with the flag raised, so without this reset the check for false could fail
  // for the wrong reason.
  ConfigModifiee = false;
  ASSERT_TRUE(ChargeParametresTransmetteurs());
  EXPECT_FALSE(ConfigModifiee);
}

// The whole 21-byte name field is cleared, offsets 8 to 28, together with the answer key at 871.
// Both are replaced in one load, and the rest of the record is kept.
TEST_F(TransmetteurTest, EmptyNameAndAnswerKeyTakeTheirDefaults) {
  Bytes b = TransmetteurOctets();
  b.Fill(8, 21, '\0').U8(871, 0);
  Ecrit("transmetteurs_v1.dat", b.str());
  ASSERT_TRUE(ChargeParametresTransmetteurs());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Octets(TableTransmetteurs.ParamTransmetteurs[0]),
            b.Text(8, "Transmetteur").U8(871, '*').str());
  // ControleTransmetteur returns whether it changed something, so false on the record just loaded
  // shows that a second pass finds nothing to do. Index 1 lies past the single loaded record and
  // gives false as well.
  EXPECT_FALSE(ControleTransmetteur(0));  // a repaired record needs nothing more
  EXPECT_FALSE(ControleTransmetteur(1));
}

// The file holds two complete records, 11348 bytes. The second differs in its number and in the
// text at 1207, so reading it over the first would show. The surplus is ignored without a report.
TEST_F(TransmetteurTest, OnlyTheFirstRecordOfTheFileIsRead) {
  Ecrit("transmetteurs_v1.dat",
        TransmetteurOctets().str() + TransmetteurOctets().U32(4, 2).Text(1207, "x").str());
  ASSERT_TRUE(ChargeParametresTransmetteurs());
  EXPECT_EQ(TableTransmetteurs.NbTransmetteurs, 1);
  EXPECT_EQ(Octets(TableTransmetteurs.ParamTransmetteurs[0]), TransmetteurOctets().str());
  AttendAucunRapport();
}

TEST_F(TransmetteurTest, PartialRecordIsAReadErrorAndStillGivesTheDefaultRecord) {
  // 1000 of the 5674 bytes are enough to cover the number, the name and the server, so a loader
  // that kept what it had read would leave visible traces.
  Ecrit("transmetteurs_v1.dat", TransmetteurOctets().str().substr(0, 1000));
  EXPECT_FALSE(ChargeParametresTransmetteurs());
  ASSERT_EQ(TableTransmetteurs.NbTransmetteurs, 1);
  const std::string r = Octets(TableTransmetteurs.ParamTransmetteurs[0]);
  // The number and the name are the same in the truncated record and in the default one, so these
  // two checks only show that a usable record exists. The empty server text and the zero at offset
  // 0, where the file has 0x5A, are what tell the two apart.
  EXPECT_EQ(GetI32(r, 4), 1);
  EXPECT_EQ(GetText(r, 8), "Transmetteur");
  EXPECT_EQ(GetText(r, 39), "");  // nothing of the partial record was taken
  EXPECT_EQ(GetU8(r, 0), 0);
  AttendRapports({{"erreur : ChargeParametresTransmetteurs", "Initialisation"},
                  {"erreur: read, ChargeParametresTransmetteurs", "Initialisation"}});
}

// The SMTP password (and the acknowledgement code) reach the file as typed, never a report:
// every path of the loader and the saver that reports is taken with them in the record.
TEST_F(TransmetteurTest, SecretsNeverReachTheTraceOrTheJournal) {
  const std::string motDePasse = "Secret-SMTP-42", code = "C0de-9";
  // The deduced return type is a value, not a reference, so the result is copied out before the
  // temporary it was chained on is destroyed.
  const auto avecSecrets = [&] {
    return TransmetteurOctets().Text(121, motDePasse).Text(908, code);
  };
  // A record whose repair changes something.
  Ecrit("transmetteurs_v1.dat", avecSecrets().I32(1047, 5000).U8(871, 0).str());
  ASSERT_TRUE(ChargeParametresTransmetteurs());
  // The repair must leave the password as it was. This also proves that the record really held it
  // while the reports were being made.
  EXPECT_EQ(GetText(Octets(TableTransmetteurs.ParamTransmetteurs[0]), 121), motDePasse);
  // A failed save.
  std::filesystem::create_directory(inst_.Data("transmetteurs_v1.dat.tmp"));
  // A directory occupies the .tmp name, so the save cannot write its file there and returns false.
  // Once the directory is removed, the same call succeeds.
  EXPECT_FALSE(SauveParametresTransmetteurs());
  std::filesystem::remove(inst_.Data("transmetteurs_v1.dat.tmp"));
  ASSERT_TRUE(SauveParametresTransmetteurs());
  EXPECT_EQ(GetText(Lit("transmetteurs_v1.dat"), 121), motDePasse);
  // A partial record, then a repair that raises.
  Ecrit("transmetteurs_v1.dat", avecSecrets().str().substr(0, 2000));
  // The cut at 2000 bytes comes after both secrets, at 121 and 908, so they are in the part that
  // was read when the error is reported.
  EXPECT_FALSE(ChargeParametresTransmetteurs());
  Ecrit("transmetteurs_v1.dat", avecSecrets().str());
  // The check is called through a pointer in the global table. It is kept here so that it can be
  // put back at the end.
  bool (*controle)(int) = TableTransmetteurs.TypeTransmetteurs.Controle;
  // The return type has to be written out: a body that only throws would be deduced as void and
  // would not convert to this pointer type.
  TableTransmetteurs.TypeTransmetteurs.Controle = [](int) -> bool {
    throw std::runtime_error("record");
  };
  // The loader has to catch the exception and turn it into false. EXPECT is used rather than
  // ASSERT, which would leave the function on failure and skip the restoring line below.
  EXPECT_FALSE(ChargeParametresTransmetteurs());
  TableTransmetteurs.TypeTransmetteurs.Controle = controle;

  // Both files are read only after the last failing path, so one search covers the reports of all
  // of them. The two checks that follow keep the search from passing on empty files.
  const std::string trace = inst_.ReadFile("Zorovidi.txt");
  const std::string journal = inst_.ReadFile("Zorovidi.log");
  EXPECT_NE(trace.find("SauveParametresTransmetteurs"), std::string::npos);  // reports were made
  EXPECT_NE(journal.find("ChargeParametresTransmetteurs"), std::string::npos);
  for (const std::string& secret : {motDePasse, code}) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << trace;
    EXPECT_EQ(journal.find(secret), std::string::npos) << journal;
  }
}

}  // namespace
}  // namespace records_test
