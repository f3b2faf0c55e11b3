// A buffer whose end no access can cross unseen, for the tests of code that writes pictures
// into the caller's memory (also code the address sanitizer does not watch).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace outside_test {

// A byte buffer whose last byte is followed by an inaccessible page: a write (or read) past
// its end faults at once, also from the codec libraries, which the address sanitizer does
// not watch. The bytes before it up to the page start are filled with a pattern that
// Intact() checks.
class TamponGarde {
 public:
  explicit TamponGarde(size_t taille) : taille_(taille) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    pages_ = (taille + page - 1) / page * page;
    total_ = pages_ + page;
    void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<std::uint8_t*>(p);
    mprotect(base_ + pages_, page, PROT_NONE);
    std::memset(base_, kMotif, pages_ - taille_);
    data_ = base_ + pages_ - taille_;
  }
  ~TamponGarde() {
    if (base_ != nullptr) munmap(base_, total_);
  }
  TamponGarde(const TamponGarde&) = delete;
  TamponGarde& operator=(const TamponGarde&) = delete;

  std::uint8_t* data() { return data_; }
  size_t size() const { return taille_; }
  bool Intact() const {
    for (const std::uint8_t* p = base_; p < data_; ++p)
      if (*p != kMotif) return false;
    return true;
  }
  // Copies the bytes to the end of the buffer (which must be large enough) and returns
  // where they begin: they end right at the guard page.
  const std::uint8_t* Place(const std::uint8_t* octets, size_t n) {
    std::uint8_t* debut = data_ + taille_ - n;
    if (n > 0) std::memcpy(debut, octets, n);
    return debut;
  }

 private:
  static constexpr std::uint8_t kMotif = 0xA5;
  size_t taille_;
  size_t pages_ = 0;
  size_t total_ = 0;
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
};

}  // namespace outside_test
