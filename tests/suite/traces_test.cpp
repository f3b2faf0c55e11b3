/*
 * Checks the dated trace and journal files, the journal's rollover, and the reports that spread
 * one message over memos, files and message boxes. A silent report goes to both memos, the journal
 * and the trace, while a report with a box goes to the box and the trace only. The debug switch,
 * the size limit and the two memo pointers are globals, so the fixture sets them before each test.
 * Files are read back from a temporary installation folder, and message boxes are answered by a
 * script that must be filled before the call.
 */
#include "suite/traces.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/memo.h"
#include "platform/paths/paths.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using testing_support::ReadAll;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;
using testing_support::WriteAll;

namespace {

// GoogleTest builds a new fixture for each test, so the folder member has already pointed the
// program file at an empty folder when SetUp runs. Reading a journal or trace that was never
// written gives an empty text, not an error.
class TracesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModeDebugZorovidi = false;
    // Counted in thousands of bytes: 1000 puts the limit at 1,000,000 bytes, the figure the two
    // rollover tests are built on.
    TailleMaxJournal = 1000;
    PtrMemoMessages = nullptr;
    PtrMemoJournal = nullptr;
  }
  void TearDown() override {
    // The memos are local variables of the test bodies and are already destroyed here, so no
    // pointer to them may survive into the next test.
    PtrMemoMessages = nullptr;
    PtrMemoJournal = nullptr;
  }
  std::string Journal() const { return ReadAll(inst.Path("Zorovidi.log")); }
  std::string Trace() const { return ReadAll(inst.Path("Zorovidi.txt")); }

  TempInstallation inst;
};

// "dd/mm/yyyy hh:nn:ss text\r\n" (the time is left out only at exactly midnight).
const std::regex kLigne(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)? (.*)\r\n)");

// Gives the text after the date and time. A line of another shape comes back whole between angle
// brackets, so that the failed comparison shows it. The match must cover the entire input and the
// dot does not match line ends, so two lines passed together are refused too.
std::string TexteDeLigne(const std::string& ligne) {
  std::smatch m;
  if (!std::regex_match(ligne, m, kLigne)) return "<" + ligne + ">";
  return m[2];
}

TEST_F(TracesTest, FilesAreNamedAfterTheProgramFile) {
  EXPECT_EQ(CheminTrace(), inst.Path("Zorovidi.txt"));
  EXPECT_EQ(CheminJournal(), inst.Path("Zorovidi.log"));
  EXPECT_EQ(CheminJournalSauvegarde(), inst.Path("Zorovidi.001"));
}

// With debug mode off, skipping the write counts as success, so callers need not test the mode
// first.
TEST_F(TracesTest, TraceOffWritesNothingAndSucceeds) {
  EXPECT_TRUE(EcritTrace("rien"));
  EXPECT_FALSE(inst.Exists("Zorovidi.txt"));
}

TEST_F(TracesTest, TraceOnAppendsDatedLines) {
  ModeDebugZorovidi = true;
  EXPECT_TRUE(EcritTrace("mode debug activ\xE9"));
  EXPECT_TRUE(EcritTraceAnsi(std::string("deux")));
  const std::string trace = Trace();
  // Just past the first line end, where the second line begins.
  const size_t fin = trace.find("\r\n") + 2;
  EXPECT_EQ(TexteDeLigne(trace.substr(0, fin)), "mode debug activ\xE9");
  EXPECT_EQ(TexteDeLigne(trace.substr(fin)), "deux");
}

TEST_F(TracesTest, JournalAppendsLineAndMirrorsBareTextIntoItsMemo) {
  plat::Memo memo;
  // The literal is cut after \xE9 because the "b" that follows is a hexadecimal digit and would
  // extend the escape.
  EXPECT_TRUE(
      EcritJournal("D\xE9"
                   "but application"));
  // Attached only after the first line: the memo then holds "suite" alone, since earlier journal
  // lines are not replayed into it.
  PtrMemoJournal = &memo;
  EXPECT_TRUE(EcritJournal("suite"));
  const std::string journal = Journal();
  const size_t fin = journal.find("\r\n") + 2;
  EXPECT_EQ(TexteDeLigne(journal.substr(0, fin)),
            "D\xE9"
            "but application");
  EXPECT_EQ(TexteDeLigne(journal.substr(fin)), "suite");
  ASSERT_EQ(memo.LineCount(), 1);
  EXPECT_EQ(memo.Line(0), "suite");
}

// The size is tested before writing, not after. At 999,999 bytes the file is still under the
// limit, so the line is added and carries it past 1,000,000; only the following call moves
// everything, that line included, to the backup.
TEST_F(TracesTest, JournalBelowTheLimitIsAppendedTo) {
  const std::string ancien(999999, 'x');
  WriteAll(inst.Path("Zorovidi.log"), ancien);
  EXPECT_TRUE(EcritJournal("ligne"));
  const std::string journal = Journal();
  EXPECT_EQ(journal.substr(0, ancien.size()), ancien);
  EXPECT_EQ(TexteDeLigne(journal.substr(ancien.size())), "ligne");
  EXPECT_FALSE(inst.Exists("Zorovidi.001"));
  // Now past the limit: the next line rolls over.
  EXPECT_TRUE(EcritJournal("apres"));
  EXPECT_EQ(ReadAll(inst.Path("Zorovidi.001")), journal);
  EXPECT_EQ(TexteDeLigne(Journal()), "apres");
}

// Exactly 1,000,000 bytes is already enough to roll over. A single backup is kept, and its former
// content is lost.
TEST_F(TracesTest, JournalAtTheLimitRollsOverReplacingTheOldBackup) {
  const std::string plein(1000000, 'y');
  WriteAll(inst.Path("Zorovidi.log"), plein);
  WriteAll(inst.Path("Zorovidi.001"), "ancienne sauvegarde");
  EXPECT_TRUE(EcritJournal("nouvelle"));
  EXPECT_EQ(ReadAll(inst.Path("Zorovidi.001")), plein);
  EXPECT_EQ(TexteDeLigne(Journal()), "nouvelle");
}

// A folder is used instead of a read-only file because opening it for writing fails even for a
// superuser. The memo must stay empty, so it never shows a line the file lacks.
TEST_F(TracesTest, JournalThatCannotBeOpenedFailsWithoutTouchingTheMemo) {
  plat::Memo memo;
  PtrMemoJournal = &memo;
  // A folder in the journal's place cannot be opened for appending.
  ASSERT_TRUE(plat::paths::CreateDir(inst.Path("Zorovidi.log")));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(EcritJournal("perdu"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open input file.\n");
  EXPECT_EQ(memo.LineCount(), 0);
}

TEST_F(TracesTest, TraceThatCannotBeOpenedFails) {
  // Needed for the failure to happen at all: with debug mode off the function succeeds without
  // opening the file.
  ModeDebugZorovidi = true;
  ASSERT_TRUE(plat::paths::CreateDir(inst.Path("Zorovidi.txt")));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(EcritTrace("perdu"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Impossible d'ouvrir le fichier trace.\n");
}

// The line feed stands before the closing parenthesis, so one error text spreads over two lines
// wherever it is shown.
TEST(TexteErrno, GivesTheRuntimeMessageEndedByALineFeed) {
  EXPECT_EQ(TexteErrno(ENOENT), "(errno 2: No such file or directory\n)");
  EXPECT_EQ(TexteErrno(99999), "(errno 99999: Unknown error\n)");
}

TEST_F(TracesTest, SilentReportReachesMessageMemoJournalAndTraceButNoBox) {
  ScriptedBoxes boites;  // any box would fail the test
  ModeDebugZorovidi = true;
  plat::Memo messages, journal;
  PtrMemoMessages = &messages;
  PtrMemoJournal = &journal;
  SignaleMessage("erreur : ChargeParametresCameras", "Initialisation", 0, false);
  ASSERT_EQ(messages.LineCount(), 1);
  EXPECT_EQ(messages.Line(0), "erreur : ChargeParametresCameras");
  ASSERT_EQ(journal.LineCount(), 1);
  EXPECT_EQ(journal.Line(0), "erreur : ChargeParametresCameras");
  EXPECT_EQ(TexteDeLigne(Journal()), "erreur : ChargeParametresCameras");
  // The trace alone adds the caption, in parentheses straight after the text; the memos and the
  // journal get the bare message.
  EXPECT_EQ(TexteDeLigne(Trace()), "erreur : ChargeParametresCameras(Initialisation)");
  EXPECT_TRUE(boites.Shown().empty());
}

// Both memo pointers are null and debug mode is off, as SetUp left them; the journal is then the
// only destination, and the null pointers must be tolerated.
TEST_F(TracesTest, SilentReportBeforeTheMainWindowWritesOnlyTheJournal) {
  ScriptedBoxes boites;
  SignaleMessageAnsi("avant fen\xEAtre", "titre", 0, false);
  EXPECT_EQ(TexteDeLigne(Journal()), "avant fen\xEAtre");
  EXPECT_FALSE(inst.Exists("Zorovidi.txt"));
}

TEST_F(TracesTest, BoxReportShowsTheBoxAndWritesOnlyTheTrace) {
  ScriptedBoxes boites;
  boites.Answer(plat::dialogs::IDOK);
  ModeDebugZorovidi = true;
  plat::Memo messages, journal;
  PtrMemoMessages = &messages;
  PtrMemoJournal = &journal;
  // The last argument asks for a box. The flags must reach it unchanged, and the memos, although
  // attached, must receive nothing.
  SignaleMessage("Int\xE9grit\xE9", "Initialisation", 0x30, true);
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].kind, plat::dialogs::BoxKind::Application);
  EXPECT_EQ(boites.Shown()[0].text, "Int\xE9grit\xE9");
  EXPECT_EQ(boites.Shown()[0].caption, "Initialisation");
  EXPECT_EQ(boites.Shown()[0].flags, 0x30u);
  EXPECT_EQ(messages.LineCount(), 0);
  EXPECT_EQ(journal.LineCount(), 0);
  EXPECT_FALSE(inst.Exists("Zorovidi.log"));
  EXPECT_EQ(TexteDeLigne(Trace()), "Int\xE9grit\xE9(Initialisation)");
}

TEST_F(TracesTest, BoxReportFallsBackToThePlainBox) {
  ScriptedBoxes boites;
  // The first kind of box is made to fail, so the message must still reach the user through the
  // plain one. Only that second box is recorded.
  boites.FailApplicationBox(true);
  boites.Answer(plat::dialogs::IDOK);
  SignaleMessage("texte", "titre", 0, true);
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].kind, plat::dialogs::BoxKind::Plain);
  EXPECT_EQ(boites.Shown()[0].text, "texte");
}

TEST_F(TracesTest, ErrnoReportAppendsTheErrorTextOnlyWhenNotZero) {
  ScriptedBoxes boites;
  plat::Memo messages;
  PtrMemoMessages = &messages;
  // An error number of 0 means there is nothing to explain, so the message is left as it is: one
  // memo line here, two from the next call.
  SignaleErreurErrno(0, "erreur : open", "SauveParametresCameras", 0, false);
  SignaleErreurErrno(EACCES, "erreur : open", "SauveParametresCameras", 0, false);
  // The error text ends with a line feed, so its closing parenthesis starts a new line.
  ASSERT_EQ(messages.LineCount(), 3);
  EXPECT_EQ(messages.Line(0), "erreur : open");
  EXPECT_EQ(messages.Line(1), "erreur : open (errno 13: Permission denied");
  EXPECT_EQ(messages.Line(2), ")");
  const std::string journal = Journal();
  // Searched for in the raw file because the line feed inside the message keeps it from matching
  // the one-line pattern of TexteDeLigne.
  EXPECT_NE(journal.find(" erreur : open (errno 13: Permission denied\n)\r\n"), std::string::npos);
}

// The answers are used in the order they were queued. Closing the box counts as a refusal, so an
// action that needs consent runs only on an explicit yes.
TEST_F(TracesTest, ConfirmeOuiNonIsTrueOnlyOnYes) {
  ScriptedBoxes boites;
  boites.Answer(plat::dialogs::IDYES);
  boites.Answer(plat::dialogs::IDNO);
  boites.Answer(plat::dialogs::IDCANCEL);  // closed with the window's close button
  EXPECT_TRUE(ConfirmeOuiNon("Envoyer ?", "Question"));
  EXPECT_FALSE(ConfirmeOuiNon("Envoyer ?", "Question"));
  EXPECT_FALSE(ConfirmeOuiNon("Envoyer ?", "Question"));
  ASSERT_EQ(boites.Shown().size(), 3u);
  EXPECT_EQ(boites.Shown()[0].flags, plat::dialogs::MB_YESNO);
  EXPECT_EQ(boites.Shown()[0].caption, "Question");
}

}  // namespace
