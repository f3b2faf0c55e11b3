// Process launcher: programs start from an argument vector, never through a shell, so no
// text can change what runs; documents open with xdg-open.
#pragma once

#include <sys/types.h>
#include <string>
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
