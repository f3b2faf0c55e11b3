/*
 * Builds a throwaway installation folder, points the process at it, and removes it afterwards. The
 * program file path and the two environment variables belong to the whole process, so the last
 * object built decides which folder is in use, and two should not be alive at once. The free
 * functions read and write whole files in binary mode, so line ends and accented bytes stay exact.
 */
#include "tests/support/installation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths/paths.h"

namespace fs = std::filesystem;

namespace testing_support {

TempInstallation::TempInstallation() : TempInstallation(Options{}) {}

TempInstallation::TempInstallation(const Options& options) {
  // mkdtemp replaces the six X in place, so it needs a writable string, and the pointer it returns
  // leads into that same buffer.
  std::string pattern = (fs::temp_directory_path() / "kp9-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) {
    ADD_FAILURE() << "cannot create a temporary installation folder";
    // The folder name stays empty, which tells the destructor that there is nothing to remove.
    return;
  }
  dir_ = std::string(made) + "/";
  program_ = dir_ + options.programName;
  if (options.createData) {
    for (const char* sub :
         {"DONNEES", "DONNEES/MESSAGES", "DONNEES/PLANS", "DONNEES/CONSIGNES", "DONNEES/BOUTONS"}) {
      fs::create_directories(dir_ + sub);
    }
  }
  if (options.createDevices) fs::create_directories(dir_ + "DEVICES");
  fs::create_directories(dir_ + "langue");
  fs::create_directories(dir_ + "Documents");
  plat::paths::SetProgramFile(program_);
  setenv(plat::paths::kInstallDirEnv, dir_.c_str(), 1);
  // Named locks and the message bus stay inside the test's own folder.
  fs::create_directories(dir_ + ".runtime");
  // Set in the environment, so programs started by the test inherit it as well.
  setenv(plat::paths::kRuntimeDirEnv, (dir_ + ".runtime").c_str(), 1);
}

TempInstallation::~TempInstallation() {
  if (dir_.empty()) return;
  std::error_code ec;
  // Read-only fixtures must not keep the folder from being removed.
  for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Errors go to a code instead of an exception, since a throw from a destructor would end the
    // test process.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(dir_, ec);
}

void TempInstallation::WriteFile(const std::string& relative, const std::string& bytes) const {
  WriteAll(dir_ + relative, bytes);
}

std::string TempInstallation::ReadFile(const std::string& relative) const {
  return ReadAll(dir_ + relative);
}

bool TempInstallation::Exists(const std::string& relative) const {
  return fs::exists(dir_ + relative);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the parent folders first, so a fixture can name a nested file directly. Returns nothing
// because ASSERT_TRUE can only be used in a void function; a failure ends this function, not the
// calling test.
void WriteAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

}  // namespace testing_support
