/*
 * Speaks the client side of RFB over one loopback socket and keeps a local copy of the server's
 * screen. Connect opens the socket and runs Handshake, which settles the pixel format and sizes
 * screen_. Screen then asks for a full update and lets ReadMessage consume messages until one has
 * been painted into screen_. The input calls only write, so their effect is seen through a later
 * Screen. Read and Write move a whole buffer or fail.
 */
#include "tests/support/vnc_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

std::string U8(unsigned v) {
  return std::string(1, static_cast<char>(v & 0xFF));
}
// High byte first, the order RFB uses for its integers: U16(800) gives the bytes 03 20.
std::string U16(unsigned v) {
  return U8(v >> 8) + U8(v);
}
std::string U32(std::uint32_t v) {
  return U16(v >> 16) + U16(v & 0xFFFF);
}
unsigned Get16(const unsigned char* p) {
  return (p[0] << 8) | p[1];
}
std::uint32_t Get32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(Get16(p)) << 16) | Get16(p + 2);
}

int Connected(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  // Without this, small writes such as the 8-byte key event could be held back while earlier data
  // is unacknowledged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

// Port 0 in the bind makes the kernel choose a free port, which getsockname reads back; 0 is
// returned when a step fails.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

VncClient::~VncClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool VncClient::Connect(int port, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    fd_ = Connected(port);
    if (fd_ >= 0) {
      // A server that accepts but does not complete the handshake is dropped and tried again on a
      // new socket. fd_ returns to -1 so that the destructor does not close the descriptor a
      // second time.
      if (Handshake(5000)) return true;
      ::close(fd_);
      fd_ = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The deadline covers the whole buffer, so bytes that trickle in do not extend it.
bool VncClient::Read(void* buffer, std::size_t size, int timeoutMs) {
  auto* out = static_cast<unsigned char*>(buffer);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < size) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top of the loop, where the time left
    // decides.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::recv(fd_, out + done, size - done, 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool VncClient::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // would end the test program.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The order is fixed by the protocol, as each side waits for the other: version, security, client
// init, server init, then the format and encodings. timeoutMs applies to each read, not to the sum
// of them.
bool VncClient::Handshake(int timeoutMs) {
  char version[13] = {};
  if (!Read(version, 12, timeoutMs) || std::strncmp(version, "RFB ", 4) != 0) return false;
  // In "RFB 003.008\n" the minor number starts at offset 8; the 13th byte stays zero and ends the
  // string.
  const int minor = std::atoi(version + 8);
  const int chosen = minor >= 8 ? 8 : minor >= 7 ? 7 : 3;
  if (!Write("RFB 003.00" + std::to_string(chosen) + "\n")) return false;
  // In 3.3 the server dictates one 32-bit security type; from 3.7 on it offers a list and the
  // client picks.
  if (chosen == 3) {
    unsigned char type[4];
    if (!Read(type, 4, timeoutMs) || Get32(type) != 1) return false;  // 1: no authentication
  } else {
    unsigned char count = 0;
    if (!Read(&count, 1, timeoutMs) || count == 0) return false;
    std::vector<unsigned char> types(count);
    if (!Read(types.data(), count, timeoutMs)) return false;
    bool none = false;
    for (unsigned char t : types) none = none || t == 1;
    if (!none || !Write(U8(1))) return false;
    // With no authentication, only 3.8 sends a result word; waiting for one in 3.7 would stall.
    if (chosen == 8) {
      unsigned char result[4];
      if (!Read(result, 4, timeoutMs) || Get32(result) != 0) return false;
    }
  }
  if (!Write(U8(1))) return false;  // shared session
  // Size at offsets 0 and 2, the server's own pixel format at 4 (skipped, as it is replaced
  // below), length of the name at 20.
  unsigned char init[24];
  if (!Read(init, sizeof init, timeoutMs)) return false;
  width_ = static_cast<int>(Get16(init));
  height_ = static_cast<int>(Get16(init + 2));
  std::string name(Get32(init + 20), '\0');
  if (!name.empty() && !Read(name.data(), name.size(), timeoutMs)) return false;
  // 32-bit little-endian true colour, red in bits 16..23: the memory layout of RGB32.
  const std::string format = U8(32) + U8(24) + U8(0) + U8(1) + U16(255) + U16(255) + U16(255) +
                             U8(16) + U8(8) + U8(0) + std::string(3, '\0');
  const std::string setFormat = U8(0) + std::string(3, '\0') + format;
  const std::string setEncodings = U8(2) + U8(0) + U16(1) + U32(0);  // raw only
  screen_ = QImage(width_, height_, QImage::Format_RGB32);
  screen_.fill(Qt::black);
  return width_ > 0 && height_ > 0 && Write(setFormat) && Write(setEncodings);
}

// The result says that one message was read whole, of whatever kind; update says whether it
// changed the screen. After false the position in the stream is unknown.
bool VncClient::ReadMessage(int timeoutMs, bool& update) {
  update = false;
  unsigned char type = 0;
  if (!Read(&type, 1, timeoutMs)) return false;
  switch (type) {
    case 0: {  // framebuffer update
      unsigned char head[3];
      if (!Read(head, 3, timeoutMs)) return false;
      const unsigned rects = Get16(head + 1);
      for (unsigned r = 0; r < rects; ++r) {
        unsigned char rect[12];
        if (!Read(rect, 12, timeoutMs)) return false;
        const int x = static_cast<int>(Get16(rect)), y = static_cast<int>(Get16(rect + 2));
        const int w = static_cast<int>(Get16(rect + 4)), h = static_cast<int>(Get16(rect + 6));
        // The length of the data depends on the encoding, so an unknown one cannot be skipped.
        if (Get32(rect + 8) != 0) return false;  // only raw was offered
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        if (!Read(pixels.data(), pixels.size() * 4, timeoutMs)) return false;
        for (int row = 0; row < h; ++row) {
          // Painting is clipped to the right and bottom edges, but only after all the pixels were
          // read, which keeps the stream in step.
          if (y + row >= height_) break;
          auto* line = reinterpret_cast<std::uint32_t*>(screen_.scanLine(y + row));
          for (int col = 0; col < w && x + col < width_; ++col) {
            line[x + col] = 0xFF000000u | pixels[static_cast<std::size_t>(row) * w + col];
          }
        }
      }
      update = true;
      return true;
    }
    case 1: {  // colour map entries
      unsigned char head[5];
      if (!Read(head, 5, timeoutMs)) return false;
      // Read and dropped: 6 bytes an entry, so 16 entries take 96 bytes.
      std::vector<unsigned char> entries(Get16(head + 3) * 6u);
      return entries.empty() || Read(entries.data(), entries.size(), timeoutMs);
    }
    case 2:  // bell
      return true;
    case 3: {  // cut text
      unsigned char head[7];
      if (!Read(head, 7, timeoutMs)) return false;
      std::string text(Get32(head + 3), '\0');
      return text.empty() || Read(text.data(), text.size(), timeoutMs);
    }
    default:
      return false;
  }
}

QImage VncClient::Screen(int timeoutMs) {
  if (fd_ < 0) return {};
  // The second byte, incremental, is 0: the server must send everything even if nothing changed,
  // where an incremental request could wait on a still screen.
  const std::string request = U8(3) + U8(0) + U16(0) + U16(0) + U16(width_) + U16(height_);
  if (!Write(request)) return {};
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    bool update = false;
    if (!ReadMessage(left, update)) return {};
    if (update) return screen_.copy();
  }
  return {};
}

bool VncClient::Pointer(int x, int y, int buttons) {
  return Write(U8(5) + U8(static_cast<unsigned>(buttons)) + U16(x) + U16(y));
}

bool VncClient::KeyEvent(bool down, std::uint32_t keysym) {
  return Write(U8(4) + U8(down ? 1 : 0) + U16(0) + U32(keysym));
}

void VncClient::Click(int x, int y) {
  Pointer(x, y, 1);
  Pointer(x, y, 0);
}

void VncClient::Key(std::uint32_t keysym) {
  KeyEvent(true, keysym);
  KeyEvent(false, keysym);
}

void VncClient::Type(const std::string& ascii) {
  // The cast stops sign extension: the byte E9 stays keysym 0xE9 instead of 0xFFFFFFE9.
  for (char c : ascii) Key(static_cast<unsigned char>(c));
}

}  // namespace testing_support
