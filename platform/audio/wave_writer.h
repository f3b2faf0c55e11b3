// A mu-law WAV file written beside the file it is to replace, which it replaces at once (one
// rename) only when committed whole: until then, and whatever ends the writing otherwise (an
// abandon, a failed write, the process ending), the file keeps its old content. The new file
// takes the old one's permissions; a file that cannot be written is never replaced.
//
// The data goes out unbuffered as it is appended (the writer of a take that lasts); the
// header, written first with a length of 0, gets the whole length at the commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::audio {

class MuLawWaveWriter {
 public:
  MuLawWaveWriter() = default;
  ~MuLawWaveWriter();  // abandons what was not committed
  MuLawWaveWriter(const MuLawWaveWriter&) = delete;
  MuLawWaveWriter& operator=(const MuLawWaveWriter&) = delete;

  // Starts the file that will replace destination (a local path): false when destination
  // exists and cannot be written, or when no file can be made beside it.
  bool Open(const std::string& destination);
  // False when the write failed (the writer is then abandoned).
  bool Append(const void* bytes, std::size_t size);
  // Completes the file and puts it in place of the destination; false (nothing replaced)
  // when any of it failed.
  bool Commit();
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  std::uint32_t DataBytes() const { return bytes_; }

 private:
  int fd_ = -1;
  std::string destination_;
  std::string temporary_;
  std::uint32_t bytes_ = 0;
};

}  // namespace plat::audio
