// The operator at the screen of a program started with Qt's VNC platform
// (QT_QPA_PLATFORM=vnc:port=N): a minimal remote-framebuffer client on 127.0.0.1 that
// presses keys, so that a test can answer the program's own message boxes and dialogs the
// way a person at the keyboard would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace viewer_app_test {

class OperateurVnc {
 public:
  static constexpr std::uint32_t kEntree = 0xff0d;
  static constexpr std::uint32_t kEchap = 0xff1b;

  ~OperateurVnc() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Connects once the program's server listens (within timeoutMs) and opens the session.
  bool Connecte(int port, int timeoutMs) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < fin) {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return Ouvre();
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // One key pressed and released.
  bool Touche(std::uint32_t keysym) {
    return Envoie(Evenement(1, keysym)) && Envoie(Evenement(0, keysym));
  }

 private:
  static std::string Evenement(std::uint8_t appui, std::uint32_t keysym) {
    std::string e(8, '\0');
    e[0] = 4;  // key event
    e[1] = static_cast<char>(appui);
    for (int i = 0; i < 4; ++i) e[4 + i] = static_cast<char>((keysym >> (24 - 8 * i)) & 0xFF);
    return e;
  }
  bool Lit(std::size_t n, std::string& octets) {
    octets.clear();
    while (octets.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      char b[256];
      const ssize_t r = ::recv(fd_, b, std::min(sizeof b, n - octets.size()), 0);
      if (r <= 0) return false;
      octets.append(b, static_cast<std::size_t>(r));
    }
    return true;
  }
  bool Envoie(const std::string& octets) {
    return ::send(fd_, octets.data(), octets.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(octets.size());
  }
  // Protocol 3.3: version, the server's security type (1, none), shared session, then the
  // server's description of its screen, which the operator does not need.
  bool Ouvre() {
    std::string o;
    if (!Lit(12, o) || o.rfind("RFB ", 0) != 0) return false;
    if (!Envoie("RFB 003.003\n") || !Lit(4, o) || o != std::string("\0\0\0\1", 4)) return false;
    if (!Envoie(std::string(1, '\1')) || !Lit(24, o)) return false;
    const std::uint32_t nom =
        (static_cast<std::uint8_t>(o[20]) << 24) | (static_cast<std::uint8_t>(o[21]) << 16) |
        (static_cast<std::uint8_t>(o[22]) << 8) | static_cast<std::uint8_t>(o[23]);
    return Lit(nom, o);
  }
  int fd_ = -1;
};

}  // namespace viewer_app_test
