// Multi-line memo control (MemoMessages, MemoJournal): keeps its lines as code page 1252
// texts and shows them converted. A line added with embedded line ends becomes several lines.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <vector>

namespace plat {

class Memo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);

  void AddLine(const std::string& cp1252);  // new last line(s)
  void Clear();
  int LineCount() const { return static_cast<int>(lines_.size()); }
  const std::string& Line(int index) const { return lines_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Replaces the lines with those of a code page 1252 text file (CR LF, LF or CR line
  // ends); false (lines unchanged) when it cannot be read.
  bool LoadFromFile(const std::string& path);

 private:
  std::vector<std::string> lines_;
};

}  // namespace plat
