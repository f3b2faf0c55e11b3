#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace plat::text;

TEST(Format, PrintfStyle) {
  EXPECT_EQ(Format("%s\\DONNEES\\%s", "C:\\KP", "cameras_v1.dat"),
            "C:\\KP\\DONNEES\\cameras_v1.dat");
  EXPECT_EQ(Format("%03d|%-4s|%.2f|%x", 7, "ab", 1.005, 255), "007|ab  |1.00|ff");
  EXPECT_EQ(Format("%s", ""), "");
  // Longer than any small internal buffer.
  const std::string big(5000, 'x');
  EXPECT_EQ(Format("<%s>", big.c_str()), "<" + big + ">");
  EXPECT_EQ(Format("%.20s", "abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrst");
}

TEST(CopyField, BoundedAndTerminated) {
  char field[8];
  std::memset(field, '#', sizeof field);
  CopyField(field, "abc");
  EXPECT_EQ(std::string(field, 8), std::string("abc\0####", 8));  // bytes after kept

  std::memset(field, '#', sizeof field);
  CopyField(field, "abcdefghijk");  // never more than size - 1
  EXPECT_EQ(std::string(field, 8), std::string("abcdefg\0", 8));

  std::memset(field, '#', sizeof field);
  CopyField(field, "abcdefghijk", 3);  // the "%.3s" bound
  EXPECT_EQ(std::string(field, 8), std::string("abc\0####", 8));

  std::memset(field, '#', sizeof field);
  CopyField(field, std::string_view("ab\0cd", 5));  // stops at a zero byte like "%s"
  EXPECT_EQ(std::string(field, 4), std::string("ab\0#", 4));

  std::memset(field, '#', sizeof field);
  CopyField(field, "");
  EXPECT_EQ(field[0], '\0');
  EXPECT_EQ(field[1], '#');
}

TEST(FieldText, StopsAtZeroOrSize) {
  const char a[6] = {'a', 'b', '\0', 'c', 'd', 'e'};
  EXPECT_EQ(FieldText(a), "ab");
  const char full[4] = {'w', 'x', 'y', 'z'};  // no terminator: the whole field
  EXPECT_EQ(FieldText(full), "wxyz");
  EXPECT_EQ(FieldText(full, 2), "wx");
}

TEST(Trim, ControlsAndBlanksAtBothEnds) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(Trim(std::string("\0\x01x\x1F ", 5)), "x");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
  // Bytes of the upper half are characters, not blanks (0xA0 included).
  EXPECT_EQ(Trim("\xA0\xE9 "), "\xA0\xE9");
}

}  // namespace
