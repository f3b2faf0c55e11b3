// argv_recorder FILE [ARG...]
// Writes "cwd=<working folder>" and then every argument from FILE on, each followed by a NUL,
// into FILE (relative to the working folder). Exits with N when the second argument is
// "--exit=N", else 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return 101;
  std::string out = std::string("cwd=") + cwd;
  out.push_back('\0');
  for (int i = 1; i < argc; ++i) {
    out += argv[i];
    out.push_back('\0');
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 102;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  if (argc > 2 && std::strncmp(argv[2], "--exit=", 7) == 0) return std::atoi(argv[2] + 7);
  return 0;
}
