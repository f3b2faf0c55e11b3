/*
 * Drives the message bus with windows in this process, a listening helper and a posting program,
 * all meeting in one bus folder. That folder holds a socket and a title file per window and a
 * registry that gives message names their ids. A post travels as a fixed-size datagram to a
 * window's socket, and the handler then runs on the main thread, so tests turn the event loop with
 * RunUntil before looking at what a Recorder got. SendMessage is the exception and calls handlers
 * directly. Dead windows, full queues, malformed datagrams and a folder with the wrong permissions
 * are covered as well.
 */
#include "platform/msgbus/msgbus.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/process/launcher.h"
#include "tests/support/installation.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait.h"

namespace {

using namespace plat::msg;
using testing_support::ReadAll;
namespace fs = std::filesystem;

// The defaulted comparison covers the three fields, so comparing whole vectors checks number and
// order of messages too.
struct Received {
  std::uint32_t msg;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  bool operator==(const Received&) const = default;
};

// A window that records what it gets and whether it got it on the main thread.
struct Recorder {
  // The handler keeps this, so a Recorder has to stay at its address while its window lives.
  explicit Recorder(const std::string& title, bool answer = true)
      : window(title, [this, answer](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
          got.push_back({m, w, l});
          if (QThread::currentThread() != qApp->thread()) offMainThread = true;
          // SendMessage reports this answer to its caller.
          return answer;
        }) {}
  std::vector<Received> got;
  bool offMainThread = false;
  // Declared last so that it is built after got and offMainThread and destroyed before them, since
  // its handler writes to both.
  MessageWindow window;
};

// Runs the event loop until pred holds or timeoutMs has passed.
bool RunUntil(const std::function<bool()>& pred,
              int timeoutMs = testing_support::kLongWaitMs) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (pred()) loop.quit();
  });
  check.start(1);
  // The loop is the timer's context object, so a shot still pending when RunUntil returns is
  // dropped with it.
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  // When pred already holds, the loop is not entered and no event is handled. pred is called again
  // below, so it must bear repeating.
  if (!pred()) loop.exec();
  return pred();
}

// Lets the event loop deliver whatever is already on its way.
void Settle() {
  // The predicate never holds, so the loop runs for the full 30 ms. Tests call this before
  // checking that nothing more has come.
  RunUntil([] { return false; }, 30);
}

class MsgBusTest : public ::testing::Test {
 protected:
  // Runs a program to its end; its exit code.
  int Run(const std::vector<std::string>& argv) {
    plat::process::StartResult r = plat::process::Start(argv);
    EXPECT_TRUE(r.ok) << r.error;
    if (!r.ok) return -1;
    // The event loop keeps delivering while the other program posts.
    int rc = -1;
    RunUntil(
        [&] {
          // Asked again after the end: a reaped child is not waited for twice.
          if (rc == -1) rc = plat::process::Wait(r.pid, 0);
          return rc != -1;
        });
    // Still -1 when the program outlived the wait or was killed by a signal, as Wait gives -1 for
    // both.
    return rc;
  }

  // Starts the listening helper; its pid and window handle.
  std::pair<pid_t, WindowHandle> StartListener(const std::string& title) {
    // A new name per listener, so that an earlier marker cannot be taken for this one's.
    const std::string marker = inst_.Path("listener-" + std::to_string(++listeners_));
    plat::process::StartResult r = plat::process::Start({HELPER_PATH, "listen", title, marker});
    EXPECT_TRUE(r.ok) << r.error;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kLongWait;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fs::exists(marker)) << "listener gave no handle";
    // The helper opens its log before it writes the marker, so the log exists by now. ListenerLog
    // then follows the listener started last.
    lastLog_ = marker + ".log";
    // The leading 0 turns an empty marker into handle 0, where stoul would throw on an empty
    // string.
    return {r.pid, static_cast<WindowHandle>(std::stoul("0" + ReadAll(marker)))};
  }

  // Waits (bounded) until the listener's log holds n lines; its text.
  std::string ListenerLog(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kLongWait;
    std::string text;
    for (;;) {
      text = ReadAll(lastLog_);
      std::size_t lines = 0;
      // Line ends are counted, so a line still being written does not count.
      for (char c : text) lines += c == '\n';
      // At the deadline the text is returned as it stands, and the caller's comparison then fails
      // showing it.
      if (lines >= n || std::chrono::steady_clock::now() >= deadline) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  testing_support::TempInstallation inst_;
  int listeners_ = 0;
  std::string lastLog_;
};

TEST(MsgBusDatagram, LayoutMatchesBytesWrittenByHand) {
  // Numbers are little-endian: 12345 is 0x3039 and is laid out as 39 30 00 00. The signed lparam
  // is in two's complement over eight bytes, so -2 is FE followed by seven FF. The fields add up
  // to 32 bytes, with the target at offset 28.
  const unsigned char expected[kDatagramSize] = {
      'K',  'P',  '9',  'M',                           // magic
      0x05, 0xC0, 0x00, 0x00,                          // message 0xC005
      0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // wparam 0x1234
      0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // lparam -2
      0x39, 0x30, 0x00, 0x00,                          // sender pid 12345
      0xFF, 0xFF, 0x00, 0x00};                         // target HWND_BROADCAST
  Datagram d;
  d.msg = 0xC005;
  d.wparam = 0x1234;
  d.lparam = -2;
  d.senderPid = 12345;
  d.target = HWND_BROADCAST;
  unsigned char bytes[kDatagramSize];
  EncodeDatagram(d, bytes);
  EXPECT_EQ(0, std::memcmp(bytes, expected, kDatagramSize));

  Datagram back;
  // Decodes the hand-written bytes and not the encoder's output, so a mistake made alike in both
  // functions would still show.
  ASSERT_TRUE(DecodeDatagram(expected, kDatagramSize, back));
  EXPECT_EQ(back.msg, 0xC005u);
  EXPECT_EQ(back.wparam, 0x1234u);
  EXPECT_EQ(back.lparam, -2);
  EXPECT_EQ(back.senderPid, 12345u);
  EXPECT_EQ(back.target, HWND_BROADCAST);

  // One byte too few is refused, whatever the rest holds.
  EXPECT_FALSE(DecodeDatagram(expected, kDatagramSize - 1, back));
  unsigned char badMagic[kDatagramSize];
  std::memcpy(badMagic, expected, kDatagramSize);
  badMagic[3] = 'X';
  EXPECT_FALSE(DecodeDatagram(badMagic, kDatagramSize, back));
}

TEST_F(MsgBusTest, RegisteredIdsAreInRangeDistinctAndCaseBlind) {
  const std::vector<std::string> names = {"OrvaleKp9WM_ARRET_URGENT",
                                          "OrvaleKp9WM_MAG_MESURES",
                                          "OrvaleKp9WM_NEW_MESURES",
                                          "OrvaleKp9WM_NEW_CLAVIER",
                                          "OrvaleKp9WM_MAG_CLAVIER",
                                          "OrvaleKp9WM_FIN_DE_CAISSES",
                                          "OrvaleKp9WM_NEW_CAISSES",
                                          "OrvaleKp9WM_FIN_DE_FILM",
                                          "OrvaleKp9WM_LANCE_LECTEUR",
                                          "OrvaleKp9WM_NEW_BMP",
                                          "OrvaleKp9WM_FIN_DE_ENREG",
                                          "OrvaleKp9WM_NEW_INDICE_PTZ",
                                          "OrvaleKp9WM_FIN_DE_VIGNETTE",
                                          "OrvaleKp9WM_NEW_VIGNETTE",
                                          "OrvaleKp9WM_LACHE_VIGNETTE",
                                          "OrvaleKp9WM_FIN_DE_VISU",
                                          "OrvaleKp9WM_MOVE_ZOOM",
                                          "OrvaleKp9WM_INFO_ENREG",
                                          "OrvaleKp9WM_INFO_ALARME",
                                          "OrvaleKp9WM_REDEMARRE_VISU",
                                          "OrvaleKp9WM_DISPATCH_AL",
                                          "OrvaleKp9WM_DISPATCH_FIN",
                                          "OrvaleKp9WM_MY_HWND",
                                          "OrvaleKp9WM_FERME_PTZ",
                                          "OrvaleKp9WM_RELOAD",
                                          "OrvaleKp9WM_DISPLAY",
                                          "OrvaleKp9WM_MAG_CAISSES",
                                          "OrvaleKp9WM_NEW_OMC",
                                          "OrvaleKp9WM_MAG_OMC",
                                          "OrvaleKp9WM_ARRET_DEMANDE",
                                          "OrvaleKp9WM_ZOROVIDI_GETFOCUS",
                                          "OrvaleKp9WM_LANCE_REDIRORURAZUR",
                                          "Acc\xE8s"};
  std::vector<std::uint32_t> ids;
  for (const std::string& n : names) {
    const std::uint32_t id = RegisterWindowMessage(n);
    EXPECT_GE(id, kFirstRegisteredMessage) << n;
    EXPECT_LE(id, kLastRegisteredMessage) << n;
    // Compared with each id given before, so two names sharing an id are caught wherever they
    // stand in the list.
    for (std::uint32_t other : ids) EXPECT_NE(id, other) << n;
    ids.push_back(id);
  }
  EXPECT_EQ(RegisterWindowMessage("orvalekp9wm_reload"),
            RegisterWindowMessage("OrvaleKp9WM_RELOAD"));
  // Accented capitals fold too.
  EXPECT_EQ(RegisterWindowMessage("ACC\xC8S"), RegisterWindowMessage("Acc\xE8s"));
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  // In the registry a line end closes each name, so a name containing one would split its entry.
  EXPECT_EQ(RegisterWindowMessage("two\nlines"), 0u);
}

TEST_F(MsgBusTest, OtherProcessGetsTheSameIdsWhateverItsOrderAndCollisions) {
  // Two names of one preferred id: the first registered keeps it, the second gets the next.
  std::string a, b;
  // One slot per possible id, holding the first name that prefers it. The loop stops at the first
  // name whose slot is taken, which has to happen because names are unlimited and slots are not.
  std::vector<std::string> seen(kLastRegisteredMessage + 1);
  for (int i = 0; b.empty(); ++i) {
    const std::string n = "Name" + std::to_string(i);
    std::string& slot = seen[PreferredMessageId(n)];
    if (slot.empty()) {
      slot = n;
    } else {
      a = slot;
      b = n;
    }
  }
  const std::uint32_t idA = RegisterWindowMessage(a);
  const std::uint32_t idB = RegisterWindowMessage(b);
  // Holds as long as no other name has taken that id in the registry beforehand.
  EXPECT_EQ(idA, PreferredMessageId(a));
  EXPECT_NE(idB, idA);
  const std::uint32_t idReload = RegisterWindowMessage("OrvaleKp9WM_RELOAD");

  // The helper registers them the other way round, plus a name this process has not seen.
  const std::string out = inst_.Path("ids.txt");
  // b is asked before a here: were the ids worked out afresh in each process, b would now get the
  // preferred one.
  ASSERT_EQ(Run({HELPER_PATH, "ids", out, b, "ORVALEKP9WM_RELOAD", "Kp9Test_New", a}), 0);
  std::istringstream in(ReadAll(out));
  // Zero is no valid id, so a line missing from the output shows up in the checks.
  std::uint32_t hB = 0, hReload = 0, hNew = 0, hA = 0;
  in >> hB >> hReload >> hNew >> hA;
  EXPECT_EQ(hA, idA);
  EXPECT_EQ(hB, idB);
  EXPECT_EQ(hReload, idReload);
  EXPECT_NE(hNew, 0u);
  // The helper registered this name first; here it is found again in another case.
  EXPECT_EQ(RegisterWindowMessage("kp9test_new"), hNew);
}

TEST_F(MsgBusTest, BroadcastFromAnotherProgramReachesEveryWindowOnTheMainThread) {
  Recorder one("One");
  Recorder two("Two");
  ASSERT_TRUE(one.window.Listening());
  ASSERT_TRUE(two.window.Listening());
  const std::uint32_t id = RegisterWindowMessage("OrvaleKp9WM_INFO_ENREG");
  // Camera 7, valid rate 25 pictures per second.
  ASSERT_EQ(Run({POSTER_PATH, "OrvaleKp9WM_INFO_ENREG", "7", "0x10019"}), 0);
  ASSERT_TRUE(RunUntil([&] { return one.got.size() == 1 && two.got.size() == 1; }));
  // The poster takes decimal and hex: 0x10019 is 0x10000 plus 0x19, the 25 of the rate.
  const Received expected{id, 7, 0x10019};
  EXPECT_EQ(one.got[0], expected);
  EXPECT_EQ(two.got[0], expected);
  EXPECT_FALSE(one.offMainThread || two.offMainThread);
  // A second copy of the broadcast would arrive during this pause.
  Settle();
  EXPECT_EQ(one.got.size(), 1u);
  EXPECT_EQ(two.got.size(), 1u);
}

TEST_F(MsgBusTest, PostToOneHandleOrTitleReachesOnlyThatWindow) {
  Recorder vignette("Vignette");
  Recorder other("Autre");
  const std::uint32_t id = RegisterWindowMessage("OrvaleKp9WM_NEW_VIGNETTE");
  EXPECT_NE(vignette.window.Handle(), other.window.Handle());
  EXPECT_EQ(HandleProcess(vignette.window.Handle()), getpid());

  ASSERT_TRUE(PostMessage(vignette.window.Handle(), id, 1, 0));
  ASSERT_TRUE(RunUntil([&] { return vignette.got.size() == 1; }));
  // The poster finds the window by its title, as another program would.
  ASSERT_EQ(Run({POSTER_PATH, "--title", "Vignette", "OrvaleKp9WM_NEW_VIGNETTE", "0"}), 0);
  ASSERT_TRUE(RunUntil([&] { return vignette.got.size() == 2; }));
  Settle();
  // The parameter left out on the poster's command line arrives as 0.
  EXPECT_EQ(vignette.got, (std::vector<Received>{{id, 1, 0}, {id, 0, 0}}));
  EXPECT_TRUE(other.got.empty());

  // The poster exits with 1 when no window is reached and with 2 when it cannot read its
  // arguments.
  EXPECT_EQ(Run({POSTER_PATH, "--title", "Nobody", "OrvaleKp9WM_NEW_VIGNETTE"}), 1);
  EXPECT_EQ(Run({POSTER_PATH, "OrvaleKp9WM_NEW_VIGNETTE", "notanumber"}), 2);
  EXPECT_FALSE(PostMessage(0, id, 0, 0));
}

TEST_F(MsgBusTest, ParametersArriveUnchangedAndInOrder) {
  Recorder r("Params");
  // The values sit at the limits of their types, so a parameter cut to 32 bits or a lost sign
  // would show. Message numbers go up to 0xFFFF, and one lies below the registered range.
  const std::vector<Received> cases = {
      {WM_USER + 1, 0, 0},     {0xC123, 0xFFFFFFFFu, -1},       {0xFFFF, UINTPTR_MAX, INTPTR_MIN},
      {0xC000, 5, INTPTR_MAX}, {0xC001, 1000 * 2 + 8, 0x10019},
  };
  for (const Received& c : cases)
    ASSERT_TRUE(PostMessage(r.window.Handle(), c.msg, c.wparam, c.lparam));
  // Handed over by Poll as well as by the event loop.
  EXPECT_GE(r.window.Poll(2000), 1);
  // Poll may have handed over one message or all of them; the loop brings the rest, and the order
  // has to hold across both.
  ASSERT_TRUE(RunUntil([&] { return r.got.size() == cases.size(); }));
  EXPECT_EQ(r.got, cases);
}

TEST_F(MsgBusTest, PostsFromWorkerThreadsAreHandledOnTheMainThreadOnly) {
  Recorder one("One");
  Recorder two("Two");
  constexpr int kThreads = 4;
  constexpr int kPosts = 40;  // more than the kernel queues of one socket
  std::atomic<int> reached{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // BroadcastMessage returns how many windows it reached, 2 here, so 4 threads of 40 posts add
      // up to 320.
      for (int i = 0; i < kPosts; ++i) reached += BroadcastMessage(0xC100, t, i);
    });
  }
  // The main thread handles no event while it joins, so the posts have to be taken off the sockets
  // without its help.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(reached, 2 * kThreads * kPosts) << "no post may be lost while the main thread waits";
  ASSERT_TRUE(RunUntil([&] { return one.got.size() + two.got.size() == std::size_t(reached); }));
  EXPECT_FALSE(one.offMainThread || two.offMainThread);
  // Each thread's posts keep their order.
  std::vector<std::intptr_t> next(kThreads, 0);
  // wparam is the thread's number and lparam its counter, so each thread's messages must count 0,
  // 1, 2 and so on, however the threads mix.
  for (const Received& g : one.got) EXPECT_EQ(g.lparam, next[g.wparam]++);
}

TEST_F(MsgBusTest, WindowOfAnotherProgramIsFoundPostedToAndSkippedOnceDead) {
  Recorder local("Local");
  auto [pid, handle] = StartListener("Distant");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(HandleProcess(handle), pid);
  EXPECT_EQ(FindWindowByTitle("DISTANT"), handle);

  ASSERT_TRUE(PostMessage(handle, 0xC200, 3, -4));
  // The log is decimal: 0xC200 is 49664.
  EXPECT_EQ(ListenerLog(1), "49664 3 -4\n");
  // Two windows: the one in this process and the listener's.
  EXPECT_EQ(BroadcastMessage(0xC201, 5, 6), 2);
  EXPECT_EQ(ListenerLog(2), "49664 3 -4\n49665 5 6\n");
  ASSERT_TRUE(RunUntil([&] { return local.got.size() == 1; }));
  EXPECT_EQ(local.got[0], (Received{0xC201, 5, 6}));

  // Killed: its socket stays behind until a post finds nobody listening.
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_EQ(plat::process::Wait(pid, testing_support::kLongWaitMs), -1);
  const std::string dir = BusDir();
  char name[32];
  // A window's files carry its handle as eight hex digits, with .sock and .title as endings.
  std::snprintf(name, sizeof name, "/w%08x", handle);
  ASSERT_TRUE(fs::exists(dir + name + ".sock"));
  // Only the local window counts. The same broadcast finds the dead socket and removes both of its
  // files.
  EXPECT_EQ(BroadcastMessage(0xC202, 0, 0), 1);
  EXPECT_FALSE(fs::exists(dir + name + ".sock"));
  EXPECT_FALSE(fs::exists(dir + name + ".title"));
  EXPECT_FALSE(PostMessage(handle, 0xC202, 0, 0));
  EXPECT_EQ(FindWindowByTitle("Distant"), 0u);
}

TEST_F(MsgBusTest, DeadWindowFoundByTitleIsRemovedAndNotReturned) {
  auto [pid, handle] = StartListener("Vignette");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Reaped first, so that the search below cannot meet a process that is still ending.
  plat::process::Wait(pid, testing_support::kLongWaitMs);
  // No post has gone out since the kill, so the search itself has to notice that nobody listens
  // and clear the files.
  EXPECT_EQ(FindWindowByTitle("Vignette"), 0u);
  char name[32];
  std::snprintf(name, sizeof name, "/w%08x.title", handle);
  EXPECT_FALSE(fs::exists(BusDir() + name));
}

TEST_F(MsgBusTest, QuitMessageEndsTheListenerProgram) {
  auto [pid, handle] = StartListener("Distant");
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(Run({POSTER_PATH, "--window", std::to_string(handle), "Kp9Test_Quit"}), 0);
  // Code 0 means the message ended it; on its own 20-second limit the helper exits with 3.
  EXPECT_EQ(plat::process::Wait(pid, testing_support::kLongWaitMs), 0);
}

TEST_F(MsgBusTest, FullReceiverMissesPostsAfterTheBoundedWait) {
  auto [pid, handle] = StartListener("Stopped");
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  // Its reader thread must really have stopped before the socket is filled.
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child without reaping it, so its exit can still
  // be collected at the end.
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  // Without waiting, the first refused post marks the point where the queue is full.
  SetFullQueueWait(0);
  int posted = 0;
  // posted serves as wparam too, so the accepted posts are numbered from 0 to posted - 1.
  while (posted < 1000 && PostMessage(handle, 0xC600, static_cast<std::uintptr_t>(posted), 0)) {
    ++posted;
  }
  EXPECT_LT(posted, 1000) << "a stopped receiver's socket never filled";
  SetFullQueueWait(10);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PostMessage(handle, 0xC600, 0, 0));
  // A refusal that came sooner would mean the wait set above was not used.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
  // Running again, it empties its socket: a post waiting for room gets through.
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  SetFullQueueWait(5000);
  EXPECT_TRUE(PostMessage(handle, 0xC601, 0, 0));
  // The accepted posts plus the 0xC601 one; the refused posts must not turn up.
  const std::string log = ListenerLog(static_cast<std::size_t>(posted) + 1);
  // 50688 is 0xC600 and 0 the first number: a full queue turns new posts away and keeps the old
  // ones.
  EXPECT_EQ(log.substr(0, 8), "50688 0 ");
  EXPECT_NE(log.find("50689 0 0\n"), std::string::npos);
  ASSERT_TRUE(PostMessage(handle, RegisterWindowMessage("Kp9Test_Quit"), 0, 0));
  EXPECT_EQ(plat::process::Wait(pid, testing_support::kLongWaitMs), 0);
}

TEST_F(MsgBusTest, MalformedOrMisdirectedDatagramsAreDropped) {
  Recorder r("Raw");
  Recorder other("Other");
  char name[32];
  std::snprintf(name, sizeof name, "/w%08x.sock", r.window.Handle());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = BusDir() + name;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.data(), path.size());
  // A plain socket goes round EncodeDatagram, which could not produce these malformed datagrams.
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  auto send = [&](const unsigned char* p, std::size_t n) {
    // Success here means that the socket accepted the bytes; the receiver drops them later,
    // without telling the sender.
    EXPECT_EQ(sendto(fd, p, n, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), ssize_t(n));
  };
  const WindowHandle h = r.window.Handle();
  // A valid datagram for r: message 0xC007, wparam 42, lparam 9, sender pid 1, and the handle as
  // target in little-endian order. The extra byte at the end serves the send that is one byte too
  // long.
  unsigned char good[kDatagramSize + 1] = {'K',
                                           'P',
                                           '9',
                                           'M',
                                           0x07,
                                           0xC0,
                                           0,
                                           0,
                                           42,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           9,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           1,
                                           0,
                                           0,
                                           0,
                                           static_cast<unsigned char>(h),
                                           static_cast<unsigned char>(h >> 8),
                                           static_cast<unsigned char>(h >> 16),
                                           static_cast<unsigned char>(h >> 24),
                                           0};
  send(good, kDatagramSize - 1);  // short
  send(good, kDatagramSize + 1);  // long
  unsigned char wrong[kDatagramSize];
  std::memcpy(wrong, good, kDatagramSize);
  wrong[0] = 'X';
  send(wrong, kDatagramSize);  // not ours
  std::memcpy(wrong, good, kDatagramSize);
  // Byte 28 is the lowest byte of the target, so flipping one bit is enough to name a different
  // window.
  wrong[28] ^= 1;  // another window's handle
  send(wrong, kDatagramSize);
  // Sent last on the same socket: once it arrives, the four before it have been read and dropped.
  send(good, kDatagramSize);
  close(fd);
  ASSERT_TRUE(RunUntil([&] { return !r.got.empty(); }));
  Settle();
  EXPECT_EQ(r.got, (std::vector<Received>{{0xC007, 42, 9}}));
  EXPECT_TRUE(other.got.empty());
}

TEST_F(MsgBusTest, SendMessageCallsThisProcessHandlersAtOnce) {
  Recorder yes("Yes", true);
  Recorder no("No", false);
  // No event loop runs between the call and the checks, and the result is the handler's own
  // answer.
  EXPECT_TRUE(SendMessage(yes.window.Handle(), 0xC300, 1, 2));
  EXPECT_FALSE(SendMessage(no.window.Handle(), 0xC300, 1, 2));
  EXPECT_EQ(yes.got.size(), 1u);
  EXPECT_EQ(no.got.size(), 1u);
  // One window answers true and the other false, so a single true is enough for a broadcast.
  EXPECT_TRUE(SendMessage(HWND_BROADCAST, 0xC301, 3, 4));
  EXPECT_EQ(yes.got.back(), (Received{0xC301, 3, 4}));
  EXPECT_EQ(no.got.back(), (Received{0xC301, 3, 4}));
  // Nothing was queued besides.
  Settle();
  EXPECT_EQ(yes.got.size(), 2u);
  EXPECT_EQ(no.got.size(), 2u);
}

TEST_F(MsgBusTest, FindWindowByTitleFollowsTitlesAndWindows) {
  EXPECT_EQ(FindWindowByTitle("Vignette"), 0u);
  auto first = std::make_unique<Recorder>("Vignette");
  Recorder second("Vignette");
  // Two windows share the title, and the one created first is returned.
  EXPECT_EQ(FindWindowByTitle("vignette"), first->window.Handle());
  first->window.SetTitle("Autre");
  EXPECT_EQ(FindWindowByTitle("Vignette"), second.window.Handle());
  EXPECT_EQ(FindWindowByTitle("AUTRE"), first->window.Handle());
  // Destroying the window takes its title off the bus at once, with no post or search needed to
  // clear it.
  first.reset();
  EXPECT_EQ(FindWindowByTitle("Autre"), 0u);
}

TEST_F(MsgBusTest, HandlerMayDeleteItsWindow) {
  auto* w = new MessageWindow("Ptz", nullptr);
  int calls = 0;
  // The window is deleted from inside its own handler, so the code that called the handler must
  // not touch the window afterwards.
  w->SetHandler([&](std::uint32_t, std::uintptr_t, std::intptr_t) {
    ++calls;
    delete w;  // the pan-tilt-zoom window closes on its message
    return true;
  });
  const WindowHandle h = w->Handle();
  ASSERT_TRUE(PostMessage(h, 0xC400, 0, 0));
  // Queued before the first is handled, so it is waiting when its window goes. Were it delivered,
  // the handler would delete the window a second time.
  ASSERT_TRUE(PostMessage(h, 0xC400, 0, 0));
  ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
  Settle();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(PostMessage(h, 0xC400, 0, 0));
}

// A program of this user on another runtime folder (another bus) is reached through its bus
// folder by name, under the id its own registry gives; this program's bus does not reach it,
// and a folder that is not a safe bus folder of this user gets nothing.
TEST_F(MsgBusTest, WindowOnAnotherBusFolderIsReachedThroughThatFolder) {
  const std::string autreRuntime = inst_.Path("autre-runtime");
  pid_t pid = 0;
  {
    // Set while the listener starts, so the child inherits the other runtime folder, and undone
    // before BusDir() is asked below.
    testing_support::ScopedEnv env(plat::paths::kRuntimeDirEnv, autreRuntime);
    pid = StartListener("Premier").first;
  }
  const std::string autreBus = autreRuntime + "/msgbus";
  ASSERT_NE(autreBus, BusDir());
  ASSERT_EQ(CheckedBusDir(autreBus), autreBus);
  // The name is registered in that folder's registry, not in ours.
  const std::uint32_t autreId = RegisterWindowMessageIn(autreBus, "Kp9Test_Focus");
  ASSERT_NE(autreId, 0u);
  EXPECT_NE(ReadAll(autreBus + "/messages.reg").find("\tKp9Test_Focus\n"), std::string::npos);
  EXPECT_EQ(ReadAll(BusDir() + "/messages.reg").find("Kp9Test_Focus"), std::string::npos);

  EXPECT_EQ(BroadcastMessage(autreId, 1, 2), 0);  // our bus: nobody listens there
  // The count is 1 because the listener is the one window in that folder.
  EXPECT_EQ(BroadcastMessageIn(autreBus, autreId, 5, 6), 1);
  EXPECT_EQ(ListenerLog(1), std::to_string(autreId) + " 5 6\n");

  EXPECT_EQ(CheckedBusDir("autre-runtime/msgbus"), "");  // relative
  // Group access alone is enough for the folder to be refused.
  ASSERT_EQ(chmod(autreBus.c_str(), 0750), 0);
  EXPECT_EQ(CheckedBusDir(autreBus), "");
  // -1 says the folder cannot be used, as opposed to 0, where it can but nobody listens.
  EXPECT_EQ(BroadcastMessageIn(autreBus, autreId, 7, 8), -1);
  ASSERT_EQ(chmod(autreBus.c_str(), 0700), 0);
  // The quit id has to come from the other folder's registry, since that is where the listener
  // looked up its own.
  EXPECT_EQ(BroadcastMessageIn(autreBus, RegisterWindowMessageIn(autreBus, "Kp9Test_Quit"), 0, 0),
            1);
  EXPECT_EQ(plat::process::Wait(pid, testing_support::kLongWaitMs), 0);
  // The listener has ended, so its log is final: neither the post on our bus nor the refused one
  // reached it.
  EXPECT_EQ(ListenerLog(1), std::to_string(autreId) + " 5 6\n");
}

TEST_F(MsgBusTest, FolderOpenToOthersIsNotUsed) {
  const std::string dir = BusDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(BusDir(), "");
  // The window can still be built without a bus; it then has handle 0 and does not listen.
  MessageWindow w("Unsafe", nullptr);
  EXPECT_FALSE(w.Listening());
  EXPECT_EQ(w.Handle(), 0u);
  EXPECT_EQ(BroadcastMessage(0xC500, 0, 0), -1);
  // The poster gives the same code as when no window is found.
  EXPECT_EQ(Run({POSTER_PATH, "#0xC500"}), 1);
}

}  // namespace
