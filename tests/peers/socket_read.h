// Whether the program under test has read what a peer sent it. A peer that writes a reply in
// pieces to show how the reader copes with separate reads cannot rely on pauses between the
// pieces: a busy machine may hold the reader back for longer than any pause, and it then reads
// two pieces at once. The kernel's socket table gives, for each connection of this machine,
// the bytes received and not yet read by the program; once that is zero on the other end (and
// nothing is left unsent on ours), the next piece arrives as a read of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace peers {

namespace socket_read_detail {

// "0100007F:1F90": an address and port as the socket table writes them.
inline std::string TableAddress(const sockaddr_in& a) {
  char s[16];
  std::snprintf(s, sizeof s, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(a.sin_port)));
  return s;
}

// The bytes the other side of a connection received and has not read yet (its receive
// queue in the socket table), or -1 when that side is not listed.
inline long UnreadBy(const std::string& theirs, const std::string& ours) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column titles
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues;
    if (!(in >> slot >> local >> remote >> state >> queues)) continue;
    if (local != theirs || remote != ours) continue;
    const std::size_t colon = queues.find(':');
    return colon == std::string::npos ? -1 : std::strtol(queues.c_str() + colon + 1, nullptr, 16);
  }
  return -1;
}

// Bytes written on fd that the kernel has not sent yet (the other side's window is full).
inline long Unsent(int fd) {
  int n = 0;
  return ::ioctl(fd, SIOCOUTQNSD, &n) == 0 ? n : -1;
}

}  // namespace socket_read_detail

// Waits until the program at the other end of fd (a connection on 127.0.0.1) has read every
// byte sent on fd so far. False when limit passed, stop was raised, or the connection is not
// in the table (closed, or not on this machine): the caller then goes on as before.
inline bool WaitUntilPeerHasRead(int fd, std::chrono::milliseconds limit,
                                 const std::atomic<bool>& stop) {
  sockaddr_in self{}, other{};
  socklen_t n = sizeof self;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n) != 0 || self.sin_family != AF_INET)
    return false;
  n = sizeof other;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&other), &n) != 0) return false;
  const std::string ours = socket_read_detail::TableAddress(self);
  const std::string theirs = socket_read_detail::TableAddress(other);
  const auto end = std::chrono::steady_clock::now() + limit;
  // Two looks in a row a millisecond apart: a segment on its way through the loopback
  // device shows in neither queue for a moment. (The acknowledgements are not waited for:
  // a reader that sends nothing back has them delayed by tens of milliseconds.)
  int quiet = 0;
  while (!stop) {
    const long unread = socket_read_detail::UnreadBy(theirs, ours);
    if (unread < 0) return false;
    quiet = unread == 0 && socket_read_detail::Unsent(fd) == 0 ? quiet + 1 : 0;
    if (quiet == 2) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace peers
