#include "platform/process/launcher.h"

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

}  // namespace

StartResult Start(const std::vector<std::string>& argv, const std::string& workingDir) {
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
  if (!workingDir.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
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
