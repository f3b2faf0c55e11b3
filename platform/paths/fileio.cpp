/*
 * Wraps the raw descriptor calls so that callers need not handle interrupted calls, and the whole
 * reads and writes need not handle partial ones either. The loops go on from the byte where the
 * last call stopped. In UniqueFd a negative number stands for owning nothing, and each move or
 * close leaves that value behind, so one descriptor is closed once.
 */
#include "platform/paths/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace plat::io {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// The member is cleared before the close, so the destructor cannot close the same number again
// even when close fails. Owning nothing counts as success.
bool UniqueFd::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

std::size_t ReadFull(int fd, void* data, std::size_t size, bool* error) {
  auto* p = static_cast<unsigned char*>(data);
  std::size_t total = 0;
  if (error != nullptr) *error = false;
  while (total < size) {
    const ssize_t n = ::read(fd, p + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && error != nullptr) *error = true;
    // Zero is the end of the file and no error. Bytes read before a failure still count in the
    // total.
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

ssize_t ReadSome(int fd, void* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool IsMissing(int error) {
  return error == ENOENT;
}

int OpenExisting(const char* path, int flags, int* error) {
  errno = 0;
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd >= 0) {
    *error = 0;
    return fd;
  }
  // open(2) always sets errno on failure; EACCES stands in should it ever not.
  *error = IsMissing(errno) ? 0 : (errno != 0 ? errno : EACCES);
  return -1;
}

}  // namespace plat::io
