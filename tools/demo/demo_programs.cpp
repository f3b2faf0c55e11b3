/*
 * Looks through /proc for a process whose executable lies directly in the given folder under one
 * of four known names, and stops at the first match.
 */
#include "tools/demo/demo_programs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace demo {

const std::vector<std::string>& SuitePrograms() {
  static const std::vector<std::string> programs = {"Zorovidi", "Redirorurazur", "kp9_logviewer",
                                                    "LecteurKP9"};
  return programs;
}

bool SuiteProgramRuns(const std::string& folder) {
  std::error_code e;
  // The exe links hold resolved absolute paths, so a relative folder or one reached through a
  // symbolic link would not compare equal.
  const std::filesystem::path here = std::filesystem::canonical(folder, e);
  if (e) return false;
  // Linux adds this to the link once the file is unlinked; it is cut off before the comparison.
  constexpr std::string_view kDeleted = " (deleted)";
  for (const auto& entry : std::filesystem::directory_iterator("/proc", e)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() ||
        !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      continue;
    char target[4096];
    const ssize_t n = ::readlink((entry.path() / "exe").c_str(), target, sizeof target - 1);
    // Links that cannot be read are passed over; `readlink` writes no final zero, hence the length
    // below.
    if (n <= 0) continue;
    std::string exe(target, static_cast<std::size_t>(n));
    if (exe.size() > kDeleted.size() &&
        exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      exe.resize(exe.size() - kDeleted.size());
    const std::filesystem::path program(exe);
    if (program.parent_path() != here) continue;
    const std::string name = program.filename().string();
    if (std::find(SuitePrograms().begin(), SuitePrograms().end(), name) != SuitePrograms().end())
      return true;
  }
  return false;
}

}  // namespace demo
