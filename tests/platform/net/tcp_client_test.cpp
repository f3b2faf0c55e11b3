/*
 * Drives the TCP client over real loopback connections, with raw sockets playing the server in the
 * same thread. That works because the kernel completes a connection to a listening socket by
 * itself, so Connect can return before Accept is called. The cases follow a connection through
 * sending, timed waits and closing from either end, then cover refused connects, writes to a
 * closed peer and moves.
 */
#include "platform/net/tcp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/local_listener.h"

namespace {

using plat::net::TcpClient;

// A listening socket on 127.0.0.1 and an ephemeral port; accepts on demand.
class Listener {
 public:
  Listener() {
    int port = 0;
    fd_ = testing_support::ListenLoopback(8, &port);
    port_ = port;
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  // Blocks until a connection is pending, so connect the client first. The listener keeps
  // ownership of the returned descriptor; close it through ClosePeer.
  int Accept() { return peer_ = ::accept(fd_, nullptr, nullptr); }
  void ClosePeer() {
    ::close(peer_);
    // Back to -1 so that the destructor does not close the same number again.
    peer_ = -1;
  }
  void CloseListener() {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

TEST(TcpClient, SendReceiveAndPeerClose) {
  Listener l;
  TcpClient c;
  ASSERT_TRUE(c.Connect("127.0.0.1", l.Port(), 1000));
  ASSERT_TRUE(c.IsOpen());
  int peer = l.Accept();
  ASSERT_GE(peer, 0);

  ASSERT_TRUE(c.SendAll(std::string("XNC;CAM1;"), 1000));
  char got[32] = {};
  ASSERT_EQ(::recv(peer, got, sizeof got, 0), 9);
  EXPECT_EQ(std::string(got, 9), "XNC;CAM1;");

  // Nothing sent: the receive waits its time-out and returns no bytes, not a failure.
  char buf[64];
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(c.Receive(buf, sizeof buf, 20), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(15));
  // Receive gives 0 both for a time-out and for a closed peer; PeerClosed tells them apart.
  EXPECT_FALSE(c.PeerClosed());
  EXPECT_FALSE(c.WaitReadable(5));

  ASSERT_EQ(::send(peer, "abcdef", 6, 0), 6);
  EXPECT_TRUE(c.WaitReadable(1000));
  EXPECT_EQ(c.Receive(buf, 4, 1000), 4);  // never more than asked
  // Four of the six bytes are gone, so this returns the 2 left without filling the 60 asked for.
  EXPECT_EQ(c.Receive(buf + 4, sizeof buf - 4, 1000), 2);
  EXPECT_EQ(std::string(buf, 6), "abcdef");

  l.ClosePeer();
  EXPECT_TRUE(c.WaitReadable(1000));  // the close is readable
  EXPECT_EQ(c.Receive(buf, sizeof buf, 1000), 0);
  EXPECT_TRUE(c.PeerClosed());

  c.Close();
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Receive(buf, sizeof buf, 0), -1);
  EXPECT_FALSE(c.SendAll(std::string("x"), 0));
  EXPECT_FALSE(c.WaitReadable(0));
}

TEST(TcpClient, ConnectFailures) {
  TcpClient c;
  Listener l;
  const int port = l.Port();
  l.CloseListener();
  EXPECT_FALSE(c.Connect("127.0.0.1", port, 1000));  // refused
  EXPECT_FALSE(c.IsOpen());
  EXPECT_FALSE(c.Connect("127.0.0.1", 0, 1000));
  // Cut to 16 bits, 70000 would become port 4464, so the range has to be checked before the
  // conversion.
  EXPECT_FALSE(c.Connect("127.0.0.1", 70000, 1000));
  EXPECT_FALSE(c.Connect("", 6000, 1000));
}

TEST(TcpClient, WritingToAClosedPeerFailsWithoutSignal) {
  Listener l;
  TcpClient c;
  ASSERT_TRUE(c.Connect("127.0.0.1", l.Port(), 1000));
  ASSERT_GE(l.Accept(), 0);
  l.ClosePeer();
  // The first write may still be accepted by the kernel; a later one fails (no SIGPIPE).
  const std::string block(64 * 1024, 'x');
  bool failed = false;
  // Stops at the first failed write. A SIGPIPE would end the test process before the expectation
  // is reached.
  for (int i = 0; i < 50 && !failed; ++i) failed = !c.SendAll(block, 100);
  EXPECT_TRUE(failed);
}

TEST(TcpClient, MoveKeepsTheConnection) {
  Listener l;
  TcpClient a;
  ASSERT_TRUE(a.Connect("127.0.0.1", l.Port(), 1000));
  EXPECT_NE(a.LocalPort(), 0);
  TcpClient b = std::move(a);
  // The source must give up the descriptor, or both destructors would close it.
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  ASSERT_GE(l.Accept(), 0);
  EXPECT_TRUE(b.SendAll(std::string("ok"), 100));
}

}  // namespace
