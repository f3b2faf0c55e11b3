// An exclusive lock on one given file, whoever the taker and whatever its runtime folder: an
// advisory lock (flock) on the file itself, so two processes of any users that open the same
// file exclude each other, and the kernel releases it when its holder dies. While held, the
// file says who holds it: the holder's note, a few lines of text it writes once it holds the
// lock and empties when it lets go (a holder that died leaves its note, which the next taker
// replaces). A process that finds the lock taken reads the note to reach the holder.
//
// The file is opened for reading and writing, or for reading alone when its mode lets this
// process no more (flock needs no write access; the note is then not written). It is never
// inherited by a program this process starts.
#pragma once

#include <string>

namespace plat {

class HolderLock {
 public:
  enum class Result { Taken, HeldByAnother, Failed };

  // Nothing is opened yet. mode: the mode of a file this lock creates (narrowed by the
  // umask).
  explicit HolderLock(std::string path, unsigned mode = 0640);
  ~HolderLock();  // releases
  HolderLock(const HolderLock&) = delete;
  HolderLock& operator=(const HolderLock&) = delete;

  // Takes the lock when nobody holds it, at once, and writes the note. Failed when the file
  // cannot be opened (Error() gives the errno).
  Result TryTake(const std::string& note);
  bool Held() const { return held_; }
  // The note in the file now (the holder's while the lock is taken), at most 4 KiB.
  std::string ReadNote() const;
  void Release();

  const std::string& Path() const { return path_; }
  int Error() const { return error_; }

 private:
  bool Open();

  std::string path_;
  unsigned mode_;
  int fd_ = -1;
  bool writable_ = false;
  bool held_ = false;
  int error_ = 0;
};

}  // namespace plat
