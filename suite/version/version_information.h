// The version block of the running program file and its standard string values.
//
// Every program of the suite links a version block generated at build time by
// kp_version_block() (settings/window/CMakeLists.txt). The block keeps the platform's
// resource layout: nested nodes of { u16 length, u16 value length, u16 type, UTF-16 key
// ending with a zero, padding to 4 bytes, value, padding to 4 bytes, children }, the root
// "VS_VERSION_INFO" holding the fixed file information, "StringFileInfo" with one string
// table per translation ("040c04e4"...), and "VarFileInfo" with the "Translation" entry (pairs
// of u16 language and u16 code page). The block sits in the linker section
// "kp_version_block" of the program file; a program linked without one has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TVersionInformation {
 public:
  // Reads the block of the running program file at once.
  TVersionInformation();
  // Reads the given block (the bytes a program file would hold).
  explicit TVersionInformation(std::string_view bloc);
  ~TVersionInformation();
  TVersionInformation(const TVersionInformation&) = delete;
  TVersionInformation& operator=(const TVersionInformation&) = delete;

  std::string BlocVersion;      // the whole block; empty when it was not read
  std::uint8_t VersionLue = 0;  // 1 when the translation was found and the values looked up
  std::string CompanyName;      // code page 1252, empty when absent
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyright;
  std::string LegalTrademarks;
  std::string OriginalFilename;
  std::string ProductName;
  std::string ProductVersion;
  std::string Comments;

 private:
  void Lit(std::string_view bloc);
};

namespace version_block {

// The block linked into the running program ("kp_version_block" section), cut to the length
// its root node gives; empty when the program has none or the section is malformed.
std::string BlocDuProgramme();

// Looks up a path such as "\VarFileInfo\Translation" or "\StringFileInfo\040c04e4\ProductName"
// in a block (keys compared without regard to ASCII case). On success, valeur receives the
// node's value bytes (for a text node: its UTF-16 characters without the final zero) and
// texte tells whether the node is a text node. Every length is checked against the block
// and its parent, so a damaged block finds nothing instead of reading past its end.
bool ChercheValeur(std::string_view bloc, std::string_view chemin, std::string& valeur,
                   bool& texte);

// UTF-16LE bytes to code page 1252 (stops at the first zero character).
std::string Utf16VersCp1252(std::string_view utf16);

}  // namespace version_block
