#include "platform/text/cp1252.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plat::text;

std::string B(unsigned char c) {
  return std::string(1, static_cast<char>(c));
}

// The whole upper half of the table, written out by hand.
TEST(Cp1252, HighBytesToUnicode) {
  const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int i = 0; i < 32; ++i) {
    const QString q = ToQString(B(static_cast<unsigned char>(0x80 + i)));
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.at(0).unicode(), expected[i]) << "byte 0x" << std::hex << 0x80 + i;
    EXPECT_EQ(FromQString(q), B(static_cast<unsigned char>(0x80 + i)));
  }
}

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(FromQString(ToQString(all)), all);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  // Below 0x80 and from 0xA0 on, the byte is its own code point.
  const QString q = ToQString(all);
  EXPECT_EQ(q.at(0x41).unicode(), 0x41);
  EXPECT_EQ(q.at(0xA0).unicode(), 0xA0);
  EXPECT_EQ(q.at(0xC9).unicode(), 0xC9);
  EXPECT_EQ(q.at(0xFF).unicode(), 0xFF);
}

TEST(Cp1252, Utf8Bytes) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Cp1252ToUtf8("\x9C"), "\xC5\x93");
  EXPECT_EQ(Cp1252ToUtf8("Acc\xE8s"), "Acc\xC3\xA8s");
  EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(Utf8ToCp1252("\xC3\x89t\xC3\xA9"), "\xC9t\xE9");
  EXPECT_EQ(Utf8ToCp1252("\xC5\x92uvre"), "\x8Cuvre");
}

TEST(Cp1252, UnmappableBecomesQuestionMark) {
  EXPECT_EQ(FromQString(QString(QChar(0x4E00))), "?");
  EXPECT_EQ(FromQString(QString::fromUtf8("a\xE4\xB8\x80z")), "a?z");
  // A character outside the basic plane is one '?', not two.
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80!"), "?!");
  // Latin-1 C1 controls that code page 1252 uses for letters have no byte.
  EXPECT_EQ(FromQString(QString(QChar(0x0080))), "?");
  EXPECT_EQ(FromQString(QString(QChar(0x009C))), "?");
}

TEST(Cp1252, CaseMapPairs) {
  struct Pair {
    unsigned char upper, lower;
  };
  const Pair pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xC9, 0xE9},
                        {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE}, {0x8A, 0x9A},
                        {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(LowerCp1252(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(UpperCp1252(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(LowerCp1252(p.lower), p.lower);
    EXPECT_EQ(UpperCp1252(p.upper), p.upper);
  }
  // No partner: multiplication/division signs, sharp s, micro sign, digits, punctuation.
  const int unpaired[] = {0xD7, 0xF7, 0xDF, 0xB5, 0x80, 0x9B, 0x8B, '1', '@', '[', '`', '{'};
  for (int c : unpaired) {
    EXPECT_EQ(LowerCp1252(c), c) << int(c);
    EXPECT_EQ(UpperCp1252(c), c) << int(c);
  }
  EXPECT_EQ(UpperCase("\xE9t\xE9 \x9C\x9Buvre \xFF\xDF"), "\xC9T\xC9 \x8C\x9BUVRE \x9F\xDF");
  EXPECT_EQ(LowerCase("\xC9T\xC9 \x8A\xD7"), "\xE9t\xE9 \x9A\xD7");
}

TEST(Cp1252, AsciiFoldLeavesAccentsAlone) {
  EXPECT_EQ(AsciiUpper('a'), 'A');
  EXPECT_EQ(AsciiUpper(0xE9), 0xE9);
  EXPECT_EQ(AsciiUpperCase("cam\xE9ra_1"), "CAM\xE9RA_1");
}

int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

TEST(Cp1252, CompareAsciiFoldOrder) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},    {"abc", "abd", -1},  {"ab", "abc", -1},   {"abc", "ab", 1},
      {"", "", 0},          {"", "a", -1},       {"\xC9", "Z", 1},    {"\xC9", "z", 1},
      {"_", "Z", 1},        {"_", "z", 1},       {"\xE9", "\xC9", 1},  // accents not folded
      {"Cam1", "cam2", -1}, {"\x80", "\x7F", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareAsciiFold(std::string_view(c.a), std::string_view(c.b))), c.sign)
        << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareAsciiFold(c.a, c.b)), c.sign) << c.a << " / " << c.b;
  }
  // A record field ends at its first zero byte.
  const char field[8] = {'A', 'B', '\0', 'Z', 'Z', '\0', 0, 0};
  EXPECT_EQ(CompareAsciiFold(field, "ab"), 0);
  EXPECT_NE(CompareAsciiFold(std::string_view(field, 5), "ab"), 0);
}

TEST(Cp1252, CompareNoCaseFoldsAccents) {
  EXPECT_EQ(CompareNoCase("\xE9t\xE9", "\xC9T\xC9"), 0);
  EXPECT_EQ(CompareNoCase("\x9C", "\x8C"), 0);
  EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
  EXPECT_GT(CompareNoCase("\xC9", "Z"), 0);
  EXPECT_TRUE(EqualsNoCase("Section\xFF", "SECTION\x9F"));
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  EXPECT_FALSE(EqualsNoCase("\xDF", "SS"));
}

TEST(Cp1252, DisplayOrderPutsAccentedLettersWithTheirBaseLetter) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"\xC9tat", "Porte", -1},    // \xC9 with E, not after every ASCII letter
      {"Etat", "\xC9tat", -1},     // same letters: the unaccented one first
      {"\xC9tat", "Etats", -1},    // the letters decide before the accent
      {"\xE9t\xE9", "Et\xE9", 1},  // the first accent decides the tie
      {"\xE9"
       "cran",
       "Ecran", 1},                // small accented after the capital plain letter
      {"Martin", "martin", -1},    // then the byte order: capitals first
      {"\x8Cuvre", "Oeuvre", 1},   // \x8C as OE, after its plain spelling
      {"\x9Cuvre", "Ouvrir", -1},  // OE... before OU...
      {"Stra\xDF"
       "e",
       "Strasse", 1},  // \xDF as SS
      {"\xC7"
       "a",
       "Cb", -1},              // \xC7 with C
      {"CAM 1", "CAM 2", -1},  // digits and blanks keep their order
      {"", "a", -1},
      {"abc", "abc", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareDisplayOrder(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareDisplayOrder(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
  }
}

}  // namespace
