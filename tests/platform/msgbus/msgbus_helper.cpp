// msgbus_helper: the other program of the message bus tests.
//   ids OUT NAME...     registers the names in that order, writes their ids (one a line) to OUT.
//   listen TITLE OUT    a window titled TITLE; writes its handle to OUT, then one line
//                       "msg wparam lparam" per message to OUT.log; the message
//                       "Kp9Test_Quit" ends it (code 0). Ends by itself after 20 s (code 3).
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/msgbus/msgbus.h"

namespace {

bool WriteMarker(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Renamed into place so the test never reads half a marker.
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plat::msg;
  if (argc >= 3 && std::strcmp(argv[1], "ids") == 0) {
    std::string out;
    for (int i = 3; i < argc; ++i) out += std::to_string(RegisterWindowMessage(argv[i])) + "\n";
    return WriteMarker(argv[2], out) ? 0 : 4;
  }
  if (argc == 4 && std::strcmp(argv[1], "listen") == 0) {
    QCoreApplication app(argc, argv);
    const std::uint32_t quit = RegisterWindowMessage("Kp9Test_Quit");
    const std::string logPath = std::string(argv[3]) + ".log";
    FILE* log = std::fopen(logPath.c_str(), "ab");
    if (log == nullptr) return 4;
    MessageWindow window(argv[2], [&](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
      if (msg == quit) {
        app.exit(0);
        return true;
      }
      std::fprintf(log, "%u %llu %lld\n", msg, static_cast<unsigned long long>(w),
                   static_cast<long long>(l));
      std::fflush(log);
      return true;
    });
    if (!window.Listening()) return 5;
    if (!WriteMarker(argv[3], std::to_string(window.Handle()))) return 4;
    QTimer::singleShot(20000, &app, [&] { app.exit(3); });
    const int rc = app.exec();
    std::fclose(log);
    return rc;
  }
  return 2;
}
