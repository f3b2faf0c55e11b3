// The peers' TCP listeners, on 127.0.0.1 only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace peers {

// 127.0.0.1 and that port, as the socket calls take it.
inline sockaddr_in LoopbackAddress(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

// A listening socket on 127.0.0.1 and that port (0: one the system picks), -1 when it cannot
// be had; *bound gets the port. A port whose last connections are still in TIME_WAIT is free
// again (a peer that stops and starts again gets its port back), one that another socket
// listens on is not.
inline int ListenLoopback(int port, int backlog, int* bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = LoopbackAddress(port);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *bound = ntohs(a.sin_port);
  return fd;
}

// The same on the preferred port when it is free, else on a port the system picks.
inline int ListenLoopbackPreferred(int preferred, int backlog, int* bound) {
  if (preferred > 0 && preferred <= 65535) {
    const int fd = ListenLoopback(preferred, backlog, bound);
    if (fd >= 0) return fd;
  }
  return ListenLoopback(0, backlog, bound);
}

}  // namespace peers
