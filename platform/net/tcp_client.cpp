/*
 * Runs a TCP connection on a non-blocking socket and gets its time-outs from poll. Connect
 * resolves the host, starts the connection and waits for the outcome; SendAll and Receive try the
 * system call first and wait when the kernel reports that it would block. The object owns fd_,
 * where -1 means closed, and peerClosed_ records that a receive met the end of the stream.
 */
#include "platform/net/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/net/resolve.h"

namespace plat::net {

namespace {

using Clock = std::chrono::steady_clock;

// Rounded up, so that a short wait (1 ms) really waits instead of returning at once.
int RemainingMs(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// poll() for the events, retrying on EINTR until the deadline. >0 ready, 0 time-out, -1 error.
int PollUntil(int fd, short events, int timeoutMs, short* revents) {
  // The deadline is set before the loop, so a signal does not restart the wait. Negative time-outs
  // become 0 because poll would take them as endless.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (revents) *revents = p.revents;
    return r;
  }
}

}  // namespace

TcpClient::~TcpClient() {
  Close();
}

// The source is set to -1 so that its destructor does not close the descriptor now owned here.
TcpClient::TcpClient(TcpClient&& other) noexcept : fd_(other.fd_), peerClosed_(other.peerClosed_) {
  other.fd_ = -1;
  other.peerClosed_ = false;
}

TcpClient& TcpClient::operator=(TcpClient&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far must be closed before it is overwritten, or it would leak; the
    // self-assignment test keeps this from closing the connection being moved.
    Close();
    fd_ = other.fd_;
    peerClosed_ = other.peerClosed_;
    other.fd_ = -1;
    other.peerClosed_ = false;
  }
  return *this;
}

void TcpClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  peerClosed_ = false;
}

bool TcpClient::Connect(const std::string& host, int port, int timeoutMs) {
  // Comes before the checks, so a failed Connect leaves the object closed, whatever it held
  // before.
  Close();
  if (port <= 0 || port > 65535) return false;
  std::optional<std::string> ip = ResolveFirstIPv4(host);
  if (!ip) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, ip->c_str(), &addr.sin_addr) != 1) return false;

  // Non-blocking from the start, so that connect returns with EINPROGRESS and the wait for the
  // peer obeys timeoutMs.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (r < 0 && errno != EINPROGRESS && errno != EINTR) {
    ::close(fd);
    return false;
  }
  if (r < 0) {
    short rev = 0;
    if (PollUntil(fd, POLLOUT, timeoutMs, &rev) <= 0) {
      ::close(fd);
      return false;
    }
    // The socket also becomes ready when the attempt failed; SO_ERROR tells a refusal from
    // success.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err != 0) {
      ::close(fd);
      return false;
    }
  }
  // Turns off Nagle's algorithm, so small requests are not held back while earlier data awaits
  // acknowledgement.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  peerClosed_ = false;
  return true;
}

bool TcpClient::SendAll(std::string_view data, int timeoutMs) {
  return SendAll(data.data(), data.size(), timeoutMs);
}

// One deadline covers the whole block: with 1000 ms, a first wait of 600 ms leaves 400 ms for the
// later ones. On failure part of the data may already have been sent, and the count is not
// reported. An empty block succeeds without a send.
bool TcpClient::SendAll(const void* data, std::size_t length, int timeoutMs) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (length > 0) {
    ssize_t n = ::send(fd_, p, length, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      short rev = 0;
      if (PollUntil(fd_, POLLOUT, RemainingMs(deadline), &rev) <= 0) return false;
      if (rev & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool TcpClient::WaitReadable(int timeoutMs) {
  if (fd_ < 0) return false;
  short rev = 0;
  // poll reports errors and hang-ups without being asked, so true does not promise data; the next
  // Receive tells which it is.
  return PollUntil(fd_, POLLIN, timeoutMs, &rev) > 0;
}

std::int64_t TcpClient::Receive(void* buffer, std::size_t capacity, int timeoutMs) {
  if (fd_ < 0) return -1;
  // Must be answered before recv, whose 0 for an empty buffer would be taken for the peer's close.
  if (capacity == 0) return 0;
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return n;
    if (n == 0) {
      peerClosed_ = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // Also ends the second pass if the socket was reported ready but recv still finds nothing.
    if (timeoutMs <= 0) return 0;
    short rev = 0;
    int r = PollUntil(fd_, POLLIN, timeoutMs, &rev);
    if (r < 0) return -1;
    if (r == 0) return 0;
    timeoutMs = 0;  // something is there: take it without waiting again
  }
}

int TcpClient::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace plat::net
