// The sender filter of the UDP socket: datagrams of other hosts are dropped within the wait,
// on the object and on a plain descriptor. The foreign sender is another loopback address.
#include "platform/net/udp_socket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::net::UdpSocket;

std::string Texte(const char* d, std::int64_t n) {
  return n > 0 ? std::string(d, static_cast<std::size_t>(n)) : std::string();
}

TEST(UdpSocketFilter, OnlyTheAcceptedSenderGetsThrough) {
  UdpSocket recepteur, camera, autre;
  ASSERT_TRUE(recepteur.Bind("127.0.0.1", 0));
  ASSERT_TRUE(camera.Bind("127.0.0.1", 0));
  ASSERT_TRUE(autre.Bind("127.0.0.2", 0));
  const int port = recepteur.LocalPort();
  char d[16];

  recepteur.AcceptOnlyFrom("127.0.0.1");
  ASSERT_TRUE(autre.SendTo("127.0.0.1", port, "intrus", 6));
  ASSERT_TRUE(camera.SendTo("127.0.0.1", port, "image", 5));
  // The foreign datagram, queued first, is dropped within the same wait.
  std::string de;
  EXPECT_EQ(Texte(d, recepteur.Receive(d, sizeof d, 2000, &de)), "image");
  EXPECT_EQ(de, "127.0.0.1");
  ASSERT_TRUE(autre.SendTo("127.0.0.1", port, "intrus", 6));
  EXPECT_EQ(recepteur.Receive(d, sizeof d, 50), UdpSocket::kNothing);

  // A text that is not an address accepts nothing; AcceptFromAnyone lifts the filter.
  recepteur.AcceptOnlyFrom("camera.local");
  ASSERT_TRUE(camera.SendTo("127.0.0.1", port, "image", 5));
  EXPECT_EQ(recepteur.Receive(d, sizeof d, 50), UdpSocket::kNothing);
  recepteur.AcceptFromAnyone();
  ASSERT_TRUE(autre.SendTo("127.0.0.1", port, "intrus", 6));
  EXPECT_EQ(Texte(d, recepteur.Receive(d, sizeof d, 2000)), "intrus");

  // The same on a plain descriptor.
  const int fd = recepteur.Release();
  ASSERT_TRUE(autre.SendTo("127.0.0.1", port, "intrus", 6));
  ASSERT_TRUE(camera.SendTo("127.0.0.1", port, "pousse", 6));
  EXPECT_EQ(Texte(d, UdpSocket::ReceiveFromOn(fd, "127.0.0.1", d, sizeof d, 2000)), "pousse");
  ASSERT_TRUE(autre.SendTo("127.0.0.1", port, "intrus", 6));
  EXPECT_EQ(UdpSocket::ReceiveFromOn(fd, "127.0.0.1", d, sizeof d, 0), UdpSocket::kNothing);
  UdpSocket::CloseDescriptor(fd);
  EXPECT_EQ(UdpSocket::ReceiveFromOn(-1, "127.0.0.1", d, sizeof d, 0), UdpSocket::kError);
}

}  // namespace
