// The installer at the screen of the settings program started with Qt's VNC platform
// (QT_QPA_PLATFORM=vnc:size=WxH:port=N): the shared remote-framebuffer client, with the
// screen-watching steps these tests take (click until something changes, wait for a look,
// find a control by the colour of the picture it shows).
#pragma once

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

#include "tests/support/vnc_client.h"

namespace pages_test {

class EcranVnc {
 public:
  static constexpr std::uint32_t kEntree = 0xff0d;
  static constexpr std::uint32_t kEchap = 0xff1b;
  static constexpr std::uint32_t kHaut = 0xff52;
  static constexpr std::uint32_t kBas = 0xff54;
  static constexpr std::uint32_t kDroite = 0xff53;
  static constexpr std::uint32_t kDebut = 0xff50;
  static constexpr std::uint32_t kAlt = 0xffe9;

  bool Connecte(int port, int timeoutMs) { return client_.Connect(port, timeoutMs); }

  // --- Keys ---
  bool Touche(std::uint32_t keysym) { return Cle(true, keysym) && Cle(false, keysym); }
  bool Cle(bool appui, std::uint32_t keysym) { return client_.KeyEvent(appui, keysym); }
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
  bool Souris(int x, int y, int boutons) { return client_.Pointer(x, y, boutons); }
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
    QImage image = client_.Screen(20000);
    if (!image.isNull()) ecran_ = image;
    return image;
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
  testing_support::VncClient client_;
  QImage ecran_;
};

}  // namespace pages_test
