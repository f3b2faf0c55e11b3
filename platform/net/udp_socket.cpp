/*
 * Sends and receives single UDP datagrams on one bound socket, with an optional filter on the
 * sender's address. Receive, ReceiveOn and ReceiveFromOn all end in Recoit and differ in the
 * descriptor and the filter they pass. The filter set by AcceptOnlyFrom belongs to the object, not
 * to the descriptor, so the static methods do not see it. A time-out gives kNothing and a socket
 * error kError.
 */
#include "platform/net/udp_socket.h"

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

// Fills an IPv4 socket address; empty text stands for INADDR_ANY. The callers check the port
// first, because the cast keeps 16 bits and would turn 65537 into 1.
bool Adresse(const std::string& texte, int port, sockaddr_in& adresse) {
  adresse = sockaddr_in{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(static_cast<std::uint16_t>(port));
  if (texte.empty()) {
    adresse.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  return ::inet_pton(AF_INET, texte.c_str(), &adresse.sin_addr) == 1;
}

// poll() for input until the deadline, retrying on EINTR. >0 ready, 0 time-out, -1 error.
int AttendEntree(int fd, int timeoutMs) {
  // A fixed end keeps repeated signals from stretching the wait; a negative time-out counts as 0,
  // not as poll's endless wait.
  const auto fin = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, reste > 0 ? static_cast<int>(reste) : 0);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

// One datagram on fd within the wait; with 'accepted' set, datagrams from any other source
// address are dropped and the wait goes on until its end.
std::int64_t Recoit(int fd, void* buffer, std::size_t capacity, int timeoutMs,
                    std::string* fromAddress, int* fromPort, const in_addr* accepted) {
  if (fd < 0) return UdpSocket::kError;
  // Set once for the whole call, so a dropped datagram does not start the time-out again: if one
  // arrives after 300 of 500 ms, about 200 ms remain.
  const auto fin = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    sockaddr_in source{};
    socklen_t len = sizeof source;
    const ssize_t n =
        ::recvfrom(fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&source), &len);
    if (n >= 0) {
      // The datagram has already left the queue and been written to buffer. After kNothing the
      // buffer may therefore hold bytes of a rejected sender and must not be used.
      if (accepted != nullptr &&
          (source.sin_family != AF_INET || source.sin_addr.s_addr != accepted->s_addr)) {
        continue;  // not the expected sender: dropped, the wait goes on
      }
      // The sender's address and port are written just for a datagram that is returned; after a
      // time-out or an error the caller's variables keep their old values.
      if (fromAddress) {
        char texte[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &source.sin_addr, texte, sizeof texte);
        *fromAddress = texte;
      }
      if (fromPort) *fromPort = ntohs(source.sin_port);
      // An empty datagram returns 0 here, and one longer than capacity returns capacity, its rest
      // being lost.
      return n;
    }
    if (errno == EINTR) continue;
    // A refused earlier send (ICMP port unreachable) is reported here on Linux: not a failure
    // of this socket.
    if (errno == ECONNREFUSED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return UdpSocket::kError;
    // Reached when the queue is empty, so a datagram already there is taken even with a time-out
    // of 0.
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Clock::now()).count();
    if (reste <= 0) return UdpSocket::kNothing;
    const int r = AttendEntree(fd, static_cast<int>(reste));
    if (r < 0) return UdpSocket::kError;
    if (r == 0) return UdpSocket::kNothing;
  }
}

// The accepted sender, or an address no datagram comes from when the text is not dotted IPv4
// (0.0.0.0 is never a source).
in_addr Expediteur(const std::string& texte) {
  in_addr a{};
  if (::inet_pton(AF_INET, texte.c_str(), &a) != 1) a.s_addr = htonl(INADDR_ANY);
  return a;
}

}  // namespace

UdpSocket::~UdpSocket() {
  Close();
}

// Leaves the sender filter as it is, so a later Bind on the same object still applies it.
void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool UdpSocket::Bind(const std::string& localAddress, int port) {
  // The old socket goes first, which also allows binding again to the port it held; if a later
  // step fails, the object stays closed.
  Close();
  if (port < 0 || port > 65535) return false;
  sockaddr_in adresse;
  if (!Adresse(localAddress, port, adresse)) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

int UdpSocket::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) return 0;
  // After a Bind to port 0 this is the port the system picked, converted from network byte order.
  return ntohs(a.sin_port);
}

// Does not look at the filter: true may stand for a datagram that Receive then drops, so Receive
// can still time out afterwards.
bool UdpSocket::WaitReadable(int timeoutMs) {
  if (fd_ < 0) return false;
  return AttendEntree(fd_, timeoutMs) > 0;
}

// Ownership passes to the caller, and the destructor no longer closes the descriptor. The filter
// stays behind: a caller who still needs one must use ReceiveFromOn.
int UdpSocket::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UdpSocket::CloseDescriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

std::int64_t UdpSocket::Receive(void* buffer, std::size_t capacity, int timeoutMs,
                                std::string* fromAddress, int* fromPort) {
  if (!filtered_) return Recoit(fd_, buffer, capacity, timeoutMs, fromAddress, fromPort, nullptr);
  // The stored text is parsed anew on each filtered call, so a changed filter takes effect with
  // the next Receive.
  const in_addr accepte = Expediteur(acceptedSender_);
  return Recoit(fd_, buffer, capacity, timeoutMs, fromAddress, fromPort, &accepte);
}

std::int64_t UdpSocket::ReceiveOn(int fd, void* buffer, std::size_t capacity, int timeoutMs,
                                  std::string* fromAddress, int* fromPort) {
  return Recoit(fd, buffer, capacity, timeoutMs, fromAddress, fromPort, nullptr);
}

std::int64_t UdpSocket::ReceiveFromOn(int fd, const std::string& sender, void* buffer,
                                      std::size_t capacity, int timeoutMs) {
  const in_addr accepte = Expediteur(sender);
  return Recoit(fd, buffer, capacity, timeoutMs, nullptr, nullptr, &accepte);
}

void UdpSocket::AcceptOnlyFrom(const std::string& address) {
  filtered_ = true;
  acceptedSender_ = address;
}

void UdpSocket::AcceptFromAnyone() {
  filtered_ = false;
  acceptedSender_.clear();
}

// Port 0 is refused here though Bind takes it, since it cannot be a destination. The address must
// be dotted text: no name is resolved.
bool UdpSocket::SendTo(const std::string& address, int port, const void* data, std::size_t length) {
  if (fd_ < 0 || port <= 0 || port > 65535) return false;
  sockaddr_in destination;
  if (!Adresse(address, port, destination)) return false;
  for (;;) {
    const ssize_t n = ::sendto(fd_, data, length, MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    if (n >= 0) return static_cast<std::size_t>(n) == length;
    if (errno == EINTR) continue;
    // A full send buffer ends here too: on the non-blocking socket made by Bind there is no wait
    // for room, and the datagram is not sent.
    return false;
  }
}

}  // namespace plat::net
