// Blocking TCP client with explicit time-outs: the one connection type of every request the
// programs send to the recording service and the cameras.
//
// Every wait is bounded by a time-out given by the caller; nothing blocks for ever. A receive
// that finds nothing within its time-out returns 0 bytes, and so does a receive on a
// connection the peer has closed (PeerClosed() tells the two apart); only a socket error is a
// failure. Sending writes the whole block or fails. SIGPIPE is never raised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::net {

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;
  TcpClient(TcpClient&& other) noexcept;
  TcpClient& operator=(TcpClient&& other) noexcept;

  // Opens a connection to host (dotted IPv4 text or a name, resolved to its first IPv4
  // address) and port, waiting at most timeoutMs for it to be accepted. Closes any previous
  // connection first. False when the host does not resolve, the port is outside 1..65535,
  // the peer refuses or the time-out passes.
  bool Connect(const std::string& host, int port, int timeoutMs);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Writes all of data, waiting at most timeoutMs for room each time the socket is full
  // (0: no wait beyond what the kernel buffer takes at once). False on error, time-out or
  // a closed connection; the connection then stays open for the caller to close.
  bool SendAll(std::string_view data, int timeoutMs);
  bool SendAll(const void* data, std::size_t length, int timeoutMs);

  // Waits at most timeoutMs until a receive would not block (data, the peer's close or an
  // error). False when nothing happened in time or the connection is not open.
  bool WaitReadable(int timeoutMs);

  // Receives at most capacity bytes, waiting at most timeoutMs for the first ones (0: only
  // what is there already). Returns the count (0 when nothing came in time or the peer has
  // closed), or -1 on a socket error or when the connection is not open.
  std::int64_t Receive(void* buffer, std::size_t capacity, int timeoutMs);

  // The peer closed its side: a receive saw the end of the stream.
  bool PeerClosed() const { return peerClosed_; }

  // Local and peer port of the open connection (0 when unknown).
  int LocalPort() const;

 private:
  int fd_ = -1;
  bool peerClosed_ = false;
};

}  // namespace plat::net
