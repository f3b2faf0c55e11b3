// The ICMP echo against the loopback address: a reply within the time-out, or, where this
// machine allows no ICMP socket at all, the outcome that says no echo was sent.
#include "platform/net/icmp_echo.h"

#include <gtest/gtest.h>

using plat::net::EchoResult;
using plat::net::IcmpEcho;

TEST(IcmpEcho, TheLoopbackAddressAnswersAndANonAddressDoesNot) {
  const EchoResult r = IcmpEcho("127.0.0.1", 10000);
  if (r == EchoResult::Unavailable) GTEST_SKIP() << "no ICMP socket may be opened here";
  EXPECT_EQ(r, EchoResult::Reply);
  // Twice in a row: each echo matches its own reply.
  EXPECT_EQ(IcmpEcho("127.0.0.1", 10000), EchoResult::Reply);
  EXPECT_EQ(IcmpEcho("not an address", 10000), EchoResult::NoReply);
}
