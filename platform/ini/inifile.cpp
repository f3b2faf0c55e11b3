/*
 * Reads and edits an INI file as a list of lines, keeping no contents in memory between calls.
 * Each query loads the file afresh, finds a section as a range of line indexes with FindSection,
 * then finds the key inside it with FindKey. Edits follow the same path, change the list and hand
 * it to Save, which rewrites the whole file, so lines that are not understood survive. The integer
 * and boolean calls are built on the string ones. Nothing here locks the file or the object
 * between the load and the save.
 */
#include "platform/ini/inifile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"

namespace plat {

namespace {

using Lines = std::vector<std::string>;

// The lines of the file without their line ends (CR LF or LF); false when it cannot be read.
// A missing file is an empty one.
bool Load(const std::string& path, Lines& lines, bool& exists) {
  lines.clear();
  exists = false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // ENOENT counts as success with no lines, which lets WriteString create the file; any other open
  // error is a failure.
  if (f == nullptr) return errno == ENOENT;
  exists = true;
  std::string data;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    // The last line may lack its line end, and a final line end adds no empty line: "a\nb" and
    // "a\nb\n" both give two lines.
    const size_t next = end == std::string::npos ? data.size() : end + 1;
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = next;
  }
  return ok;
}

void Save(const std::string& path, const Lines& lines) {
  std::string data;
  for (const std::string& line : lines) {
    data += line;
    data += "\r\n";
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    throw IniError(text::Format("Unable to write to %s (%s)", path.c_str(), std::strerror(errno)));
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose flushes the buffered bytes, so a full disk may show only here. It is called before
  // either result is tested, so the handle is closed even after a short write.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) throw IniError(text::Format("Unable to write to %s", path.c_str()));
}

// "[Name]" (blanks allowed around); the name is trimmed.
bool SectionOf(const std::string& line, std::string& name) {
  const std::string t = text::Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  // A line that opens with '[' but has no ']' is no header, and KeyOf refuses it as well, so it is
  // merely carried along. Text after the ']' is ignored.
  if (close == std::string::npos) return false;
  name = text::Trim(std::string_view(t).substr(1, close - 1));
  return true;
}

// "Key=Value": the key trimmed, the value raw (after the first '='). Comments are not keys.
bool KeyOf(const std::string& line, std::string& key, size_t& valueAt) {
  const std::string t = text::Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  // Searched in the untrimmed line, because valueAt must index the line as stored. For "  Size =
  // 10" the '=' is at 7, the key is "Size" and valueAt is 8.
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = text::Trim(std::string_view(line).substr(0, eq));
  if (key.empty()) return false;
  valueAt = eq + 1;
  return true;
}

// A section as indexes into the loaded lines; inserting or erasing lines makes it stale.
struct Range {
  size_t header = std::string::npos;  // npos when the section is missing
  size_t end = 0;                     // one past its last line
};

Range FindSection(const Lines& lines, const std::string& section) {
  Range r;
  const std::string wanted = text::Trim(section);
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionOf(lines[i], name)) continue;
    // Once the section is found, the next header of whatever name ends it. When a name occurs
    // twice, only the first block is therefore searched.
    if (r.header != std::string::npos) {
      r.end = i;
      return r;
    }
    if (text::EqualsNoCase(name, wanted)) r.header = i;
  }
  r.end = lines.size();
  return r;
}

// Index of the first line of the section holding the key, npos when none.
size_t FindKey(const Lines& lines, const Range& r, const std::string& key, size_t& valueAt) {
  if (r.header == std::string::npos) return std::string::npos;
  const std::string wanted = text::Trim(key);
  std::string name;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    // KeyOf sets valueAt for each key line it passes, so the caller may use it only when an index
    // is returned.
    if (KeyOf(lines[i], name, valueAt) && text::EqualsNoCase(name, wanted)) return i;
  }
  return std::string::npos;
}

std::string Unquote(std::string_view raw) {
  std::string v = text::Trim(raw);
  // The length test keeps a lone quote from being taken as both ends of a pair. Trimming comes
  // first, so blanks inside the quotes survive: " ' a ' " gives " a ".
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

// Decimal, "0x"/"$" hexadecimal (up to 32 bits, as the platform reads "$FFFFFFFF" as -1),
// with an optional sign; false for anything else.
bool ParseInt(const std::string& s, int& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digit after it, such as "-", "$" or "0x", is not a number, nor is
  // empty text.
  if (i >= s.size()) return false;
  unsigned long long value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Tested after every digit, so value stays within 32 bits before the next multiplication and
    // the 64-bit sum cannot wrap, however long the text.
    if (value > 0xFFFFFFFFULL) return false;
  }
  long long result;
  if (base == 16) {
    // The 32 bits are reinterpreted as signed before the sign is applied: "$FFFFFFFF" gives -1,
    // "-$10" gives -16.
    result = static_cast<int>(static_cast<unsigned int>(value));
  } else {
    // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is not.
    // The wide result lets that magnitude be negated without overflow.
    if (value > (negative ? 2147483648ULL : 2147483647ULL)) return false;
    result = static_cast<long long>(value);
  }
  out = static_cast<int>(negative ? -result : result);
  return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

// The default comes back as passed, neither trimmed nor unquoted. A key that is present with
// nothing after its '=' gives an empty string, not the default.
std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  Lines lines;
  bool exists;
  Load(paths::Local(path_), lines, exists);
  size_t valueAt = 0;
  const size_t i = FindKey(lines, FindSection(lines, section), key, valueAt);
  if (i == std::string::npos) return def;
  return Unquote(std::string_view(lines[i]).substr(valueAt));
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  int value = 0;
  // A missing key arrives as empty text, which ParseInt refuses, so missing, empty and malformed
  // values all end in def.
  return ParseInt(ReadString(section, key, std::string()), value) ? value : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any non-zero number is true. Words such as "true" are not numbers and give def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  const std::string local = paths::Local(path_);
  Lines lines;
  bool exists;
  // The rewrite replaces the whole file, so a failed or partial read must stop here, or the lines
  // not read would be lost.
  if (!Load(local, lines, exists)) {
    throw IniError(text::Format("Unable to read %s", local.c_str()));
  }
  const Range r = FindSection(lines, section);
  size_t valueAt = 0;
  const size_t i = FindKey(lines, r, key, valueAt);
  if (i != std::string::npos) {
    // The key keeps its spelling, its place and the blanks after '='; only the value changes.
    size_t keep = valueAt;
    while (keep < lines[i].size() && (lines[i][keep] == ' ' || lines[i][keep] == '\t')) ++keep;
    // For "Size = 10", valueAt is 6 and keep is 7, so writing 12 gives "Size = 12". Quotes around
    // the old value are replaced with it.
    lines[i] = lines[i].substr(0, keep) + value;
  } else if (r.header != std::string::npos) {
    // After the last line of the section that is neither blank nor a comment: the blank lines
    // and the comment that head the next section stay with it.
    size_t at = r.header + 1;
    // With the header at 0, "A=1" at 1, a blank at 2, a comment at 3 and the next header at 4, at
    // ends as 2 and the new key lands right after "A=1". A section holding only blanks and
    // comments takes it directly under its header.
    for (size_t k = r.header + 1; k < r.end; ++k) {
      const std::string t = text::Trim(lines[k]);
      if (!t.empty() && t.front() != ';') at = k + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
  } else {
    // This is also the path for a missing file, whose list is empty: these two lines become its
    // whole content.
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  }
  Save(local, lines);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  // Written as digits because ReadBool parses the value as an integer.
  WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const {
  Lines lines;
  bool exists;
  Load(paths::Local(path_), lines, exists);
  return FindSection(lines, section).header != std::string::npos;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  Lines lines;
  bool exists;
  Load(paths::Local(path_), lines, exists);
  size_t valueAt = 0;
  return FindKey(lines, FindSection(lines, section), key, valueAt) != std::string::npos;
}

std::vector<std::string> IniFile::ReadSections() const {
  Lines lines;
  bool exists;
  Load(paths::Local(path_), lines, exists);
  std::vector<std::string> out;
  std::string name;
  for (const std::string& line : lines) {
    if (!SectionOf(line, name)) continue;
    bool seen = false;
    // Names differing only in case count as one; the first spelling and the file's order are kept.
    for (const std::string& s : out) seen = seen || text::EqualsNoCase(s, name);
    if (!seen) out.push_back(name);
  }
  return out;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  Lines lines;
  bool exists;
  Load(paths::Local(path_), lines, exists);
  std::vector<std::string> out;
  const Range r = FindSection(lines, section);
  // An unknown section and one without keys both give an empty list.
  if (r.header == std::string::npos) return out;
  std::string key;
  size_t valueAt = 0;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    if (!KeyOf(lines[i], key, valueAt)) continue;
    bool seen = false;
    for (const std::string& k : out) seen = seen || text::EqualsNoCase(k, key);
    if (!seen) out.push_back(key);
  }
  return out;
}

void IniFile::EraseSection(const std::string& section) {
  const std::string local = paths::Local(path_);
  Lines lines;
  bool exists;
  if (!Load(local, lines, exists)) {
    throw IniError(text::Format("Unable to read %s", local.c_str()));
  }
  bool changed = false;
  // Every section of that name goes, so that none is found afterwards.
  for (Range r = FindSection(lines, section); r.header != std::string::npos;
       r = FindSection(lines, section)) {
    // The range runs up to the next header, so blanks and comments standing before that header go
    // too. Indexes shift after the erase, hence the new search on each pass.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                lines.begin() + static_cast<std::ptrdiff_t>(r.end));
    changed = true;
  }
  // Without a match the file is not touched, nor created if missing.
  if (changed) Save(local, lines);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  const std::string local = paths::Local(path_);
  Lines lines;
  bool exists;
  if (!Load(local, lines, exists)) {
    throw IniError(text::Format("Unable to read %s", local.c_str()));
  }
  size_t valueAt = 0;
  const size_t i = FindKey(lines, FindSection(lines, section), key, valueAt);
  if (i == std::string::npos) return;
  // Removes the first matching line only, the one ReadString takes its value from.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  Save(local, lines);
}

}  // namespace plat
