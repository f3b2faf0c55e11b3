// Name resolution and the machine's own address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::net {

// The machine's host name (at most 255 characters); empty on failure.
std::string HostName();
// First IPv4 address of a host name or dotted text, in dotted form; nullopt when it does not
// resolve.
std::optional<std::string> ResolveFirstIPv4(const std::string& host);

struct InterfaceAddress {
  std::string name;       // interface name
  std::uint32_t address;  // IPv4 address in host byte order
  bool up = false;
  bool loopback = false;  // loopback interface or 127.0.0.0/8 address
};
// The IPv4 addresses of the interface list, in the kernel's order.
std::vector<InterfaceAddress> InterfaceIPv4Addresses();
// First address of the list that is up and not loopback, dotted; nullopt when none.
std::optional<std::string> FirstNonLoopbackIPv4(const std::vector<InterfaceAddress>& list);
// The machine's own address: FirstNonLoopbackIPv4 of the interface list. (On Debian the host
// name often resolves to 127.0.1.1, which is not this machine's address on the network.)
std::optional<std::string> LocalIPv4Address();

std::string DottedIPv4(std::uint32_t hostOrder);

}  // namespace plat::net
