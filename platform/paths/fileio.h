// Unbuffered descriptor I/O: an owning descriptor, and whole reads and writes that retry
// interrupted calls.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat::io {

// Owns a descriptor; closes it when destroyed.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error (data may not have reached the file).
  bool Close();

 private:
  int fd_;
};

// Reads until size bytes are in or the file ends; returns the bytes read. *error (when
// given) tells whether a read failed, errno then holding its cause.
std::size_t ReadFull(int fd, void* data, std::size_t size, bool* error = nullptr);
// One read (retried when interrupted): bytes read, 0 at the end, -1 on error.
ssize_t ReadSome(int fd, void* data, std::size_t size);
// Writes everything; false when a write failed or wrote nothing.
bool WriteAll(int fd, const void* data, std::size_t size);

// Whether a failed open's errno means that no file of that name exists. Any other failure
// (no permission, a folder or a name loop in its place, a locked file...) means a file is
// there that could not be opened: its content is unknown, never an empty file.
bool IsMissing(int error);
// open(2) with O_CLOEXEC of a file that may be missing: the descriptor, or -1 with *error set
// to 0 when the file does not exist and to the errno of the failure when it exists but could
// not be opened.
int OpenExisting(const char* path, int flags, int* error);

}  // namespace plat::io
