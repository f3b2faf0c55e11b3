// Process launcher: programs start from an argument vector, never through a shell, so no
// text can change what runs; documents open with xdg-open.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::process {

struct StartResult {
  bool ok = false;
  pid_t pid = -1;
  int error = 0;  // errno when !ok
};

// Starts argv[0] (looked up in PATH when it has no '/') with the arguments as given, in the
// working folder when not empty. A program that cannot be run (not found, not executable,
// bad working folder) gives ok == false with its errno; no child is left behind.
StartResult Start(const std::vector<std::string>& argv, const std::string& workingDir = {});

// The console output of a program started by StartCapturing (its standard output and error
// together), read line by line without ever waiting, so that a window thread can keep it
// between two of its turns. Move only; closes its end of the pipe when destroyed.
class CapturedOutput {
 public:
  CapturedOutput() = default;
  explicit CapturedOutput(int fd) : fd_(fd) {}
  ~CapturedOutput();
  CapturedOutput(CapturedOutput&& other) noexcept;
  CapturedOutput& operator=(CapturedOutput&& other) noexcept;
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  bool open() const { return fd_ >= 0; }
  // Reads what the program wrote so far and hands every finished line to `line`, without its
  // end (LF, CR or CR LF: a progress line that the program rewrites after a CR is one line
  // each time); blank lines are skipped and a line longer than 4096 bytes is handed in parts.
  // When the output has ended (the program and every child that shared it closed it), hands
  // the unfinished last line too, closes, and returns false.
  bool Read(const std::function<void(std::string_view)>& line);
  // Reads what is left without waiting, hands the unfinished last line, and closes: for a
  // program that has ended, whose output a child of its own may still hold open.
  void Finish(const std::function<void(std::string_view)>& line);

 private:
  void Hand(const std::function<void(std::string_view)>& line, bool all);
  int fd_ = -1;
  std::string pending_;
};

// Starts like Start, the child's standard input on /dev/null and its standard output and
// error into *output instead of this process's own, so nothing it prints reaches the
// terminal this program was started from.
StartResult StartCapturing(const std::vector<std::string>& argv, CapturedOutput* output,
                           const std::string& workingDir = {});
// Waits for the child up to timeoutMs (-1 = for ever); its exit code, or -1 when it has not
// ended in time or was killed by a signal.
int Wait(pid_t pid, int timeoutMs = -1);
// Reaps the child from a detached thread when it ends, so that a program started and left to
// run on its own never stays behind as a zombie.
void ReapInBackground(pid_t pid);
// Opens a document or folder with the desktop's default program (xdg-open), the path as its
// single argument. The opener is a child of this process: Wait for it to reap it.
StartResult OpenDocument(const std::string& path);

// The program run by OpenDocument ("xdg-open" unless replaced, e.g. by tests).
void SetDocumentOpener(const std::string& program);
std::string DocumentOpener();

}  // namespace plat::process
