/*
 * Changes the case of code page 1252 text byte by byte and compares texts, without using any
 * locale. The comparisons all run through CompareFolded and differ in the fold they give it: ASCII
 * letters only, the whole code page, or none. The display order chains several of them, each
 * deciding only what the one before left equal.
 */
#include "platform/text/cp1252.h"

#include <algorithm>

namespace plat::text {

unsigned char LowerCp1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  // Accented capitals lie 0x20 below their small forms, so 0xC9 becomes 0xE9. 0xD7 is the
  // multiplication sign, and 0xDF is already a small letter, so both stay out.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    // These three pairs lie only 0x10 apart: 0x8A becomes 0x9A.
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

unsigned char UpperCp1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  // 0xF7 is the division sign. The range stops before 0xFF, which would land on 0xDF; its capital
  // is 0x9F, handled below.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A:
    case 0x9C:
    case 0x9E:
      return static_cast<unsigned char>(c - 0x10);
    case 0xFF:
      return 0x9F;
    default:
      return c;
  }
}

std::string LowerCase(std::string_view cp1252) {
  std::string out(cp1252);
  for (char& c : out) c = static_cast<char>(LowerCp1252(static_cast<unsigned char>(c)));
  return out;
}

std::string UpperCase(std::string_view cp1252) {
  std::string out(cp1252);
  for (char& c : out) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return out;
}

unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// Returns the difference of the first folded bytes that differ, so only the sign has a meaning.
// The bytes are compared as unsigned, which puts accented letters after ASCII ones. When one text
// begins the other, the shorter comes first.
template <typename Fold>
int CompareFolded(std::string_view a, std::string_view b, Fold fold) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = fold(static_cast<unsigned char>(a[i]));
    const int cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int CompareAsciiFold(std::string_view a, std::string_view b) {
  return CompareFolded(a, b, AsciiUpper);
}

int CompareAsciiFold(const char* a, const char* b) {
  // Null pointers compare as empty text, because a string_view must not be built from null.
  return CompareAsciiFold(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}

int CompareNoCase(std::string_view a, std::string_view b) {
  return CompareFolded(a, b, UpperCp1252);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Folding keeps the length, so texts of different sizes can be refused without comparing them.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

namespace {

// Base letters of the capitals 0xC0..0xDF (and of 0xDF, which has no capital); empty for the
// one byte of that range that is no letter (0xD7).
constexpr const char* kBaseLetters[32] = {"A", "A", "A", "A", "A", "A", "AE", "C", "E",  "E", "E",
                                          "E", "I", "I", "I", "I", "D", "N",  "O", "O",  "O", "O",
                                          "O", "",  "O", "U", "U", "U", "U",  "Y", "TH", "SS"};

// Every byte of the text by its capital, accented letters and ligatures by their base letters.
std::string PrimaryKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    const unsigned char u = UpperCp1252(static_cast<unsigned char>(c));
    const char* base = nullptr;
    // The capital is the index into the table: 0xE9 folds to 0xC9, entry 9, "E". 0xDF has no
    // capital, arrives unchanged and gives "SS".
    if (u >= 0xC0 && u <= 0xDF) base = kBaseLetters[u - 0xC0];
    if (u == 0x8A) base = "S";
    if (u == 0x8C) base = "OE";
    if (u == 0x8E) base = "Z";
    if (u == 0x9F) base = "Y";
    // The empty entry of 0xD7 must not drop the byte, or texts with and without it would get the
    // same key.
    if (base != nullptr && base[0] != '\0') {
      key += base;
    } else {
      key += static_cast<char>(u);
    }
  }
  return key;
}

int CompareBytes(std::string_view a, std::string_view b) {
  return CompareFolded(a, b, [](unsigned char c) { return c; });
}

}  // namespace

int CompareDisplayOrder(std::string_view a, std::string_view b) {
  // Base letters decide first: "\xE9t\xE9" has the key "ETE" and comes before "etude", though its
  // first byte is higher.
  if (const int r = CompareBytes(PrimaryKey(a), PrimaryKey(b)); r != 0) return r;
  // Same letters: the unaccented spelling first (accented capitals lie above the ASCII ones).
  if (const int r = CompareNoCase(a, b); r != 0) return r;
  // Texts that differ only in case are ordered by their raw bytes, "A" before "a", so the result
  // is 0 only for identical texts.
  return CompareBytes(a, b);
}

}  // namespace plat::text
