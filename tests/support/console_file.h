// This test process's standard output and error sent into a file for the life of the object,
// then given back: what a program started meanwhile could print on the terminal (an outside
// program inherits them unless it is given others) is then read from the file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/installation.h"

namespace testing_support {

class ConsoleFile {
 public:
  explicit ConsoleFile(std::string path) : path_(std::move(path)) {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = ::dup(STDOUT_FILENO);
    err_ = ::dup(STDERR_FILENO);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ok_ = out_ >= 0 && err_ >= 0 && file >= 0;
    if (ok_) {
      ::dup2(file, STDOUT_FILENO);
      ::dup2(file, STDERR_FILENO);
    }
    if (file >= 0) ::close(file);
  }
  ~ConsoleFile() { Restore(); }
  ConsoleFile(const ConsoleFile&) = delete;
  ConsoleFile& operator=(const ConsoleFile&) = delete;

  bool ok() const { return ok_; }
  // Gives the descriptors back (once) and returns what was written to them meanwhile.
  std::string Restore() {
    std::fflush(stdout);
    std::fflush(stderr);
    GiveBack(out_, STDOUT_FILENO);
    GiveBack(err_, STDERR_FILENO);
    return ReadAll(path_);
  }

 private:
  static void GiveBack(int& saved, int fd) {
    if (saved < 0) return;
    ::dup2(saved, fd);
    ::close(saved);
    saved = -1;
  }
  std::string path_;
  int out_ = -1;
  int err_ = -1;
  bool ok_ = false;
};

}  // namespace testing_support
