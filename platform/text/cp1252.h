// Code page 1252 text: every text of the system (records, files, protocol messages, logs,
// message boxes) is kept as single-byte code page 1252 in std::string / char arrays and
// becomes a QString only at the widget boundary, through ToQString / FromQString.
#pragma once

#include <string>
#include <string_view>

// Declared only: the callers of ToQString / FromQString have Qt's strings, the other users of
// the code page need no Qt.
class QString;

namespace plat::text {

// Code page 1252 bytes to a QString. The five bytes that code page 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
QString ToQString(std::string_view cp1252);

// A QString to code page 1252 bytes; a character that code page 1252 cannot hold becomes '?'.
std::string FromQString(const QString& text);

// The same conversions between UTF-8 and code page 1252 (for tests, command lines and
// the terminal).
std::string Cp1252ToUtf8(std::string_view cp1252);
std::string Utf8ToCp1252(std::string_view utf8);

// The platform's single-byte case maps of code page 1252: ASCII letters, the accented
// letters 0xC0..0xDE / 0xE0..0xFE (not 0xD7 / 0xF7), and the pairs Š/š (0x8A/0x9A),
// Œ/œ (0x8C/0x9C), Ž/ž (0x8E/0x9E) and Ÿ/ÿ (0x9F/0xFF). ß (0xDF) and µ (0xB5) have no
// capital and keep their code.
unsigned char LowerCp1252(unsigned char c);
unsigned char UpperCp1252(unsigned char c);
std::string LowerCase(std::string_view cp1252);  // whole-text lower case (accents included)
std::string UpperCase(std::string_view cp1252);  // whole-text upper case (accents included)

// ASCII-only fold: 'a'..'z' become capitals, every other byte keeps its code.
unsigned char AsciiUpper(unsigned char c);
std::string AsciiUpperCase(std::string_view text);

// Comparison used by every label sort and label search of the configuration store: ASCII
// letters folded to capitals, every other byte compared as an unsigned value, a text that
// ends first is the smaller. Returns <0, 0 or >0.
int CompareAsciiFold(std::string_view a, std::string_view b);
// The same on zero-terminated record fields (the text ends at the first zero byte).
int CompareAsciiFold(const char* a, const char* b);

// Case-insensitive comparison with the whole code page 1252 case map (accented letters
// folded too); <0, 0 or >0, bytes compared unsigned after folding to capitals.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Order of the lists a user reads (sorted combo boxes and list boxes): letters by their base
// letter first, case and accents aside, through the case map above ("\xC9tat" with "Etat",
// before "Porte"; the ligatures \xC6, \x8C and \xDF as AE, OE and SS); on a tie the text
// whose first difference is an unaccented letter comes first, then the byte order decides
// (capitals before small letters). 0 only for equal texts. The byte orders above stay the
// order of stored labels.
int CompareDisplayOrder(std::string_view a, std::string_view b);

}  // namespace plat::text
