/*
 * Builds a 16-byte ICMP echo request by hand, sends it once and polls until its reply arrives or
 * the time-out passes. A datagram socket is tried first and a raw one second, and that choice
 * decides how received bytes are parsed and matched. A sequence number from a counter shared by
 * the whole process ties a reply to its call.
 */
#include "platform/net/icmp_echo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace plat::net {

namespace {

// Internet checksum: adds the octets as big-endian 16-bit words, an odd last one as the high half,
// folds the carries back in and complements. The words 0xFFFF and 0x0002 add up to 0x10001, fold
// to 0x0002 and give 0xFFFD.
std::uint16_t Somme(const unsigned char* octets, std::size_t n) {
  std::uint32_t s = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) s += static_cast<std::uint32_t>(octets[i] << 8 | octets[i + 1]);
  if (n % 2 != 0) s += static_cast<std::uint32_t>(octets[n - 1] << 8);
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return static_cast<std::uint16_t>(~s & 0xFFFF);
}

// Atomic, so calls on several threads draw different numbers; it wraps from 65535 to 0.
std::atomic<std::uint16_t> Sequence{1};

}  // namespace

// A malformed address or a failed send also ends as NoReply; Unavailable means that no socket
// could be opened.
EchoResult IcmpEcho(const std::string& ipv4, int timeOutMs) {
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  if (inet_pton(AF_INET, ipv4.c_str(), &cible.sin_addr) != 1) return EchoResult::NoReply;

  // The datagram kind needs no privilege where ping_group_range allows it; the kernel then
  // sets the identifier and the checksum.
  bool brut = false;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    brut = true;
  }
  if (fd < 0) return EchoResult::Unavailable;

  const std::uint16_t identifiant = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
  const std::uint16_t sequence = Sequence.fetch_add(1);
  unsigned char requete[16] = {};
  requete[0] = ICMP_ECHO;
  requete[4] = static_cast<unsigned char>(identifiant >> 8);
  requete[5] = static_cast<unsigned char>(identifiant & 0xFF);
  requete[6] = static_cast<unsigned char>(sequence >> 8);
  requete[7] = static_cast<unsigned char>(sequence & 0xFF);
  std::memcpy(requete + 8, "KP9ECHO!", 8);
  // Must be computed while octets 2 and 3 are still zero, since the checksum field counts as zero
  // in its own sum.
  const std::uint16_t somme = Somme(requete, sizeof requete);
  requete[2] = static_cast<unsigned char>(somme >> 8);
  requete[3] = static_cast<unsigned char>(somme & 0xFF);

  if (::sendto(fd, requete, sizeof requete, 0, reinterpret_cast<const sockaddr*>(&cible),
               sizeof cible) != static_cast<ssize_t>(sizeof requete)) {
    ::close(fd);
    return EchoResult::NoReply;
  }

  // Fixed once, so that unrelated packets received in the loop do not lengthen the wait.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMs);
  EchoResult resultat = EchoResult::NoReply;
  for (;;) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                           fin - std::chrono::steady_clock::now())
                           .count();
    if (reste <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(reste)) <= 0) break;
    unsigned char recu[1500];
    sockaddr_in de{};
    socklen_t taille = sizeof de;
    const ssize_t n =
        ::recvfrom(fd, recu, sizeof recu, 0, reinterpret_cast<sockaddr*>(&de), &taille);
    if (n <= 0 || de.sin_addr.s_addr != cible.sin_addr.s_addr) continue;
    const unsigned char* icmp = recu;
    std::size_t longueur = static_cast<std::size_t>(n);
    if (brut) {
      // A raw socket hands over the IP header too, and sees every echo of the machine.
      const std::size_t entete = static_cast<std::size_t>(recu[0] & 0x0F) * 4;
      // The low four bits of the first octet count 32-bit words: 0x45 gives 5 * 4 = 20, so at
      // least 28 octets are needed to hold the ICMP header too.
      if (longueur < entete + 8) continue;
      icmp += entete;
      longueur -= entete;
    }
    if (longueur < 8 || icmp[0] != ICMP_ECHOREPLY) continue;
    const std::uint16_t seq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
    const std::uint16_t id = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
    // On a datagram socket the kernel has replaced the identifier, so comparing it would reject
    // the true reply; there the sequence alone decides.
    if (seq != sequence || (brut && id != identifiant)) continue;
    resultat = EchoResult::Reply;
    break;
  }
  ::close(fd);
  return resultat;
}

}  // namespace plat::net
