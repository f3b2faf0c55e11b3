/*
 * Each test puts raw bytes in a temporary installation, or starts with no file, then reads and
 * writes through IniFile and compares the values or the exact bytes left on disk. The bytes count
 * as much as the values, because comments, stray lines, shadowed keys and spelling have to survive
 * a write made elsewhere in the file. A read that finds no file, section or key gives the caller's
 * default, while a write that cannot reach the disk throws IniError. Text is held in single bytes,
 * so accented letters appear as hex escapes.
 */
#include "platform/ini/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/installation.h"

namespace {

using plat::IniError;
using plat::IniFile;
using testing_support::TempInstallation;

// The three helpers name the same prog.ini, so Bytes() shows what an IniFile built on Path() has
// written.
class IniTest : public ::testing::Test {
 protected:
  std::string Path() const { return inst_.Path("prog.ini"); }
  void Write(const std::string& bytes) const { inst_.WriteFile("prog.ini", bytes); }
  std::string Bytes() const { return inst_.ReadFile("prog.ini"); }

  TempInstallation inst_;
};

TEST_F(IniTest, ReadsHandWrittenFile) {
  Write(
      "orphan=before any section\r\n"
      "; a comment\r\n"
      "[General]\r\n"
      "  Host =  192.168.1.10  \r\n"
      "Name=\"  Quoted text  \"\r\n"
      "Single='x'\r\n"
      "Odd=\"half\r\n"
      "Mixed=\"a'\r\n"
      "Twice=\"\"b\"\"\r\n"
      "Empty=\r\n"
      "Eq=a=b\r\n"
      "host=second\r\n"
      ";Hidden=1\r\n"
      "just a line\r\n"
      "\r\n"
      "[Cam\xE9ra 1]\n"  // LF only inside a CR LF file
      "Port=80\n");
  const IniFile ini(Path());
  // Host comes twice in the section and the first one answers; the spaces around the key and the
  // value are trimmed.
  EXPECT_EQ(ini.ReadString("general", "HOST", "def"), "192.168.1.10");  // first of two
  EXPECT_EQ(ini.ReadString("General", "Name", "def"), "  Quoted text  ");
  EXPECT_EQ(ini.ReadString("General", "Single", "def"), "x");
  // Quotes are taken off only as a matching pair at both ends, so a lone quote or two different
  // ones stay in the value.
  EXPECT_EQ(ini.ReadString("General", "Odd", "def"), "\"half");
  EXPECT_EQ(ini.ReadString("General", "Mixed", "def"), "\"a'");
  EXPECT_EQ(ini.ReadString("General", "Twice", "def"), "\"b\"");  // one pair only
  EXPECT_EQ(ini.ReadString("General", "Empty", "def"), "");       // present: not the default
  EXPECT_EQ(ini.ReadString("General", "Eq", "def"), "a=b");
  EXPECT_EQ(ini.ReadString("General", "Hidden", "def"), "def");
  // The line is a comment, so its key cannot be had even when the semicolon is made part of the
  // name.
  EXPECT_EQ(ini.ReadString("General", ";Hidden", "def"), "def");
  EXPECT_EQ(ini.ReadString("General", "orphan", "def"), "def");
  EXPECT_EQ(ini.ReadString("General", "Port", "def"), "def");     // belongs to the next section
  // A hex escape runs on for as long as hex digits follow. \xC9 ends here because R is not one;
  // before a letter from A to F the literal would have to be split.
  EXPECT_EQ(ini.ReadString("CAM\xC9RA 1", "port", "def"), "80");  // accents folded too
  EXPECT_EQ(ini.ReadString("Missing", "Port", "def"), "def");
  EXPECT_EQ(ini.ReadString(" General ", " Host ", "def"), "192.168.1.10");
}

TEST_F(IniTest, ReadIntegerAndBool) {
  // A row expecting -99 is a text that must be refused, since -99 is the default the loop passes.
  // No valid row may therefore use that number.
  struct Case {
    const char* text;
    int expected;
  };
  // Hex covers 32 bits: $FFFFFFFF has them all set and reads as -1, while $100000000 needs a 33rd
  // and is refused. Decimal keeps to the signed range, so 2147483648 is refused too. The lowest
  // int is written as a subtraction so that the expression stays an int.
  const Case cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {" 5 ", 5},
      {"'8'", 8},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$FF", 255},
      {"$FFFFFFFF", -1},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -99},
      {"$100000000", -99},
      {"12abc", -99},
      {"abc", -99},
      {"", -99},
      {"0x", -99},
      {"$", -99},
      {"1.5", -99},
      {"0x1G", -99},
      {"- 1", -99},
  };
  std::string file = "[N]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    file += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  }
  file += "[B]\r\nyes=1\r\nno=0\r\ntwo=2\r\nneg=-1\r\nword=true\r\n";
  Write(file);
  const IniFile ini(Path());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ini.ReadInteger("N", "k" + std::to_string(i), -99), cases[i].expected)
        << cases[i].text;
  }
  EXPECT_EQ(ini.ReadInteger("N", "absent", 17), 17);
  EXPECT_TRUE(ini.ReadBool("B", "yes", false));
  EXPECT_FALSE(ini.ReadBool("B", "no", true));
  EXPECT_TRUE(ini.ReadBool("B", "two", false));
  EXPECT_TRUE(ini.ReadBool("B", "neg", false));
  // Asked with both defaults, so that a fixed answer for bad text could not pass.
  EXPECT_TRUE(ini.ReadBool("B", "word", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("B", "word", false));
  EXPECT_TRUE(ini.ReadBool("B", "absent", true));
}

TEST_F(IniTest, WriteKeepsEverythingElseInPlace) {
  Write(
      "; settings of the site\r\n"
      "[General]\r\n"
      "  Host = 10.0.0.1 ; old\r\n"
      "weird line\r\n"
      "host=shadowed\r\n"
      "\r\n"
      "; cameras\r\n"
      "[Cameras]\r\n"
      "Count=2\r\n");
  // All that follows the equals sign is the value, so replacing Host drops " ; old" with it, while
  // the indentation and the spaces around the sign remain.
  IniFile ini(Path());
  ini.WriteString("GENERAL", "HOST", "10.0.0.2");  // the first match keeps its spelling
  // Port lands right after host=shadowed, ahead of the blank line and of the comment that
  // introduces the next section.
  ini.WriteInteger("general", "Port", 8080);       // new key: end of its section
  ini.WriteBool("cameras", "Enabled", true);
  // Booleans are stored as 1 and 0, so Count=2 becomes Count=0.
  ini.WriteBool("Cameras", "Count", false);
  ini.WriteString("Alarms", "Sound", "bip.wav");  // new section: end of the file
  EXPECT_EQ(Bytes(),
            "; settings of the site\r\n"
            "[General]\r\n"
            "  Host = 10.0.0.2\r\n"
            "weird line\r\n"
            "host=shadowed\r\n"
            "Port=8080\r\n"
            "\r\n"
            "; cameras\r\n"
            "[Cameras]\r\n"
            "Count=0\r\n"
            "Enabled=1\r\n"
            "[Alarms]\r\n"
            "Sound=bip.wav\r\n");
  EXPECT_EQ(ini.ReadString("General", "host", ""), "10.0.0.2");
  EXPECT_EQ(ini.ReadInteger("General", "port", 0), 8080);
  EXPECT_FALSE(ini.ReadBool("Cameras", "Count", true));
}

TEST_F(IniTest, LfInputRewrittenWithCrLf) {
  Write("[A]\nx=1\n;c\n\n[B]\ny=2");  // no line end after the last line
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
  // The write puts CR LF on every line, and y=2 gets the line end it lacked; without that the new
  // key would run on as "y=2z=3".
  ini.WriteString("B", "z", "3");
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n;c\r\n\r\n[B]\r\ny=2\r\nz=3\r\n");
}

TEST_F(IniTest, CreatedByFirstWriteOnly) {
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("S", "K", 4), 4);
  EXPECT_FALSE(ini.SectionExists("S"));
  EXPECT_FALSE(ini.ValueExists("S", "K"));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.ReadSection("S").empty());
  // Erasing from a file that does not exist must neither throw nor create it.
  ini.EraseSection("S");
  ini.DeleteKey("S", "K");
  EXPECT_FALSE(inst_.Exists("prog.ini"));

  // Bytes above 0x7F go to the disk unchanged, with no conversion to another encoding.
  ini.WriteString("Ma Section", "Cl\xE9", "\xE9t\xE9 80\x80");
  EXPECT_EQ(Bytes(), "[Ma Section]\r\nCl\xE9=\xE9t\xE9 80\x80\r\n");
  EXPECT_EQ(ini.ReadString("MA SECTION", "CL\xC9", ""), "\xE9t\xE9 80\x80");
}

TEST_F(IniTest, SystemFormPath) {
  // The backslash path reaches DONNEES/site.ini on disk, yet FileName gives it back as it was
  // passed.
  std::string sys = inst_.Dir() + "DONNEES\\site.ini";
  IniFile ini(sys);
  EXPECT_EQ(ini.FileName(), sys);
  ini.WriteInteger("S", "n", 5);
  EXPECT_EQ(inst_.ReadFile("DONNEES/site.ini"), "[S]\r\nn=5\r\n");
  EXPECT_EQ(ini.ReadInteger("s", "N", 0), 5);
}

TEST_F(IniTest, ListsSectionsAndKeys) {
  Write(
      "top=1\r\n"
      "[One]\r\n"
      "a=1\r\n"
      "; b=2\r\n"
      "B = 2\r\n"
      "no equals\r\n"
      "A=again\r\n"
      "[Two]\r\n"
      "[one]\r\n"
      "c=3\r\n");
  const IniFile ini(Path());
  // [one] repeats One in another case, so the name is listed once, in its first spelling.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "Two"}));
  // Key c is left out because the first section of that name answers for it; the comment and the
  // line without an equals sign are not keys.
  EXPECT_EQ(ini.ReadSection("ONE"), (std::vector<std::string>{"a", "B"}));
  EXPECT_TRUE(ini.ReadSection("Two").empty());
  EXPECT_TRUE(ini.SectionExists("two"));
  EXPECT_FALSE(ini.SectionExists("Three"));
  EXPECT_TRUE(ini.ValueExists("one", "b"));
  EXPECT_FALSE(ini.ValueExists("one", "top"));
  EXPECT_FALSE(ini.ValueExists("Two", "a"));
}

TEST_F(IniTest, EraseSectionAndDeleteKey) {
  Write(
      ";head\r\n"
      "[Keep]\r\n"
      "k=1\r\n"
      "dup=1\r\n"
      "Dup=2\r\n"
      "[Drop]\r\n"
      "x=1\r\n"
      ";inside\r\n"
      "[Tail]\r\n"
      "t=1\r\n"
      "[DROP]\r\n"
      "y=2\r\n");
  IniFile ini(Path());
  // Both [Drop] and [DROP] go, with the comment inside, whereas DeleteKey removes a single line.
  ini.EraseSection("drop");
  ini.DeleteKey("KEEP", "DUP");  // the first match only
  ini.DeleteKey("Keep", "absent");
  EXPECT_EQ(Bytes(), ";head\r\n[Keep]\r\nk=1\r\nDup=2\r\n[Tail]\r\nt=1\r\n");
  EXPECT_FALSE(ini.SectionExists("Drop"));
  // With dup=1 gone, the Dup=2 it was hiding becomes the first match.
  EXPECT_EQ(ini.ReadInteger("Keep", "dup", 0), 2);
}

TEST_F(IniTest, WriteFailuresThrow) {
  // A write does not create missing folders.
  IniFile noFolder(inst_.Path("no/such/folder/x.ini"));
  EXPECT_THROW(noFolder.WriteString("S", "K", "V"), IniError);
  EXPECT_EQ(noFolder.ReadString("S", "K", "d"), "d");

  IniFile aFolder(inst_.Path("DONNEES"));  // a folder cannot be read nor written as a file
  EXPECT_THROW(aFolder.WriteInteger("S", "K", 1), IniError);
  EXPECT_EQ(aFolder.ReadInteger("S", "K", 3), 3);

  // A folder where no file can be created, even by the superuser.
  IniFile proc("/proc/self/kp9-test.ini");
  EXPECT_THROW(proc.WriteString("S", "K", "V"), IniError);
}

TEST_F(IniTest, ReadOnlyFolderThrows) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string dir = inst_.Path("ro");
  // Mode 0500 lets the owner enter and list the folder but create nothing in it.
  ASSERT_EQ(mkdir(dir.c_str(), 0500), 0);
  IniFile ini(dir + "/x.ini");
  EXPECT_THROW(ini.WriteBool("S", "K", true), IniError);
  EXPECT_FALSE(inst_.Exists("ro/x.ini"));
}

}  // namespace
