/*
 * Turns host names into dotted IPv4 text through getaddrinfo and finds the machine's own address
 * from its interface list. Addresses travel as 32-bit numbers in host byte order between the
 * functions and become text in DottedIPv4. LocalIPv4Address chains the listing and the choice,
 * which are separate so that the choice works on any list given to it. Failures come back as an
 * empty value.
 */
#include "platform/net/resolve.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace plat::net {

namespace {

bool IsLoopbackAddress(std::uint32_t hostOrder) {
  return (hostOrder >> 24) == 127;
}

// Names under the reserved ".invalid" top-level domain never resolve; answering here keeps
// the lookup from reaching a name server at all.
bool InReservedInvalidDomain(std::string name) {
  while (!name.empty() && name.back() == '.') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string tld = "invalid";
  if (name == tld) return true;
  // The dot check keeps whole labels apart: in "camera.invalid" index 14 - 7 - 1 = 6 is the dot,
  // while "notinvalid" has a "t" at index 2 and is looked up normally.
  return name.size() > tld.size() && name.compare(name.size() - tld.size(), tld.size(), tld) == 0 &&
         name[name.size() - tld.size() - 1] == '.';
}

}  // namespace

std::string HostName() {
  char buf[256];
  if (gethostname(buf, sizeof buf) != 0) return {};
  // A name that was cut to fit may come back without its terminator.
  buf[sizeof buf - 1] = '\0';
  return buf;
}

std::optional<std::string> ResolveFirstIPv4(const std::string& host) {
  if (host.empty() || InReservedInvalidDomain(host)) return std::nullopt;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address instead of one per socket type
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    // Copied into a string before freeaddrinfo releases the list that sin points into.
    found = DottedIPv4(ntohl(sin->sin_addr.s_addr));
    break;
  }
  freeaddrinfo(result);
  return found;
}

std::vector<InterfaceAddress> InterfaceIPv4Addresses() {
  std::vector<InterfaceAddress> list;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return list;
  for (ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
    // An interface without an address is listed with a null ifa_addr; an interface with several
    // IPv4 addresses gives one entry for each.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress entry;
    entry.name = it->ifa_name != nullptr ? it->ifa_name : "";
    entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    entry.up = (it->ifa_flags & IFF_UP) != 0;
    entry.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0 || IsLoopbackAddress(entry.address);
    list.push_back(entry);
  }
  freeifaddrs(all);
  return list;
}

std::optional<std::string> FirstNonLoopbackIPv4(const std::vector<InterfaceAddress>& list) {
  for (const InterfaceAddress& entry : list) {
    // The address is tested again because a list built by a caller may not have its loopback flag
    // set.
    if (!entry.up || entry.loopback || IsLoopbackAddress(entry.address)) continue;
    return DottedIPv4(entry.address);
  }
  return std::nullopt;
}

std::optional<std::string> LocalIPv4Address() {
  return FirstNonLoopbackIPv4(InterfaceIPv4Addresses());
}

std::string DottedIPv4(std::uint32_t hostOrder) {
  return std::to_string((hostOrder >> 24) & 0xFF) + "." + std::to_string((hostOrder >> 16) & 0xFF) +
         "." + std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

}  // namespace plat::net
