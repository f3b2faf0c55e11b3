// The installer at the screen of the settings program started with Qt's VNC platform
// (QT_QPA_PLATFORM=vnc:size=WxH:port=N): a small remote-framebuffer client on 127.0.0.1 that
// reads the screen, moves and presses the mouse and presses keys, so that a test can work in
// the built program the way a person at the screen would.
//
// Protocol 3.3 with no security, 32-bit true-colour pixels and raw rectangles only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace pages_test {

class EcranVnc {
 public:
  static constexpr std::uint32_t kEntree = 0xff0d;
  static constexpr std::uint32_t kEchap = 0xff1b;
  static constexpr std::uint32_t kHaut = 0xff52;
  static constexpr std::uint32_t kBas = 0xff54;
  static constexpr std::uint32_t kDroite = 0xff53;
  static constexpr std::uint32_t kAlt = 0xffe9;

  ~EcranVnc() {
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

  // --- Keys ---
  bool Touche(std::uint32_t keysym) { return Cle(true, keysym) && Cle(false, keysym); }
  bool Cle(bool appui, std::uint32_t keysym) {
    std::string e(8, '\0');
    e[0] = 4;
    e[1] = appui ? 1 : 0;
    Mot32(e, 4, keysym);
    return Envoie(e);
  }
  bool Texte(const std::string& texte) {
    for (char c : texte) {
      if (!Touche(static_cast<unsigned char>(c))) return false;
    }
    return true;
  }
  // A key with Alt held (a menu's mnemonic).
  bool AltTouche(std::uint32_t keysym) {
    return Cle(true, kAlt) && Touche(keysym) && Cle(false, kAlt);
  }

  // --- Mouse (button mask: 1 left, 4 right) ---
  bool Souris(int x, int y, int boutons) {
    std::string e(6, '\0');
    e[0] = 5;
    e[1] = static_cast<char>(boutons);
    Mot16(e, 2, x);
    Mot16(e, 4, y);
    return Envoie(e);
  }
  bool Clic(int x, int y, int bouton = 1) {
    return Souris(x, y, 0) && Souris(x, y, bouton) && Souris(x, y, 0);
  }
  // Presses the left button at a, moves in steps to b and lets go there.
  bool Glisse(QPoint a, QPoint b) {
    if (!Souris(a.x(), a.y(), 0) || !Souris(a.x(), a.y(), 1)) return false;
    for (int k = 1; k <= 10; ++k) {
      const QPoint p = a + (b - a) * k / 10;
      if (!Souris(p.x(), p.y(), 1)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Souris(b.x(), b.y(), 0);
  }

  // --- Screen ---
  // The whole screen as it is now (a null image when the server does not answer).
  QImage Capture() {
    std::string d(10, '\0');
    d[0] = 3;
    d[1] = 0;  // the whole screen, not only what changed
    Mot16(d, 6, largeur_);
    Mot16(d, 8, hauteur_);
    if (!Envoie(d)) return {};
    while (true) {
      std::string o;
      if (!Lit(1, o)) return {};
      const int type = static_cast<unsigned char>(o[0]);
      if (type == 0) break;  // the update
      if (type == 2) continue;  // bell
      if (type == 1) {  // colour map entries: not used in true colour
        if (!Lit(5, o)) return {};
        if (!Lit(6 * Lu16(o, 3), o)) return {};
        continue;
      }
      if (type == 3) {  // cut text
        if (!Lit(7, o)) return {};
        if (!Lit(Lu32(o, 3), o)) return {};
        continue;
      }
      return {};
    }
    std::string o;
    if (!Lit(3, o)) return {};
    const int n = Lu16(o, 1);
    for (int r = 0; r < n; ++r) {
      if (!Lit(12, o)) return {};
      const int x = Lu16(o, 0), y = Lu16(o, 2), w = Lu16(o, 4), h = Lu16(o, 6);
      if (Lu32(o, 8) != 0) return {};  // only raw rectangles were asked for
      std::string pixels;
      if (!Lit(static_cast<std::size_t>(w) * h * 4, pixels)) return {};
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) +
                          (static_cast<std::size_t>(j) * w + i) * 4;
          // Little-endian 32-bit pixels, red at bit 16, green at 8, blue at 0.
          ecran_.setPixel(x + i, y + j, qRgb(p[2], p[1], p[0]));
        }
      }
    }
    return ecran_;
  }

  // Clicks until the rectangle of the screen changes (a click that came while the program
  // was still busy with what came before is clicked again), within timeoutMs.
  bool CliqueJusquA(QPoint p, int bouton, QRect zone, int timeoutMs) {
    const QImage avant = Capture();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < fin) {
      Clic(p.x(), p.y(), bouton);
      if (AttendChangement(avant, zone, 3000)) return true;
    }
    return false;
  }

  // Each key pressed once the screen has shown what the one before did (a menu opened, a
  // line chosen), within timeoutMs each; a key that changes nothing only costs its wait.
  void Touches(std::initializer_list<std::uint32_t> touches, int timeoutMs) {
    for (std::uint32_t t : touches) {
      const QImage avant = Capture();
      Touche(t);
      AttendEcran([&](const QImage& i) { return i != avant; }, timeoutMs);
    }
  }

  // The bounding rectangle of the pixels of exactly that colour (empty when none).
  static QRect Zone(const QImage& image, QRgb couleur) {
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
      const auto* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if ((ligne[x] & 0xFFFFFF) != (couleur & 0xFFFFFF)) continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
  }

  // Captures until the condition holds on the screen, within timeoutMs.
  bool AttendEcran(const std::function<bool(const QImage&)>& condition, int timeoutMs) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      const QImage image = Capture();
      if (!image.isNull() && condition(image)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < fin);
    return false;
  }
  // Until the rectangle of the screen differs from what it was in avant.
  bool AttendChangement(const QImage& avant, QRect zone, int timeoutMs) {
    return AttendEcran([&](const QImage& i) { return i.copy(zone) != avant.copy(zone); },
                       timeoutMs);
  }

  const QImage& DerniereCapture() const { return ecran_; }

 private:
  static void Mot16(std::string& s, std::size_t off, int v) {
    s[off] = static_cast<char>((v >> 8) & 0xFF);
    s[off + 1] = static_cast<char>(v & 0xFF);
  }
  static void Mot32(std::string& s, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[off + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  }
  static int Lu16(const std::string& s, std::size_t off) {
    return (static_cast<unsigned char>(s[off]) << 8) | static_cast<unsigned char>(s[off + 1]);
  }
  static std::uint32_t Lu32(const std::string& s, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[off + i]);
    return v;
  }
  bool Lit(std::size_t n, std::string& octets) {
    octets.clear();
    while (octets.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) return false;
      char b[65536];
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
  // Version, no security, shared session, the server's description of its screen; then our
  // pixel format and raw rectangles only.
  bool Ouvre() {
    std::string o;
    if (!Lit(12, o) || o.rfind("RFB ", 0) != 0) return false;
    if (!Envoie("RFB 003.003\n") || !Lit(4, o) || o != std::string("\0\0\0\1", 4)) return false;
    if (!Envoie(std::string(1, '\1')) || !Lit(24, o)) return false;
    largeur_ = Lu16(o, 0);
    hauteur_ = Lu16(o, 2);
    if (!Lit(Lu32(o, 20), o)) return false;
    ecran_ = QImage(largeur_, hauteur_, QImage::Format_RGB32);
    ecran_.fill(Qt::black);
    std::string format(20, '\0');
    format[0] = 0;  // SetPixelFormat
    format[4] = 32;  // bits per pixel
    format[5] = 24;  // depth
    format[6] = 0;   // little-endian
    format[7] = 1;   // true colour
    Mot16(format, 8, 255);
    Mot16(format, 10, 255);
    Mot16(format, 12, 255);
    format[14] = 16;
    format[15] = 8;
    format[16] = 0;
    std::string encodages(8, '\0');
    encodages[0] = 2;  // SetEncodings
    Mot16(encodages, 2, 1);
    Mot32(encodages, 4, 0);  // raw
    return Envoie(format) && Envoie(encodages);
  }

  int fd_ = -1;
  int largeur_ = 0;
  int hauteur_ = 0;
  QImage ecran_;
};

}  // namespace pages_test
