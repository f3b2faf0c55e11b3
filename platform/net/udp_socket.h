// UDP socket bound to a local port: receives datagrams with a time-out and sends datagrams to
// a dotted IPv4 address. Used for RTP and RTCP of cameras that stream over UDP, the pushed
// stream of "CGI_RTP" cameras and the "Reload" datagram.
//
// Every wait is bounded by the caller's time-out. The socket is not shared: one thread uses it
// at a time. No SO_REUSEADDR: a port taken by another socket makes Bind fail.
//
// A socket may be told to take datagrams from one sender address only (AcceptOnlyFrom): the
// others are read and dropped as they come, within the same wait, so that a host that is not
// the expected peer cannot feed data into the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::net {

class UdpSocket {
 public:
  // Results of Receive besides a datagram size.
  static constexpr std::int64_t kNothing = -1;  // no datagram within the time-out
  static constexpr std::int64_t kError = -2;    // socket error or socket not open

  UdpSocket() = default;
  // Takes ownership of an open descriptor (-1: none).
  explicit UdpSocket(int fd) : fd_(fd) {}
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds a new socket to localAddress (dotted IPv4; "0.0.0.0" or empty for every interface) and
  // port (0: a port the system picks), closing any previous one first. False when the address is
  // not dotted IPv4, the port is outside 0..65535 or the bind fails.
  bool Bind(const std::string& localAddress, int port);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Receive then returns only datagrams whose source is this dotted IPv4 address; a text that
  // is not one accepts nothing. Kept across Bind and Close.
  void AcceptOnlyFrom(const std::string& address);
  // Receive takes datagrams from every sender again (the default).
  void AcceptFromAnyone();
  // The bound port (0 when closed).
  int LocalPort() const;

  // Waits at most timeoutMs for a datagram to be there. False on time-out, error or closed.
  bool WaitReadable(int timeoutMs);
  // Receives one datagram (cut to capacity), waiting at most timeoutMs for it (0: only one
  // that is there already). Returns its size (0 for an empty datagram), kNothing or kError.
  // The sender's address and port are stored when asked for.
  std::int64_t Receive(void* buffer, std::size_t capacity, int timeoutMs,
                       std::string* fromAddress = nullptr, int* fromPort = nullptr);
  // Sends one datagram to a dotted IPv4 address and a port in 1..65535. False on any failure.
  bool SendTo(const std::string& address, int port, const void* data, std::size_t length);

  // Hands the descriptor out (the object no longer owns it) and returns it (-1 when closed),
  // for a caller that keeps it as a plain descriptor.
  int Release();
  // Receive on such a plain descriptor (kError for a negative one).
  static std::int64_t ReceiveOn(int fd, void* buffer, std::size_t capacity, int timeoutMs,
                                std::string* fromAddress = nullptr, int* fromPort = nullptr);
  // The same, taking only datagrams whose source is the dotted IPv4 address 'sender' (a text
  // that is not one accepts nothing); the others are dropped within the wait.
  static std::int64_t ReceiveFromOn(int fd, const std::string& sender, void* buffer,
                                    std::size_t capacity, int timeoutMs);
  // Closes such a plain descriptor (nothing for a negative one).
  static void CloseDescriptor(int fd);

 private:
  int fd_ = -1;
  bool filtered_ = false;
  std::string acceptedSender_;
};

}  // namespace plat::net
