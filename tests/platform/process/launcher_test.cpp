/*
 * Starts real child processes and checks what they received, how they ended and what they printed.
 * Many tests launch the recorder at HELPER_PATH, which writes its working folder and arguments
 * into a file; the test waits for the child, then splits that file with Records. The wait must
 * come first, because the file is complete only once the child has exited. Output capture is
 * tested with short sh scripts, and error boxes with scripted answers. The fixture gives each test
 * its own temporary folder.
 */
#include "platform/process/launcher.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/started.h"
#include "tests/support/console_file.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/wait.h"

namespace {

namespace proc = plat::process;
using testing_support::ReadAll;

// The records written by the recorder: "cwd=..." then its arguments from the file name on.
std::vector<std::string> Records(const std::string& bytes) {
  // Only a NUL closes a record, so an empty argument still yields an empty string and bytes after
  // the last NUL are dropped: "cwd=/t\0a\0\0" gives "cwd=/t", "a" and "".
  std::vector<std::string> out;
  std::string cur;
  for (char c : bytes) {
    if (c == '\0') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return out;
}

// getcwd in the child reports a path with symbolic links resolved, so the expected folder is
// resolved the same way before comparing. The folder must exist, otherwise canonical throws.
std::string Canonical(const std::string& dir) {
  return std::filesystem::canonical(dir).string();
}

class LauncherTest : public ::testing::Test {
 protected:
  testing_support::TempInstallation inst_;
};

TEST_F(LauncherTest, ArgumentsArriveVerbatimWithoutAShell) {
  const std::string out = inst_.Path("args.bin");
  // The output file comes first because the recorder writes to its first argument and records from
  // that one on, so the whole list can be compared with the records after the cwd. The rest would
  // be changed by a shell: split, globbed, unquoted, dropped when empty, or run as commands.
  const std::vector<std::string> args = {out,
                                         "two words",
                                         "\"double\" and 'single'",
                                         "a; touch " + inst_.Path("injected"),
                                         "$(touch " + inst_.Path("injected2") + ")",
                                         "`id`",
                                         "*",
                                         "back\\slash",
                                         "",
                                         "caf\xE9 > x | y & z"};
  std::vector<std::string> argv = {HELPER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  proc::StartResult r = proc::Start(argv);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.pid, 0);
  ASSERT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), 0);

  std::vector<std::string> got = Records(ReadAll(out));
  ASSERT_FALSE(got.empty());
  got.erase(got.begin());  // cwd
  EXPECT_EQ(got, args);
  // A shell that had interpreted the arguments would have run touch and created these files.
  EXPECT_FALSE(inst_.Exists("injected"));
  EXPECT_FALSE(inst_.Exists("injected2"));
}

TEST_F(LauncherTest, WorkingFolderIsHonoured) {
  const std::string dir = inst_.Path("Documents");
  // The child resolves the relative file name itself, so finding the file under Documents already
  // shows that the folder was changed before the program ran.
  proc::StartResult r = proc::Start({HELPER_PATH, "relative.bin"}, dir);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), 0);
  std::vector<std::string> got = Records(inst_.ReadFile("Documents/relative.bin"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "cwd=" + Canonical(dir));
  EXPECT_EQ(got[1], "relative.bin");
}

TEST_F(LauncherTest, EmptyWorkingFolderKeepsOurs) {
  const std::string out = inst_.Path("here.bin");
  proc::StartResult r = proc::Start({HELPER_PATH, out});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), 0);
  std::vector<std::string> got = Records(ReadAll(out));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "cwd=" + Canonical(std::filesystem::current_path().string()));
}

TEST_F(LauncherTest, ExitCodeIsReturned) {
  // The recorder looks for --exit= in its second argument only, so a file name has to come before
  // it.
  proc::StartResult r = proc::Start({HELPER_PATH, inst_.Path("x.bin"), "--exit=42"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), 42);
  // Looked up in PATH when the name has no '/'.
  r = proc::Start({"false"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(proc::Wait(r.pid), 1);
}

// A program that cannot run is reported by Start (ok false with errno), never as a child
// exiting with 127.
TEST_F(LauncherTest, ProgramThatCannotRunFails) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string dir;
    int error;
  };
  inst_.WriteFile("not-executable", "#!/bin/sh\n");
  // Each case isolates one cause. The fourth uses a program that does exist, so its ENOENT can
  // come only from the working folder. The third relies on the file just written having no execute
  // permission.
  const std::vector<Case> cases = {
      {"missing path", {inst_.Path("no-such-program")}, "", ENOENT},
      {"missing in PATH", {"kp9-no-such-program-on-path"}, "", ENOENT},
      {"not executable", {inst_.Path("not-executable")}, "", EACCES},
      {"missing working folder", {HELPER_PATH, "x.bin"}, inst_.Path("no-such-folder"), ENOENT},
      {"empty argv", {}, "", EINVAL},
  };
  for (const Case& c : cases) {
    proc::StartResult r = proc::Start(c.argv, c.dir);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.pid, -1) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
  }
}

TEST_F(LauncherTest, WaitTimesOutThenSeesTheKill) {
  proc::StartResult r = proc::Start({"sleep", "30"});
  ASSERT_TRUE(r.ok) << r.error;
  const auto before = std::chrono::steady_clock::now();
  // -1 has three meanings in this test: still running after 20 ms, killed by a signal, and nothing
  // left to reap. A caller cannot tell them apart by the value. The timed-out wait must leave the
  // child alone, as the kill and the next wait still need its pid.
  EXPECT_EQ(proc::Wait(r.pid, 20), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));  // not the 30 s
  ASSERT_EQ(kill(r.pid, SIGKILL), 0);
  EXPECT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), -1);  // killed by a signal
  EXPECT_EQ(proc::Wait(r.pid, 0), -1);      // already reaped
}

// The child's standard output and error come as lines through the pipe, none of it on this
// process's own descriptors, and its standard input is empty.
TEST_F(LauncherTest, CapturedConsoleComesAsLinesAndNeverOnOurs) {
  // Set up before the child starts, so that text written to inherited descriptors would land in
  // this file and show up in what Restore returns.
  testing_support::ConsoleFile ours(inst_.Path("ours.txt"));
  ASSERT_TRUE(ours.ok());
  proc::CapturedOutput out;
  // LF, CR LF and a lone CR each end a line, so "pro 1\rpro 2\r" gives two. The blank lines before
  // "fin" are not delivered, and "fin" is, although nothing ends it. The readlink shows where the
  // shell's standard input points.
  const proc::StartResult r = proc::StartCapturing(
      {"sh", "-c",
       "printf 'un\\ndeux\\r\\n'; printf 'trois\\n' >&2; printf 'pro 1\\rpro 2\\r'; "
       "echo \"in $(readlink /proc/$$/fd/0)\"; printf '\\n\\nfin'"},
      &out);
  std::vector<std::string> lines;
  const auto keep = [&lines](std::string_view l) { lines.emplace_back(l); };
  // Read returns false once the output has ended, so it is called again and again until then,
  // adding lines as they come.
  const bool ended = testing_support::WaitUntil([&] { return !out.Read(keep); });
  const int code = proc::Wait(r.pid, testing_support::kLongWaitMs);
  // Restored before the assertions below, so that their failure messages reach the real console
  // instead of the file.
  const std::string printed = ours.Restore();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(ended);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(out.open());
  EXPECT_EQ(lines, (std::vector<std::string>{"un", "deux", "trois", "pro 1", "pro 2",
                                             "in /dev/null", "fin"}));
  EXPECT_EQ(printed, "");
}

// A program that has ended may leave a child holding its output: Finish takes what is there
// without waiting for that child; a line longer than 4096 bytes comes in parts.
TEST_F(LauncherTest, FinishTakesWhatIsLeftWithoutWaitingForTheOutputsEnd) {
  proc::CapturedOutput out;
  // The background sleep inherits the output and keeps it open for 60 s, so waiting for its end
  // would stall. Its pid is printed first for the test to use. The 5000 letters then exceed one
  // part: 4096 and 904.
  const proc::StartResult r = proc::StartCapturing(
      {"sh", "-c", "sleep 60 & echo $!; head -c 5000 /dev/zero | tr '\\0' a; echo; printf fin"},
      &out);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), 0);
  std::vector<std::string> lines;
  out.Finish([&lines](std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(out.open());
  ASSERT_FALSE(lines.empty());
  // Shows that the sleep was still alive when Finish returned, and removes it. This comes before
  // the count is asserted so that a wrong count does not leave it running.
  EXPECT_EQ(kill(static_cast<pid_t>(std::stol(lines[0])), SIGKILL), 0);  // the child left
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines).substr(0, 300);
  EXPECT_EQ(lines[1], std::string(4096, 'a'));
  EXPECT_EQ(lines[2], std::string(904, 'a'));
  EXPECT_EQ(lines[3], "fin");
}

TEST_F(LauncherTest, OpenDocumentPassesThePathAsItsOnlyArgument) {
  // The opener stays set for later OpenDocument calls, which take only the path; the end of this
  // test replaces it with a program that does not exist.
  proc::SetDocumentOpener(HELPER_PATH);
  // The recorder writes into the file it is given: the document itself.
  const std::string doc = inst_.Path("Documents/rapport du jour; $(x).pdf");
  proc::StartResult r = proc::OpenDocument(doc);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(proc::Wait(r.pid, testing_support::kLongWaitMs), 0);
  std::vector<std::string> got = Records(ReadAll(doc));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], doc);

  proc::SetDocumentOpener(inst_.Path("no-opener"));
  EXPECT_FALSE(proc::OpenDocument(doc).ok);
}

}  // namespace

namespace {

TEST_F(LauncherTest, ReportedStartsNameTheProgramThatCannotStart) {
  testing_support::ScriptedBoxes boxes;
  inst_.WriteFile("plain.txt", "not a program");
  struct Case {
    std::string program;
    std::string text;
  };
  // The first program path has one slash more than the text expects, so the message must show the
  // doubled slash as one. The second literal is split after \xE9 because the following "c" is a
  // hex digit and would be read as part of the escape.
  const Case cases[] = {
      {inst_.Dir() + "/absent", "Programme introuvable :\r\n" + inst_.Dir() + "absent"},
      {inst_.Path("plain.txt"),
       "Programme non ex\xE9"
       "cutable :\r\n" +
           inst_.Path("plain.txt")},
  };
  for (const Case& c : cases) {
    // Queued before the call, since the box is shown and answered before StartReported returns.
    boxes.Answer(plat::dialogs::IDOK);
    EXPECT_FALSE(proc::StartReported({c.program}, "Titre"));
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().text, c.text);
    EXPECT_EQ(boxes.Shown().back().caption, "Titre");
  }
  // A program that starts is reaped on its own and tells nothing.
  const std::size_t shown = boxes.Shown().size();
  EXPECT_TRUE(proc::StartReported({HELPER_PATH, inst_.Path("args.bin")}, "Titre"));
  EXPECT_EQ(boxes.Shown().size(), shown);
}

}  // namespace
