/*
 * Owns one bound UDP socket and takes datagrams from it one at a time. The receiving itself is in
 * the static ReceiveOn, which Receive calls with its own descriptor, so a descriptor given away by
 * Release is read in the same way. An fd_ of -1 means closed, and moving or releasing sets it so
 * that one owner remains to close the descriptor.
 */
#include "platform/net/udp_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace plat::net {

namespace {

using Clock = std::chrono::steady_clock;

// Cut to whole milliseconds: with 0.7 ms left it gives 0, and the receive counts as timed out.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

UdpReceiver::~UdpReceiver() {
  Close();
}

UdpReceiver::UdpReceiver(UdpReceiver&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

UdpReceiver& UdpReceiver::operator=(UdpReceiver&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool UdpReceiver::Open(const std::string& address, int port) {
  // Done before the arguments are checked, so a failed Open also ends the previous binding.
  Close();
  if (port < 0 || port > 65535) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (address.empty()) {
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void UdpReceiver::Close() {
  CloseDescriptor(fd_);
  fd_ = -1;
}

// No close takes place here: the caller must now close the descriptor, for instance with
// CloseDescriptor.
int UdpReceiver::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int UdpReceiver::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) return 0;
  // Gives the port really bound, which is how a caller learns the one picked after Open with port
  // 0.
  return ntohs(a.sin_port);
}

std::int64_t UdpReceiver::Receive(void* buffer, std::size_t capacity, int timeoutMs) {
  return ReceiveOn(fd_, buffer, capacity, timeoutMs);
}

// Reads first and polls when the queue is empty, so a waiting datagram is returned even with a
// time-out of 0. MSG_DONTWAIT keeps this true for a descriptor in blocking mode.
std::int64_t UdpReceiver::ReceiveOn(int fd, void* buffer, std::size_t capacity, int timeoutMs) {
  if (fd < 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  char vide = 0;
  for (;;) {
    // A zero capacity still takes the datagram off the queue (into a byte that is dropped).
    ssize_t n =
        ::recv(fd, capacity > 0 ? buffer : &vide, capacity > 0 ? capacity : 1, MSG_DONTWAIT);
    // An empty datagram gives 0 as well, so the result does not tell it from a time-out.
    if (n >= 0) return capacity > 0 ? n : 0;
    if (errno == EINTR) continue;
    // An ICMP error left by an earlier send on the socket is not a failure of this receive.
    if (errno == ECONNREFUSED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int left = RemainingMs(deadline);
    if (left <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    // After a signal or a ready report the loop tries recv again, against the same deadline.
    if (r < 0 && errno != EINTR) return -1;
    if (r == 0) return 0;
  }
}

void UdpReceiver::CloseDescriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace plat::net
