/*
 * Finds where the program is installed, splits path texts and wraps the basic file calls.
 * ProgramFile asks the override of SetProgramFile first, then the environment, then the link of
 * the running executable, and ProgramDir is cut from its answer. The name helpers work on the text
 * alone and share LastDelimiter, while the file calls pass their paths through Local. The override
 * is shared by all threads and is touched only under its lock.
 */
#include "platform/paths/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat::paths {

namespace {

// A static inside a function is built on first use, so the lock is ready even for a call made
// while other globals are still being initialised.
std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}

std::string& Override() {
  static std::string path;
  return path;
}

bool IsSep(char c) {
  return c == '/' || c == '\\';
}

// Index of the last separator of the path ('/', '\' or the ':' of "X:"), npos when none.
size_t LastDelimiter(const std::string& path) {
  // i stays one above the index looked at, so the unsigned counter never passes below zero. A
  // colon counts at index 1 alone: "C:a" gives 1, "ab:c" gives npos.
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (IsSep(c) || (c == ':' && i - 1 == 1)) return i - 1;
  }
  return std::string::npos;
}

std::string ExecutablePath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length must come from n.
  return std::string(buf, static_cast<size_t>(n));
}

// Missing parents are made first, by recursion. The parent's result is not needed: if it could not
// be made, the mkdir below fails too.
bool MakeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash), mode);
  if (mkdir(path.c_str(), mode) == 0) return true;
  // Another process may have made the folder since the first stat. That is success, but only if
  // the entry is a folder.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgramFile() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    if (!Override().empty()) return Override();
  }
  const std::string exe = ExecutablePath();
  const char* env = std::getenv(kInstallDirEnv);
  if (env == nullptr || *env == '\0') return exe;
  std::string dir = Local(env);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // Only the name of the executable is kept: with "/opt/k" in the variable and "/usr/bin/prog"
  // running, the result is "/opt/k/prog".
  return dir + ExtractFileName(exe);
}

std::string ProgramDir() {
  return ExtractFilePath(ProgramFile());
}

void SetProgramFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  Override() = path;
}

std::string Local(std::string_view systemForm) {
  std::string out(systemForm);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t sep = LastDelimiter(path);
  const size_t start = sep == std::string::npos ? 0 : sep + 1;
  const size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder name: "/a.b/c" with ".ini" becomes
  // "/a.b/c.ini", not "/a.ini".
  if (dot == std::string::npos || dot < start) return path + ext;
  return path.substr(0, dot) + ext;
}

// For example "/a/b" gives "/a", "/a" gives "/", and "X:\f" gives "X:\". A doubled separator is
// kept as well: "a//b" gives "a//".
std::string ExtractFileDir(const std::string& path) {
  const size_t i = LastDelimiter(path);
  if (i == std::string::npos) return {};
  // The separator of a root ("/", "X:\") stays; any other is dropped.
  if (i > 0 && IsSep(path[i]) && !IsSep(path[i - 1]) && !(i == 2 && path[1] == ':')) {
    return path.substr(0, i);
  }
  return path.substr(0, i + 1);
}

std::string ExtractFilePath(const std::string& path) {
  const size_t i = LastDelimiter(path);
  return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t i = LastDelimiter(path);
  return i == std::string::npos ? path : path.substr(i + 1);
}

bool HasDrive(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/') return true;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return true;
  }
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(Local(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(Local(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path, unsigned mode) {
  // A folder that already exists gives false too, since mkdir then fails.
  return mkdir(Local(path).c_str(), static_cast<mode_t>(mode)) == 0;
}

bool DeleteFile(const std::string& path) {
  return unlink(Local(path).c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return std::rename(Local(from).c_str(), Local(to).c_str()) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  if (stat(Local(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

std::string RuntimeDir() {
  std::string dir;
  // A variable that is set but empty counts as unset here.
  if (const char* env = std::getenv(kRuntimeDirEnv); env != nullptr && *env != '\0') {
    dir = Local(env);
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
    dir = xdg;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += "/kp9";
  } else {
    // The user number in the name keeps the folders of different users apart.
    dir = "/tmp/kp9-" + std::to_string(getuid());
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  MakeDirs(dir, 0700);
  return dir;
}

}  // namespace plat::paths
