// A TCP listener on 127.0.0.1 (a port the system picks) that accepts one connection, keeps
// everything it is sent, can send on it, and tells when the peer closed it: the far side of
// a thread's connection in a test (a camera's web server, a recorder's port).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// A TCP socket listening on 127.0.0.1 on a port the system picks: the socket, its port in
// *port.
inline int ListenLoopback(int backlog, int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, backlog);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  *port = ntohs(a.sin_port);
  return fd;
}

class LocalListener {
 public:
  LocalListener() {
    int port = 0;
    fd_ = ListenLoopback(1, &port);
    port_ = port;
    reader_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      client_ = c;
      char buffer[4096];
      for (;;) {
        const ssize_t k = ::recv(c, buffer, sizeof buffer, 0);
        if (k <= 0) break;
        std::lock_guard<std::mutex> g(mutex_);
        received_.append(buffer, static_cast<std::size_t>(k));
      }
      closed_ = true;
    });
  }
  ~LocalListener() {
    ::shutdown(fd_, SHUT_RDWR);
    const int c = client_;
    if (c >= 0) ::shutdown(c, SHUT_RDWR);
    reader_.join();
    if (c >= 0) ::close(c);
    ::close(fd_);
  }
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  int Port() const { return port_; }
  bool Connected() const { return client_ >= 0; }
  std::string Received() {
    std::lock_guard<std::mutex> g(mutex_);
    return received_;
  }
  // The peer closed the connection (or it failed).
  bool Closed() const { return closed_; }
  // Sends on the accepted connection; false when it is not there or the send fell short.
  bool Send(const std::string& bytes) {
    const int c = client_;
    return c >= 0 && ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> client_{-1};
  std::atomic<bool> closed_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
};

}  // namespace testing_support
