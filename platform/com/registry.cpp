/*
 * Keeps the class registry as a list of entries read whole from a text file and written back
 * whole. A change takes the file lock, parses, edits the list in memory and writes a temporary
 * file that is renamed over the old one; the lock must cover all of these steps, or two processes
 * could each drop the other's change. Lookups parse the file afresh without the lock, since the
 * rename lets them see either the old content or the new.
 */
#include "platform/com/registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace plat::com {

namespace {

void MakeParents(const std::string& path) {
  // Starts past a leading slash and stops at the last one: /a/b/c.ini makes /a and /a/b. An
  // existing folder just makes mkdir fail, which is ignored.
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
       pos = path.find('/', pos + 1)) {
    ::mkdir(path.substr(0, pos).c_str(), 0700);
  }
}

std::vector<ClassEntry> Parse(const std::string& path) {
  std::vector<ClassEntry> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  ClassEntry* cur = nullptr;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      GUID g;
      // A section whose identifier is malformed leaves no current entry, so its values are skipped
      // instead of joining the class before it.
      cur = nullptr;
      if (GuidFromString(std::string_view(line).substr(1, line.size() - 2), &g)) {
        out.push_back(ClassEntry{g, {}});
        cur = &out.back();
      }
      continue;
    }
    const auto eq = line.find('=');
    if (cur == nullptr || eq == std::string::npos) continue;
    // Only the first equals sign splits the line: A=b=c gives key A and value b=c.
    cur->values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

bool Write(const std::string& path, const std::vector<ClassEntry>& entries) {
  std::ostringstream os;
  for (const auto& e : entries) {
    os << '[' << GuidToString(e.clsid) << "]\n";
    for (const auto& [k, v] : e.values) os << k << '=' << v << '\n';
    os << '\n';
  }
  // Beside the target, because rename cannot cross file systems; the process id keeps two
  // processes' files apart.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << os.str();
    out.flush();
    if (!out) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Advisory lock over a read-modify-write of the file, with a bounded wait.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    MakeParents(path);
    // A separate file is locked because the rename replaces the registry file itself, and a lock
    // on the old one would not hold back a process opening the new one.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string ClassEntry::Value(const std::string& key) const {
  for (const auto& [k, v] : values) {
    if (k == key) return v;
  }
  return {};
}

std::string ClassRegistryPath() {
  if (const char* p = std::getenv(kClassRegistryEnv); p != nullptr && *p != '\0') return p;
  // A relative XDG_CONFIG_HOME is ignored.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && *x == '/') {
    return std::string(x) + "/kp9/com-classes.ini";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") +
         "/.config/kp9/com-classes.ini";
}

HRESULT RegisterClassValues(REFCLSID clsid, const RegistryValues& values) {
  const std::string path = ClassRegistryPath();
  FileLock lock(path);
  if (!lock.Held()) return SELFREG_E_CLASS;
  auto entries = Parse(path);
  bool replaced = false;
  for (auto& e : entries) {
    if (e.clsid == clsid) {
      e.values = values;
      replaced = true;
    }
  }
  if (!replaced) entries.push_back(ClassEntry{clsid, values});
  return Write(path, entries) ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterClass(REFCLSID clsid) {
  const std::string path = ClassRegistryPath();
  FileLock lock(path);
  if (!lock.Held()) return SELFREG_E_CLASS;
  auto entries = Parse(path);
  const auto before = entries.size();
  std::erase_if(entries, [&](const ClassEntry& e) { return e.clsid == clsid; });
  // Nothing was removed, so the file is left untouched.
  if (entries.size() == before) return S_FALSE;
  return Write(path, entries) ? S_OK : SELFREG_E_CLASS;
}

std::optional<ClassEntry> FindClass(REFCLSID clsid) {
  for (auto& e : Parse(ClassRegistryPath())) {
    if (e.clsid == clsid) return e;
  }
  return std::nullopt;
}

std::vector<ClassEntry> RegisteredClasses() {
  return Parse(ClassRegistryPath());
}

std::string ModuleFileOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  // If the path cannot be resolved, the loader's own name for the file is returned, which may be
  // relative.
  if (::realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

}  // namespace plat::com
