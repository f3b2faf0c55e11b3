// Receiving UDP socket: bound to one local address and port, it takes one datagram at a time
// with an explicit time-out. Nothing blocks for ever: a receive that finds nothing within its
// time-out returns 0 bytes; only a socket error is a failure.
//
// The handle can be handed out (Release) to a caller that keeps it as a plain descriptor, and
// the static helpers work on such a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::net {

class UdpReceiver {
 public:
  UdpReceiver() = default;
  // Takes ownership of an open descriptor (-1: none).
  explicit UdpReceiver(int fd) : fd_(fd) {}
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;
  UdpReceiver(UdpReceiver&& other) noexcept;
  UdpReceiver& operator=(UdpReceiver&& other) noexcept;

  // Binds a new socket to address (dotted IPv4; empty or "0.0.0.0": every local address) and
  // port (0: one the system picks), closing any previous one. False when the address is not a
  // dotted IPv4 text, the port is outside 0..65535 or the bind fails (port in use).
  bool Open(const std::string& address, int port);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close();
  // Hands the descriptor out (the object no longer owns it) and returns it (-1 when closed).
  int Release();
  // Local port of the bound socket (0 when closed).
  int LocalPort() const;

  // Receives one datagram, waiting at most timeoutMs for it (0: only one that is there
  // already). A datagram longer than capacity is cut to it. Returns its length (0 when none
  // came in time), or -1 on a socket error or when the socket is not open.
  std::int64_t Receive(void* buffer, std::size_t capacity, int timeoutMs);

  // The same on a plain descriptor (-1 for a negative one).
  static std::int64_t ReceiveOn(int fd, void* buffer, std::size_t capacity, int timeoutMs);
  // Closes a plain descriptor (nothing for a negative one).
  static void CloseDescriptor(int fd);

 private:
  int fd_ = -1;
};

}  // namespace plat::net
