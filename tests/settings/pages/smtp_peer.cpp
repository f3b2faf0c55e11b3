/*
 * Acts as a scripted mail server on loopback so a mail client can be tried against chosen replies,
 * delays and refusals. One background thread accepts a client, holds the whole dialogue with it,
 * then takes the next one. The dialogue splits the byte stream into lines and treats each as a
 * command or, after DATA, as mail text. The recorded lines and mails are shared with the test's
 * thread under a mutex; the counters and the stop flag are atomic.
 */
#include "tests/settings/pages/smtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <chrono>
#include <cstring>

namespace peers {

namespace {

// Collects 6 bits per character and emits a byte once 8 are held. Characters outside the table,
// "=" included, are skipped: "QUI=" gives 18 bits, so "AB", and the 2 left over are dropped.
std::string Decode64(const std::string& in) {
  static const std::string table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0;
  unsigned value = 0;
  for (char c : in) {
    const auto pos = table.find(c);
    if (pos == std::string::npos) continue;
    value = (value << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Port 0 lets the system choose; getsockname then reads the choice back. On failure the result is
// -1 and *port is left untouched.
int Bind(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

int ClosedPort() {
  int port = 0;
  const int fd = Bind(&port);
  if (fd >= 0) ::close(fd);
  return port;
}

SmtpPeer::SmtpPeer(SmtpPeerOptions options) : options_(std::move(options)) {
  listenFd_ = Bind(&port_);
  if (listenFd_ >= 0) ::listen(listenFd_, 8);
  // Started last: the thread uses the listening socket at once.
  thread_ = std::thread([this] { Run(); });
}

SmtpPeer::~SmtpPeer() {
  // The flag must precede the join, or Run never ends; the socket is closed only once no thread
  // polls it.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

std::vector<std::string> SmtpPeer::Lines() const {
  std::lock_guard<std::mutex> l(mutex_);
  return lines_;
}

std::vector<std::string> SmtpPeer::Mails() const {
  std::lock_guard<std::mutex> l(mutex_);
  return mails_;
}

void SmtpPeer::Run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 10 ms limit is what lets the loop notice stop_.
    if (::poll(&p, 1, 10) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    Serve(fd);
    ::close(fd);
  }
}

void SmtpPeer::Serve(int fd) {
  // MSG_NOSIGNAL: writing to a client that has gone must not kill the test process with SIGPIPE.
  auto send = [fd](const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); };
  auto reply = [&](int code, const char* text) {
    if (options_.multiLine) send(std::to_string(code) + "-first line\r\n");
    send(std::to_string(code) + " " + text + "\r\n");
  };
  // Sleeps in 2 ms slices so that a long delay does not hold up the destructor.
  auto wait = [this](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  wait(options_.greetingDelayMs);
  reply(options_.greetingCode, "peer ready");
  std::string buffer;
  bool authenticated = false;
  bool inData = false;
  std::string data;
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char chunk[2048];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      ++dropped_;
      return;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    // A read may hold several lines or part of one; an unfinished tail stays in buffer for the
    // next read.
    for (size_t end = buffer.find("\r\n"); end != std::string::npos; end = buffer.find("\r\n")) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      if (inData) {
        if (line == ".") {
          inData = false;
          {
            // Stored before the reply, so a client that has its answer finds the mail in Mails().
            std::lock_guard<std::mutex> l(mutex_);
            mails_.push_back(data);
          }
          reply(options_.dataCode, "queued");
        } else {
          if (!line.empty() && line[0] == '.') line.erase(0, 1);
          data += line + "\r\n";
        }
        continue;
      }
      {
        std::lock_guard<std::mutex> l(mutex_);
        lines_.push_back(line);
      }
      if (StartsWithNoCase(line, "HELO") || StartsWithNoCase(line, "EHLO")) {
        reply(options_.heloCode, "hello");
      } else if (StartsWithNoCase(line, "AUTH PLAIN ")) {
        // The leading NUL means an empty authorization identity; a client that sends one is
        // refused.
        const std::string expected =
            std::string(1, '\0') + options_.user + std::string(1, '\0') + options_.password;
        authenticated = Decode64(line.substr(11)) == expected;
        reply(authenticated ? 235 : 535, authenticated ? "ok" : "bad credentials");
      } else if (StartsWithNoCase(line, "MAIL FROM:")) {
        wait(options_.mailDelayMs);
        if (options_.authRequired && !authenticated) {
          reply(530, "authentication required");
        } else {
          reply(options_.mailCode, "sender ok");
        }
      } else if (StartsWithNoCase(line, "RCPT TO:")) {
        reply(options_.rcptCode, "recipient ok");
      } else if (StartsWithNoCase(line, "DATA")) {
        inData = true;
        data.clear();
        reply(354, "go ahead");
      } else if (StartsWithNoCase(line, "QUIT")) {
        reply(221, "bye");
        return;
      } else {
        reply(500, "unknown");
      }
    }
  }
}

}  // namespace peers
