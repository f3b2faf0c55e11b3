// A fresh temporary installation folder for one test: the program folder with DONNEES (and
// its MESSAGES, PLANS, CONSIGNES, BOUTONS), DEVICES, langue and Documents, and the program
// file path of this process pointed at it. Removed at the end of the test.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class TempInstallation {
 public:
  struct Options {
    bool createData = true;     // DONNEES and its sub-folders
    bool createDevices = true;  // DEVICES
    std::string programName = "Zorovidi";
  };
  TempInstallation();
  explicit TempInstallation(const Options& options);
  ~TempInstallation();
  TempInstallation(const TempInstallation&) = delete;
  TempInstallation& operator=(const TempInstallation&) = delete;

  // Installation folder with a trailing '/'.
  const std::string& Dir() const { return dir_; }
  // Program file path (installation folder + program name).
  const std::string& Program() const { return program_; }
  std::string Path(const std::string& relative) const { return dir_ + relative; }
  std::string Data(const std::string& name) const { return dir_ + "DONNEES/" + name; }

  // File helpers for fixtures.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;  // empty when missing
  bool Exists(const std::string& relative) const;

 private:
  std::string dir_;
  std::string program_;
};

// Bytes of a whole file; empty when missing.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);

}  // namespace testing_support
