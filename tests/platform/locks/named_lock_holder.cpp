// named_lock_holder MODE NAME MARKER
//   hold: takes the named lock, writes "ready" to MARKER, then waits to be killed.
//   try:  TryWait, writes the result (decimal) to MARKER, releases when taken, exits 0.
// named_lock_holder file PATH MARKER NOTE
//   takes the file lock of PATH with NOTE, writes "ready" to MARKER, then waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/locks/holder_lock.h"
#include "platform/locks/named_mutex.h"

namespace {

bool WriteMarker(const char* path, const std::string& text) {
  std::string tmp = std::string(path) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Renamed into place so the test never reads half a marker.
  return std::rename(tmp.c_str(), path) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "file") == 0) {
    plat::HolderLock lock(argv[2]);
    if (lock.TryTake(argv[4]) != plat::HolderLock::Result::Taken) return 3;
    if (!WriteMarker(argv[3], "ready")) return 4;
    for (;;) pause();
  }
  if (argc != 4) return 2;
  plat::NamedMutex mutex(argv[2]);
  if (std::strcmp(argv[1], "hold") == 0) {
    if (!plat::WaitTaken(mutex.Wait(5000))) return 3;
    if (!WriteMarker(argv[3], "ready")) return 4;
    for (;;) pause();
  }
  if (std::strcmp(argv[1], "try") == 0) {
    std::uint32_t r = mutex.TryWait();
    if (plat::WaitTaken(r)) mutex.Release();
    return WriteMarker(argv[3], std::to_string(r)) ? 0 : 4;
  }
  return 2;
}
