// A client of the remote framebuffer protocol (RFB, as VNC servers speak it), enough to drive
// a built program started with QT_QPA_PLATFORM=vnc:size=WxH:port=P as a user would: its whole
// screen as a picture, pointer clicks and key presses. Raw encoding only, 32-bit pixels.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

namespace testing_support {

class VncClient {
 public:
  VncClient() = default;
  ~VncClient();
  VncClient(const VncClient&) = delete;
  VncClient& operator=(const VncClient&) = delete;

  // Connects to 127.0.0.1:port and completes the handshake, retrying until timeoutMs (the
  // program may still be starting); false when no server answered.
  bool Connect(int port, int timeoutMs);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The whole screen as it is now; a null image when no update came within timeoutMs.
  QImage Screen(int timeoutMs);
  // Left button pressed and released at (x, y).
  void Click(int x, int y);
  // The pointer at (x, y) with these buttons held (mask: 1 left, 2 middle, 4 right).
  bool Pointer(int x, int y, int buttons);
  // One key pressed (down) or released.
  bool KeyEvent(bool down, std::uint32_t keysym);
  // One key pressed and released, by its X keysym (printable ASCII is its own keysym).
  void Key(std::uint32_t keysym);
  void Type(const std::string& ascii);

  static constexpr std::uint32_t kReturn = 0xFF0D;
  static constexpr std::uint32_t kRight = 0xFF53;
  static constexpr std::uint32_t kDown = 0xFF54;

 private:
  bool Handshake(int timeoutMs);
  bool Read(void* buffer, std::size_t size, int timeoutMs);
  bool Write(const std::string& bytes);
  // Reads one server message; true when it was a framebuffer update (applied to screen_).
  bool ReadMessage(int timeoutMs, bool& update);

  int fd_ = -1;
  int width_ = 0;
  int height_ = 0;
  QImage screen_;
};

// A free TCP port on 127.0.0.1 at the time of the call, for a server started next.
int FreeLoopbackPort();

}  // namespace testing_support
