/*
 * Checks a size-limited text log: how its paths are built, which bytes are appended, when the
 * switches let a line through, and how an oversized log is cut to its tail through a work file.
 * The fixture moves the process into a temporary folder, because the log paths are relative, and
 * swaps the global clock for a fixed one so that whole files can be compared byte for byte. Clock,
 * switches and current folder belong to the whole process, so TearDown puts them back. The
 * threshold tests run the same bodies over several rules.
 */
#include "suite/rotating_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/installation.h"

using testing_support::ReadAll;
using testing_support::TempInstallation;
using testing_support::WriteAll;

namespace fs = std::filesystem;

namespace {

plat::dt::TDateTime HeureFixe() {
  plat::dt::DateTimeParts p;
  p.year = 2024;
  p.month = 3;
  p.day = 5;
  p.hour = 7;
  p.minute = 8;
  p.second = 9;
  return plat::dt::EncodeDateTime(p);
}

// The stamp expected from HeureFixe, day first and zero padded. Its 20 characters include the
// closing space and count towards the sizes computed below, so the two must change together.
constexpr const char* kHorodatage = "05/03/2024 07:08:09 ";

// Bytes that differ from their neighbours, so that a copy from a wrong offset shows.
std::string Motif(std::size_t taille) {
  std::string s(taille, '\0');
  // A step of 7 over 90 values stays between '!' and 'z', so the pattern holds no CR or LF.
  // Without the i / 253 shift it would repeat every 90 bytes, and a copy misplaced by 90 would go
  // unseen.
  for (std::size_t i = 0; i < taille; ++i) s[i] = static_cast<char>('!' + (i * 7 + i / 253) % 90);
  return s;
}

// Runs each test in the current folder of a fresh installation, as the programs do.
class RotatingLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ancien_ = fs::current_path();
    fs::current_path(inst.Dir());
    HorlogeDesLogs = &HeureFixe;
  }
  // Leaves the temporary folder before inst is destroyed, then restores the globals; a switch left
  // on here would make SwitchOffTouchesNoFile depend on the order of the tests.
  void TearDown() override {
    fs::current_path(ancien_);
    HorlogeDesLogs = &plat::dt::Now;
    LogActifZorovidi = LogActifRedirorurazur = LogActifLecteur = LogActifAxis = false;
    ModeDebugLogs = false;
  }
  std::vector<std::string> Fichiers() const {
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(inst.Dir())) {
      if (e.is_regular_file()) noms.push_back(e.path().filename().string());
    }
    return noms;
  }

  TempInstallation inst;
  fs::path ancien_;
};

// The number is appended without padding, after a dash for the audio log. kLogMagneto has one file
// whatever the number: 7 does not show in its path.
TEST_F(RotatingLogTest, PathsFollowThePatternInTheCurrentFolder) {
  EXPECT_EQ(CheminLogTournant(kLogAnalyse, 3), "./Trace3.log");
  EXPECT_EQ(CheminTmpLogTournant(kLogAnalyse, 3), "./Trace3.tmp");
  EXPECT_EQ(CheminLogTournant(kLogAudio, 12), "./Audio-12.log");
  EXPECT_EQ(CheminLogTournant(kLogMagneto, 7), "./Magneto.log");
  EXPECT_EQ(CheminTmpLogTournant(kLogMagneto, 7), "./Magneto.tmp");
  EXPECT_EQ(CheminLogTournant(kLogAxis, 99), "./TovAxis99.log");
}

TEST_F(RotatingLogTest, SwitchOffTouchesNoFile) {
  EcritLogTournant(kLogAnalyse, false, 0, "rien");
  EcritLogRedirorurazur("rien", 0);
  EcritLogMagnetoVoie(1, "rien");
  EcritLogDecodeClient(2, "rien");
  EcritLogMagneto("rien");
  EcritLogAxis("rien", 3);
  EXPECT_TRUE(Fichiers().empty());
}

// The text goes out as raw bytes: \xE9 must come back as that single byte, not as a two-byte UTF-8
// sequence. An empty text still gives a stamped line.
TEST_F(RotatingLogTest, LinesAreStampTextAndCrLfByteForByte) {
  const std::string long400(400, 'L');
  EcritLogTournant(kLogRecupVideo, true, 4, "Connexion cam\xE9ra");
  EcritLogTournant(kLogRecupVideo, true, 4, long400);  // longer than the stamp's 300: whole
  EcritLogTournant(kLogRecupVideo, true, 4, "");
  EXPECT_EQ(inst.ReadFile("Dialog4.log"), std::string(kHorodatage) + "Connexion cam\xE9ra\r\n" +
                                              kHorodatage + long400 + "\r\n" + kHorodatage +
                                              "\r\n");
  // The camera stream library's log has no time stamp.
  EcritLogTournant(kLogAxis, true, 2, "Connexion");
  EXPECT_EQ(inst.ReadFile("TovAxis2.log"), "Connexion\r\n");
}

TEST_F(RotatingLogTest, WrappersObeyTheirSwitches) {
  // The viewer's DEBUG flag switches on its general, playback and decoding logs only.
  ModeDebugLogs = true;
  EcritLogRedirorurazur("general", 0);
  EcritLogMagnetoVoie(2, "lecture");
  EcritLogDecodeClient(5, "decode");
  EcritLogMagneto("lecteur");
  EcritLogAxis("axis", 1);
  EXPECT_EQ(inst.ReadFile("Redirorurazur0.log"), std::string(kHorodatage) + "general\r\n");
  EXPECT_EQ(inst.ReadFile("Magneto2.log"), std::string(kHorodatage) + "lecture\r\n");
  EXPECT_EQ(inst.ReadFile("DecodeClient5.log"), std::string(kHorodatage) + "decode\r\n");
  EXPECT_FALSE(inst.Exists("Magneto.log"));
  EXPECT_FALSE(inst.Exists("TovAxis1.log"));

  // With the debug flag off again, "plus rien" must not reach Redirorurazur0.log, which keeps its
  // single line. Magneto.log and TovAxis1.log now appear through their own switches.
  ModeDebugLogs = false;
  LogActifLecteur = true;
  LogActifAxis = true;
  EcritLogRedirorurazur("plus rien", 0);
  EcritLogMagneto("lecteur");
  EcritLogAxis("axis", 1);
  EXPECT_EQ(inst.ReadFile("Redirorurazur0.log"), std::string(kHorodatage) + "general\r\n");
  EXPECT_EQ(inst.ReadFile("Magneto.log"), std::string(kHorodatage) + "lecteur\r\n");
  EXPECT_EQ(inst.ReadFile("TovAxis1.log"), "axis\r\n");
}

// One rule with the size it may reach (seuil) and the size it is cut to (garde), both in bytes.
// The numbers are written out in the test, so a changed limit in the rule makes it fail.
struct CasSeuil {
  const char* nom;
  RegleLogTournant regle;
  std::size_t seuil;
  std::size_t garde;
};

// Found by GoogleTest through the argument's type; a failure then prints the rule's name instead
// of the raw bytes of the struct.
void PrintTo(const CasSeuil& cas, std::ostream* os) {
  *os << cas.nom;
}

class RotatingLogThresholdTest : public RotatingLogTest,
                                 public ::testing::WithParamInterface<CasSeuil> {};

// A log of exactly the threshold after the write is kept; one more line trims it to its last
// kept bytes through the ".tmp" file, which is gone afterwards.
TEST_P(RotatingLogThresholdTest, TrimsOnlyPastTheThreshold) {
  const CasSeuil& cas = GetParam();
  const std::string log = CheminLogTournant(cas.regle, 1);
  const std::string tmp = CheminTmpLogTournant(cas.regle, 1);
  const std::string ligne = std::string(cas.regle.horodate ? kHorodatage : "") + "x\r\n";
  // Sized so that the first write lands on the threshold. For Analyse a line is 20 + 3 = 23 bytes,
  // so the fixture has 1,499,977; for Axis, without a stamp, it is 3 bytes and 1,499,997.
  const std::string fixture = Motif(cas.seuil - ligne.size());
  WriteAll(log, fixture);

  EcritLogTournant(cas.regle, true, 1, "x");
  std::string attendu = fixture + ligne;
  ASSERT_EQ(attendu.size(), cas.seuil);
  EXPECT_EQ(ReadAll(log), attendu);

  // This write takes Analyse to 1,500,023 bytes, so the log must keep the range from offset
  // 500,023 to the end, the new line included.
  EcritLogTournant(cas.regle, true, 1, "x");
  attendu += ligne;
  const std::string contenu = ReadAll(log);
  EXPECT_EQ(contenu.size(), cas.garde);
  EXPECT_TRUE(contenu == attendu.substr(attendu.size() - cas.garde));
  EXPECT_FALSE(fs::exists(tmp));
}

// One byte under the threshold after the write: kept; one byte over: trimmed to exactly the
// kept size, which starts mid-line at length - kept.
TEST_P(RotatingLogThresholdTest, OneByteEitherSideOfTheThreshold) {
  const CasSeuil& cas = GetParam();
  const std::string log = CheminLogTournant(cas.regle, 2);
  const std::string ligne = std::string(cas.regle.horodate ? kHorodatage : "") + "y\r\n";
  // For Audio the two sizes are 149,999, left whole, and 150,001, cut to the bytes from offset
  // 50,001. WriteAll sets up the log afresh for each size.
  for (const std::size_t apres : {cas.seuil - 1, cas.seuil + 1}) {
    const std::string fixture = Motif(apres - ligne.size());
    WriteAll(log, fixture);
    EcritLogTournant(cas.regle, true, 2, "y");
    const std::string attendu = fixture + ligne;
    const std::string contenu = ReadAll(log);
    if (apres < cas.seuil) {
      EXPECT_TRUE(contenu == attendu) << apres;
    } else {
      EXPECT_EQ(contenu.size(), cas.garde) << apres;
      EXPECT_TRUE(contenu == attendu.substr(apres - cas.garde)) << apres;
      EXPECT_FALSE(fs::exists(CheminTmpLogTournant(cas.regle, 2)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Regles, RotatingLogThresholdTest,
                         ::testing::Values(CasSeuil{"Analyse", kLogAnalyse, 1'500'000, 1'000'000},
                                           CasSeuil{"Audio", kLogAudio, 150'000, 100'000},
                                           CasSeuil{"Axis", kLogAxis, 1'500'000, 1'000'000}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST_F(RotatingLogTest, LeftoverTmpFileIsTruncatedAndReused) {
  const std::string fixture = Motif(1'600'000);
  inst.WriteFile("Trace0.log", fixture);
  // Longer than the 1,000,000 bytes kept on purpose: if the work file were not truncated when
  // opened, 200,000 '?' would stay behind the copied tail.
  inst.WriteFile("Trace0.tmp", std::string(1'200'000, '?'));
  EcritLogTournant(kLogAnalyse, true, 0, "fin");
  const std::string attendu = fixture + kHorodatage + "fin\r\n";
  EXPECT_TRUE(inst.ReadFile("Trace0.log") == attendu.substr(attendu.size() - 1'000'000));
  EXPECT_FALSE(inst.Exists("Trace0.tmp"));
}

// A trim that fails must lose nothing. The log stays at 1,500,024 bytes, over its threshold, and
// the next write, once the work file can be created, brings 1,500,050 bytes down to the last
// 1,000,000.
TEST_F(RotatingLogTest, FailedTrimLeavesTheLogForALaterCall) {
  const std::string fixture = Motif(1'500'000);
  inst.WriteFile("Audio-3.log", Motif(160'000));
  inst.WriteFile("Trace0.log", fixture);
  fs::create_directory(inst.Path("Trace0.tmp"));  // the work file cannot be created
  EcritLogTournant(kLogAnalyse, true, 0, "un");
  std::string attendu = fixture + kHorodatage + "un\r\n";
  EXPECT_TRUE(inst.ReadFile("Trace0.log") == attendu);

  fs::remove(inst.Path("Trace0.tmp"));
  EcritLogTournant(kLogAnalyse, true, 0, "deux");
  attendu += std::string(kHorodatage) + "deux\r\n";
  EXPECT_TRUE(inst.ReadFile("Trace0.log") == attendu.substr(attendu.size() - 1'000'000));
}

// Logging must never disturb its caller: in both cases the call has to return normally, with the
// line dropped and no folder or file created in place of the missing one.
TEST_F(RotatingLogTest, UnopenableLogOrMissingFolderIsIgnored) {
  fs::create_directory(inst.Path("Trace5.log"));  // not a file: the open fails
  EcritLogTournant(kLogAnalyse, true, 5, "perdu");
  EXPECT_TRUE(fs::is_directory(inst.Path("Trace5.log")));

  fs::create_directory(inst.Path("parti"));
  fs::current_path(inst.Path("parti"));
  fs::remove(inst.Path("parti"));
  EcritLogTournant(kLogAnalyse, true, 5, "perdu");  // no current folder any more
  fs::current_path(inst.Dir());
  EXPECT_FALSE(inst.Exists("parti"));
}

// Several threads on one log (the viewer's general log): every line stays whole and none is
// lost, across trims.
TEST_F(RotatingLogTest, ThreadsSharingALogKeepTheirLinesWhole) {
  ModeDebugLogs = true;
  // The filler ends 998 bytes under 1,500,000, while the 400 lines add 14,360 bytes, so the
  // threshold is crossed while the threads are still writing.
  inst.WriteFile("Redirorurazur0.log", std::string(1'499'000, '.') + "\r\n");
  constexpr int kThreads = 4, kLignes = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLignes; ++i) {
        EcritLogRedirorurazur("fil " + std::to_string(t) + " ligne " + std::to_string(i), 0);
      }
    });
  }
  for (auto& th : threads) th.join();
  const std::string contenu = inst.ReadFile("Redirorurazur0.log");
  EXPECT_LT(contenu.size(), 1'100'000u);  // trimmed once on the way
  // The filler's end is still inside the kept tail, and no thread's line ends in a dot, so the
  // last ".\r\n" marks where the threads' lines begin.
  const std::string dernieres = contenu.substr(contenu.rfind(std::string(".\r\n")) + 3);
  int nb = 0;
  // Walks the lines by their CRLF. A line cut or mixed with another would lack its stamp at
  // position 0 or its "fil " text, and a lost one would leave nb below 400.
  for (std::size_t pos = 0; pos < dernieres.size(); ++nb) {
    const std::size_t fin = dernieres.find("\r\n", pos);
    ASSERT_NE(fin, std::string::npos);
    const std::string ligne = dernieres.substr(pos, fin - pos);
    EXPECT_EQ(ligne.rfind(kHorodatage, 0), 0u) << ligne;
    EXPECT_NE(ligne.find("fil "), std::string::npos) << ligne;
    pos = fin + 2;
  }
  EXPECT_EQ(nb, kThreads * kLignes);
}

}  // namespace
