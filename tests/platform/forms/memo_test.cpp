// The memo: code page 1252 lines, split at embedded line ends, shown converted.
#include "platform/forms/memo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;

// A pair \r\n counts as one line end, while a lone \r or \n counts as one each. So "\r\r\n" holds
// two line ends and gives three empty lines.
TEST(Memo, AddLineSplitsEmbeddedLineEnds) {
  struct Case {
    std::string added;
    Lines lines;
    QString shown;
  };
  const Case cases[] = {
      {"une ligne", {"une ligne"}, "une ligne"},
      {"", {""}, ""},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, "a\nb\nc\nd"},
      {"a\r\n\r\nb", {"a", "", "b"}, "a\n\nb"},
      {"fin\n", {"fin", ""}, "fin\n"},  // every line end separates two lines
      {"\r\r\n", {"", "", ""}, "\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    plat::Memo memo;
    memo.AddLine(c.added);
    EXPECT_EQ(memo.Lines(), c.lines);
    // The count is what tells one empty line from no lines, as both show an empty text.
    EXPECT_EQ(memo.LineCount(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(memo.toPlainText(), c.shown);
  }
}

TEST(Memo, KeepsCp1252BytesAndShowsTheConvertedText) {
  plat::Memo memo;
  memo.AddLine("Cam\xE9ra 3 : d\xE9tection");
  // The literal is split because \x93 followed by "cit" would take the c as a further hex digit.
  memo.AddLine(
      "Co\xFBt \x80\n\x93"
      "cit\xE9\x94");
  memo.AddLine("");
  ASSERT_EQ(memo.LineCount(), 4);
  EXPECT_EQ(memo.Line(0), "Cam\xE9ra 3 : d\xE9tection");
  EXPECT_EQ(memo.Line(1), "Co\xFBt \x80");
  EXPECT_EQ(memo.Line(2),
            "\x93"
            "cit\xE9\x94");
  EXPECT_EQ(memo.Line(3), "");
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("Cam\u00E9ra 3 : d\u00E9tection\n"
                                                  "Co\u00FBt \u20AC\n"
                                                  "\u201Ccit\u00E9\u201D\n"));
  // Four lines have the indices 0 to 3.
  EXPECT_THROW(memo.Line(4), std::out_of_range);
  memo.Clear();
  EXPECT_EQ(memo.LineCount(), 0);
  EXPECT_EQ(memo.toPlainText(), "");
  // The first line after Clear must not have an empty line before it.
  memo.AddLine("apr\xE8s");
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("apr\u00E8s"));
}

// In a file the last line end closes the last line instead of opening another, so "a\n\n" loads as
// two lines where AddLine would make three, and an empty file gives none.
TEST(Memo, LoadFromFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("journal.txt").toStdString();
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"un\r\ndeux\ntrois\rquatre \xE9t\xE9\r\n", {"un", "deux", "trois", "quatre \xE9t\xE9"}},
      {"sans fin", {"sans fin"}},
      {"a\n\n", {"a", ""}},  // only the final line end goes
      {"\r\n", {""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Binary mode keeps the line ends as written. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before it is loaded.
    std::ofstream(path, std::ios::binary) << c.bytes;
    plat::Memo memo;
    // An old line that has to disappear, since loading replaces the content.
    memo.AddLine("ancienne");
    ASSERT_TRUE(memo.LoadFromFile(path));
    EXPECT_EQ(memo.Lines(), c.lines);
  }
  plat::Memo memo;
  std::ofstream(path, std::ios::binary) << "Acc\xE8s\r\n\x80 2\r\n";
  ASSERT_TRUE(memo.LoadFromFile(path));
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("Acc\u00E8s\n\u20AC 2"));

  // An unreadable file leaves the lines as they were.
  EXPECT_FALSE(memo.LoadFromFile(dir.filePath("absent.txt").toStdString()));
  // A directory exists but cannot be read as a file, so it must fail like the absent one.
  EXPECT_FALSE(memo.LoadFromFile(dir.path().toStdString()));
  EXPECT_EQ(memo.Lines(), (Lines{"Acc\xE8s", "\x80 2"}));
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("Acc\u00E8s\n\u20AC 2"));
}

}  // namespace
