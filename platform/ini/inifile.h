// INI file with the platform's semantics: "[Section]" lines, "Key=Value" lines; sections and
// keys are found without regard to case (code page 1252 case map); values are trimmed and
// lose one pair of surrounding quotes; every other line, key and section is kept as it was;
// the file is code page 1252, read at every read call, rewritten at every write call (lines
// end with CR LF) and created by the first write. A missing file or key gives the default.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

struct IniError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  explicit IniFile(std::string path);  // path in local form or system form (Local() applied)

  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Decimal, or hexadecimal with "0x" / "$"; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  // Throw IniError when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);  // "1"/"0"

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // its keys
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

 private:
  std::string path_;
};

}  // namespace plat
