/*
 * Plays a rights server on the loopback address: it reads one login text per connection, records
 * it and answers as the test has set. The constructor opens the port and starts a thread that
 * accepts connections and gives each its own worker running Serve. The setters, the workers and
 * Requests() share their data under mutex_. Serve copies its settings once the login has been
 * read, so a setter called before then still affects that connection.
 */
#include "rights_server.h"

#include "tests/peers/socket_read.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace peers {

namespace {

// Marks the end of a login text, which has neither a length nor a line end.
constexpr const char* kSoft = "soft=orvaleKP9";
constexpr int kReadWaitMs = 3000;  // longest wait for the login text or the viewer's close

// Goes on after partial sends until all is out. MSG_NOSIGNAL turns a viewer that has left into an
// error instead of a signal that would end the test process.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads what arrives within waitMs; false when the viewer closed or nothing came.
bool ReadSome(int fd, std::string& into, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  char b[512];
  const ssize_t n = ::recv(fd, b, sizeof b, 0);
  if (n <= 0) return false;
  into.append(b, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

// The zeroed sin_port asks the system for a free port, and getsockname tells which. If binding or
// listening fails, port_ stays 0.
RightsServerPeer::RightsServerPeer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::listen(listenFd_, 16) == 0) {
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined first, so no worker can be added after the swap. Workers are joined
// outside the lock because Serve takes it too. One waiting in ReadSome can hold this up for as
// long as kReadWaitMs.
RightsServerPeer::~RightsServerPeer() {
  stop_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> l(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
}

// A pair given again gets the new reply; an empty reply closes the connection without an answer.
void RightsServerPeer::SetUser(const std::string& login, const std::string& password,
                               const std::string& reply) {
  std::lock_guard<std::mutex> l(mutex_);
  users_[{login, password}] = reply;
}

void RightsServerPeer::SetDefaultReply(const std::string& reply) {
  std::lock_guard<std::mutex> l(mutex_);
  defaultReply_ = reply;
}

void RightsServerPeer::SetSilent(bool silent) {
  std::lock_guard<std::mutex> l(mutex_);
  silent_ = silent;
}

// While chunks are set they replace the replies by user; an empty list brings those back.
void RightsServerPeer::SetChunks(const std::vector<std::string>& chunks, int pauseMs) {
  std::lock_guard<std::mutex> l(mutex_);
  chunks_ = chunks;
  chunkPauseMs_ = pauseMs;
}

std::vector<std::string> RightsServerPeer::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

void RightsServerPeer::AcceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The short wait lets the loop look at stop_ about every 50 ms.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> l(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void RightsServerPeer::Serve(int fd) {
  std::string request;
  // Searches all the text received so far, so an end mark split between two reads is found. If the
  // viewer closes or goes quiet, the incomplete text is still recorded below.
  while (request.find(kSoft) == std::string::npos && !stop_) {
    if (!ReadSome(fd, request, kReadWaitMs)) break;
  }
  std::string reply;
  bool silent = false;
  std::vector<std::string> chunks;
  int pause = 0;
  {
    std::lock_guard<std::mutex> l(mutex_);
    requests_.push_back(request);
    const std::size_t login = request.find("login=");
    // For "login=annpass=xy" and the end mark, login is 0, pass is 9 and soft is 16: the name is
    // the 3 characters from 6, the password the 2 from 14.
    const std::size_t pass = request.find("pass=", login == std::string::npos ? 0 : login);
    const std::size_t soft = request.find(kSoft);
    // Stands when the text is malformed or the pair unknown.
    reply = defaultReply_;
    if (login != std::string::npos && pass != std::string::npos && soft != std::string::npos &&
        login < pass && pass < soft) {
      const auto it = users_.find(
          {request.substr(login + 6, pass - login - 6), request.substr(pass + 5, soft - pass - 5)});
      if (it != users_.end()) reply = it->second;
    }
    silent = silent_;
    chunks = chunks_;
    pause = chunkPauseMs_;
  }
  // Silence goes before chunks, and chunks before the reply.
  if (silent) {
    // Hold the connection until the viewer gives up.
    std::string rest;
    // ReadSome also fails after kReadWaitMs without data, so the hold ends even if the viewer
    // stays connected.
    while (!stop_ && ReadSome(fd, rest, kReadWaitMs)) {
    }
  } else if (!chunks.empty()) {
    for (const std::string& c : chunks) {
      if (!SendAll(fd, c)) break;
      // Each chunk a read of its own, however late the viewer reads it.
      WaitUntilPeerHasRead(fd, std::chrono::milliseconds(kReadWaitMs), stop_);
      // The pause follows the last chunk too, which delays the close.
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
  } else if (!reply.empty()) {
    SendAll(fd, reply);
  }
  ::close(fd);
}

}  // namespace peers
