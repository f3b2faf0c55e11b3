// Starting a program the user asked for (another program of the installation, an outside
// program, a document opener): when it cannot be started the user is told which one and
// why, in a message box, and the caller goes on running. A program that starts is left to
// run on its own and reaped when it ends.
#pragma once

#include <string>
#include <vector>

namespace plat::process {

enum class FailureReport {
  Now,    // the box is shown before the call returns
  Later,  // the box is shown from the event loop, once the caller's current step is over
};

// Starts argv[0] with its arguments (see Start). True when the program runs; false after
// the box (under the caption) saying it could not be started.
bool StartReported(const std::vector<std::string>& argv, const std::string& caption,
                   FailureReport report = FailureReport::Now);
// Opens a document with the desktop's opener (see OpenDocument), told the same way when the
// opener cannot be started.
bool OpenReported(const std::string& path, const std::string& caption);

// The box text for a program that could not be started (code page 1252): the program's
// path and the reason given by the error (errno).
std::string StartFailureText(const std::string& program, int error);

}  // namespace plat::process
