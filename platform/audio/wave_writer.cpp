/*
 * Writes a mu-law WAV file under a temporary name and puts it in place only when it is complete.
 * Open writes a header for zero bytes, Append adds sound and counts it, and Commit rewrites the
 * header with the count before renaming. A failed write or Abandon deletes the temporary file and
 * leaves the destination as it was.
 */
#include "platform/audio/wave_writer.h"

#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/audio/wave_file.h"
#include "platform/paths/fileio.h"

namespace plat::audio {

namespace {

// The folder's entry of a rename reaches the disk with the folder itself.
void SyncFolder(const std::string& path) {
  // dirname may modify its argument, so it gets a copy.
  std::vector<char> copy(path.begin(), path.end());
  copy.push_back('\0');
  const int fd = ::open(::dirname(copy.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

MuLawWaveWriter::~MuLawWaveWriter() {
  Abandon();
}

bool MuLawWaveWriter::Open(const std::string& destination) {
  Abandon();
  mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  struct stat existing {};
  if (::stat(destination.c_str(), &existing) == 0) {
    // A rename needs no write permission on the file it replaces, so that is checked here.
    if (!S_ISREG(existing.st_mode) || ::access(destination.c_str(), W_OK) != 0) return false;
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    return false;
  }
  // The temporary file sits beside the destination because a rename cannot cross file systems.
  std::vector<char> name(destination.begin(), destination.end());
  const std::string suffix = ".XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  destination_ = destination;
  temporary_ = name.data();
  bytes_ = 0;
  const std::string header = MuLawWaveHeader(0);
  // mkostemp creates the file for its owner alone; this gives it the replaced file's mode, or 0644
  // for a new one.
  if (::fchmod(fd_, mode) != 0 || !io::WriteAll(fd_, header.data(), header.size())) {
    Abandon();
    return false;
  }
  return true;
}

bool MuLawWaveWriter::Append(const void* bytes, std::size_t size) {
  if (fd_ < 0) return false;
  if (size == 0) return true;
  if (!io::WriteAll(fd_, bytes, size)) {
    Abandon();
    return false;
  }
  bytes_ += static_cast<std::uint32_t>(size);
  return true;
}

bool MuLawWaveWriter::Commit() {
  if (fd_ < 0) return false;
  bool ok = bytes_ % 2 == 0 || io::WriteAll(fd_, "", 1);  // chunks keep an even length
  const std::string header = MuLawWaveHeader(bytes_);
  // The header's size is fixed, so it covers the first one exactly and leaves the sound untouched.
  ok = ok && ::pwrite(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
  // The content must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd_) == 0;
  // Closed even when an earlier step failed, hence the call before ok.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && ::rename(temporary_.c_str(), destination_.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary_.c_str());
    return false;
  }
  SyncFolder(destination_);
  return true;
}

void MuLawWaveWriter::Abandon() {
  // After Commit there is no descriptor, so the destructor leaves the finished file alone.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

}  // namespace plat::audio
