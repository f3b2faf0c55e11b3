/*
 * Checks the IPv4 helpers: address text, the choice of a usable interface, name lookup and the
 * host name. The choice runs on hand-made lists, so its result does not depend on the machine. The
 * interface list, the local address and the lookups use the real system, so the local address is
 * checked only when there is one.
 */
#include "platform/net/resolve.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using plat::net::InterfaceAddress;

// Puts the first octet in the top byte, so Ip(127, 0, 0, 1) is 0x7F000001. Nothing is masked: a
// part above 255 would spill into its neighbour.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(Net, DottedIPv4IsHostOrder) {
  EXPECT_EQ(plat::net::DottedIPv4(Ip(192, 168, 1, 20)), "192.168.1.20");
  EXPECT_EQ(plat::net::DottedIPv4(0), "0.0.0.0");
  EXPECT_EQ(plat::net::DottedIPv4(0xFFFFFFFFu), "255.255.255.255");
}

TEST(Net, FirstNonLoopbackSkipsLoopbackAndDownInterfaces) {
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> list;
    std::optional<std::string> expected;
  };
  // The two flags after each address are up, then loopback.
  const std::vector<Case> cases = {
      {"loopback first",
       {{"lo", Ip(127, 0, 0, 1), true, true}, {"eth0", Ip(10, 0, 0, 5), true, false}},
       "10.0.0.5"},
      {"down interface skipped",
       {{"eth0", Ip(10, 0, 0, 5), false, false}, {"wlan0", Ip(192, 168, 0, 7), true, false}},
       "192.168.0.7"},
      // A 127.x address on an interface not flagged loopback is still this machine only.
      {"127.x on another interface",
       {{"dummy0", Ip(127, 0, 1, 1), true, false}, {"eth1", Ip(172, 16, 3, 4), true, false}},
       "172.16.3.4"},
      {"kernel order kept",
       {{"eth1", Ip(172, 16, 3, 4), true, false}, {"eth0", Ip(10, 0, 0, 5), true, false}},
       "172.16.3.4"},
      {"only loopback and down",
       {{"lo", Ip(127, 0, 0, 1), true, true}, {"eth0", Ip(10, 0, 0, 5), false, false}},
       std::nullopt},
      {"empty list", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::net::FirstNonLoopbackIPv4(c.list), c.expected) << c.what;
  }
}

TEST(Net, InterfaceListMarksLoopback) {
  for (const InterfaceAddress& a : plat::net::InterfaceIPv4Addresses()) {
    // In host order the top byte is the first octet. The check runs one way only: a loopback
    // interface with another address passes.
    if ((a.address >> 24) == 127) {
      EXPECT_TRUE(a.loopback) << a.name;
    }
  }
  std::optional<std::string> local = plat::net::LocalIPv4Address();
  if (local) {
    EXPECT_NE(local->rfind("127.", 0), 0u) << *local;
  }
}

TEST(Net, ResolvesLoopbackNamesAndNumbers) {
  EXPECT_EQ(plat::net::ResolveFirstIPv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(plat::net::ResolveFirstIPv4("localhost"), "127.0.0.1");
}

TEST(Net, UnresolvableNamesGiveNothing) {
  // The reserved ".invalid" domain is answered locally: no name server is asked.
  for (const char* name : {"nohost.invalid", "NoHost.INVALID.", "invalid", ""}) {
    EXPECT_EQ(plat::net::ResolveFirstIPv4(name), std::nullopt) << name;
  }
}

TEST(Net, HostNameIsTheKernelName) {
  std::string name = plat::net::HostName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 255u);
}

}  // namespace
