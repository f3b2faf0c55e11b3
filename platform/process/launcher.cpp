#include "platform/process/launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

extern char** environ;

namespace plat::process {

namespace {

std::mutex gOpenerMutex;
std::string gOpener = "xdg-open";

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts argv; outputFd (when >= 0) becomes the child's standard output and error, and
// /dev/null its standard input.
StartResult Spawn(const std::vector<std::string>& argv, const std::string& workingDir,
                  int outputFd) {
  StartResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = EINVAL;
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The child starts with no blocked signals and SIGPIPE at its default, whatever this
  // process did with them.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = 0;
  if (outputFd >= 0) {
    rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
  }
  if (rc == 0 && !workingDir.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  }
  pid_t pid = -1;
  // glibc reports a failed chdir or exec as the return value (the child exits at once and
  // is reaped by posix_spawnp), so a missing program is ok == false, never a child.
  if (rc == 0) rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.ok = true;
  result.pid = pid;
  return result;
}

}  // namespace

StartResult Start(const std::vector<std::string>& argv, const std::string& workingDir) {
  return Spawn(argv, workingDir, -1);
}

StartResult StartCapturing(const std::vector<std::string>& argv, CapturedOutput* output,
                           const std::string& workingDir) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    StartResult failed;
    failed.error = errno;
    return failed;
  }
  // The writing end exists only in the child (dup2 drops its close-on-exec there), so the
  // output ends when the child and its own children have closed it.
  const StartResult result = Spawn(argv, workingDir, fds[1]);
  ::close(fds[1]);
  if (!result.ok) {
    ::close(fds[0]);
    return result;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  if (output != nullptr) {
    *output = CapturedOutput(fds[0]);
  } else {
    ::close(fds[0]);  // the child's later writes fail or end it (SIGPIPE at its default)
  }
  return result;
}

CapturedOutput::~CapturedOutput() {
  if (fd_ >= 0) ::close(fd_);
}

CapturedOutput::CapturedOutput(CapturedOutput&& other) noexcept
    : fd_(other.fd_), pending_(std::move(other.pending_)) {
  other.fd_ = -1;
}

CapturedOutput& CapturedOutput::operator=(CapturedOutput&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    pending_ = std::move(other.pending_);
    other.fd_ = -1;
  }
  return *this;
}

void CapturedOutput::Hand(const std::function<void(std::string_view)>& line, bool all) {
  constexpr std::size_t kLongest = 4096;
  std::size_t from = 0;
  for (;;) {
    std::size_t end = pending_.find_first_of("\r\n", from);
    std::size_t next = end + 1;  // past the line's end
    if (std::min(end, pending_.size()) - from > kLongest) {
      end = next = from + kLongest;
    } else if (end == std::string::npos) {
      if (!all) break;
      end = next = pending_.size();
    }
    if (end > from) line(std::string_view(pending_).substr(from, end - from));
    from = next;
    if (from >= pending_.size()) break;
  }
  from = std::min(from, pending_.size());
  pending_.erase(0, from);
}

bool CapturedOutput::Read(const std::function<void(std::string_view)>& line) {
  if (fd_ < 0) return false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      Hand(line, false);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // The end of the output, or a read that fails: nothing more will come.
    Hand(line, true);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
}

void CapturedOutput::Finish(const std::function<void(std::string_view)>& line) {
  if (Read(line)) {
    Hand(line, true);
    ::close(fd_);
    fd_ = -1;
  }
}

void ReapInBackground(pid_t pid) {
  if (pid <= 0) return;
  std::thread([pid] { Wait(pid); }).detach();
}

int Wait(pid_t pid, int timeoutMs) {
  if (pid <= 0) return -1;
  int status = 0;
  if (timeoutMs < 0) {
    for (;;) {
      pid_t r = waitpid(pid, &status, 0);
      if (r == pid) return ExitCodeOf(status);
      if (r < 0 && errno == EINTR) continue;
      return -1;
    }
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return ExitCodeOf(status);
    if (r < 0 && errno != EINTR) return -1;
    auto now = Clock::now();
    if (now >= deadline) return -1;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(pause, left));
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
}

StartResult OpenDocument(const std::string& path) {
  return Start({DocumentOpener(), path});
}

void SetDocumentOpener(const std::string& program) {
  std::lock_guard<std::mutex> lock(gOpenerMutex);
  gOpener = program;
}

std::string DocumentOpener() {
  std::lock_guard<std::mutex> lock(gOpenerMutex);
  return gOpener;
}

}  // namespace plat::process
