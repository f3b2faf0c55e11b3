#include "platform/forms/memo.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text/cp1252.h"

namespace plat {

namespace {

// Splits at CR LF, LF and CR. With keepLastEmpty, a text ending with a line end gives an
// empty last line (a line added to the memo); without it, a final line end only ends the
// last line (a file).
std::vector<std::string> SplitLines(const std::string& text, bool keepLastEmpty) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = keepLastEmpty;  // an empty text still adds one (empty) line to the memo
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(current));
      current.clear();
      pending = keepLastEmpty;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) lines.push_back(std::move(current));
  return lines;
}

}  // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {}

void Memo::AddLine(const std::string& cp1252) {
  // Blocks are added by hand: appendPlainText puts an empty line into the empty first
  // block of a blank memo and the line would not be shown.
  QScrollBar* bar = verticalScrollBar();
  const bool atEnd = bar->value() == bar->maximum();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  for (std::string& line : SplitLines(cp1252, true)) {
    if (!lines_.empty()) cursor.insertBlock();
    cursor.insertText(text::ToQString(line));
    lines_.push_back(std::move(line));
  }
  cursor.endEditBlock();
  if (atEnd) bar->setValue(bar->maximum());  // a journal at its end follows the new lines
}

void Memo::Clear() {
  lines_.clear();
  clear();
}

bool Memo::LoadFromFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  lines_ = SplitLines(content, false);
  QString shown;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i != 0) shown += QLatin1Char('\n');
    shown += text::ToQString(lines_[i]);
  }
  setPlainText(shown);
  return true;
}

}  // namespace plat
