// One ICMP echo request to an IPv4 address and the wait for its reply: through an
// unprivileged ICMP datagram socket where the system allows it, through a raw socket
// otherwise.
#pragma once

#include <string>

namespace plat::net {

enum class EchoResult {
  Reply,        // the address answered within the time-out
  NoReply,      // nothing came back within the time-out (or the address is unreachable)
  Unavailable,  // neither kind of socket may be opened here: no echo was sent
};

EchoResult IcmpEcho(const std::string& ipv4, int timeOutMs);

}  // namespace plat::net
