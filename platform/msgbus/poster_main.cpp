// kp9_post: posts a registered window message as the programs outside the system do.
//
//   kp9_post [--title TITLE | --window HANDLE] MESSAGE [WPARAM [LPARAM]]
//   kp9_post --id NAME...
//
// MESSAGE is a name (registered like RegisterWindowMessage) or "#" and a number. Without
// --title or --window the message goes to every window (HWND_BROADCAST); --title posts to
// the window found by its title. Numbers are decimal, or hexadecimal after "0x"; LPARAM may
// be negative. --id prints the id of each name, one a line.
// Exit code: 0 posted, 1 no such window or the post failed, 2 bad arguments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/msgbus/msgbus.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kp9_post [--title TITLE | --window HANDLE] MESSAGE [WPARAM [LPARAM]]\n"
               "       kp9_post --id NAME...\n");
  return 2;
}

bool ParseUnsigned(const char* text, unsigned long long& out) {
  if (*text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text, &end, 0);
  return errno == 0 && *end == '\0';
}

bool ParseSigned(const char* text, long long& out) {
  if (*text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text, &end, 0);
  return errno == 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plat::msg;
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--id") == 0) {
    if (argc < 3) return Usage();
    for (++i; i < argc; ++i) std::printf("%u\n", RegisterWindowMessage(argv[i]));
    return 0;
  }
  std::string title;
  bool byTitle = false;
  WindowHandle window = HWND_BROADCAST;
  if (i + 1 < argc && std::strcmp(argv[i], "--title") == 0) {
    title = argv[i + 1];
    byTitle = true;
    i += 2;
  } else if (i + 1 < argc && std::strcmp(argv[i], "--window") == 0) {
    unsigned long long h = 0;
    if (!ParseUnsigned(argv[i + 1], h) || h == 0 || h > 0xFFFFFFFFull) return Usage();
    window = static_cast<WindowHandle>(h);
    i += 2;
  }
  if (i >= argc || argc - i > 3) return Usage();

  std::uint32_t msg = 0;
  if (argv[i][0] == '#') {
    unsigned long long id = 0;
    if (!ParseUnsigned(argv[i] + 1, id) || id > 0xFFFFFFFFull) return Usage();
    msg = static_cast<std::uint32_t>(id);
  } else {
    msg = RegisterWindowMessage(argv[i]);
    if (msg == 0) {
      std::fprintf(stderr, "kp9_post: cannot register \"%s\"\n", argv[i]);
      return 1;
    }
  }
  unsigned long long wparam = 0;
  long long lparam = 0;
  if (i + 1 < argc && !ParseUnsigned(argv[i + 1], wparam)) return Usage();
  if (i + 2 < argc && !ParseSigned(argv[i + 2], lparam)) return Usage();

  if (byTitle) {
    window = FindWindowByTitle(title);
    if (window == 0) {
      std::fprintf(stderr, "kp9_post: no window titled \"%s\"\n", title.c_str());
      return 1;
    }
  }
  const auto w = static_cast<std::uintptr_t>(wparam);
  const auto l = static_cast<std::intptr_t>(lparam);
  if (window == HWND_BROADCAST) {
    const int reached = BroadcastMessage(msg, w, l);
    if (reached < 0) {
      std::fprintf(stderr, "kp9_post: the message folder cannot be used\n");
      return 1;
    }
    std::printf("message %u posted to %d window(s)\n", msg, reached);
    return 0;
  }
  if (!PostMessage(window, msg, w, l)) {
    std::fprintf(stderr, "kp9_post: window %u did not get the message\n", window);
    return 1;
  }
  std::printf("message %u posted to window %u\n", msg, window);
  return 0;
}
