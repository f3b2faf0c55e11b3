/*
 * Plays an RTSP camera on the loopback address, streaming a given H.264 file or ready-made
 * payloads, with faults on demand. The constructor cuts the file into NAL units and groups them
 * into pictures; Start opens the port, and an accept thread gives each connection a worker running
 * Serve. Serve is one loop around poll: parse takes requests from the input buffer, handle queues
 * the answers, and sendUnit queues or sends pictures when they are due. Request logs are shared
 * under mutex_, while counters such as frames_ are atomic and run across all connections.
 */
#include "tests/peers/rtsp_camera.h"

#include "tests/peers/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

// H.264 types 1 to 5 carry coded slices; parameter sets (7 and 8) and other types do not count as
// pictures.
bool IsPicture(int type) {
  return type >= 1 && type <= 5;
}

// The cast matters: tolower is undefined for the negative values that a plain char may hold.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A carriage return is removed at the end only, blanks and tabs at both ends.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Network byte order, high byte first: 0x1234 goes out as 12 34. Bits above the lower 16 are
// dropped.
void Append16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void Append32(Bytes& out, std::uint32_t v) {
  Append16(out, v >> 16);
  Append16(out, v & 0xFFFF);
}

}  // namespace

// Cuts at the three-byte start code 00 00 01 and leaves the codes out. Anything before the first
// code is dropped, and start stays SIZE_MAX until one is seen. The units returned are never empty,
// so callers may read their first byte.
std::vector<Bytes> SplitAnnexB(const Bytes& s) {
  std::vector<Bytes> nals;
  std::size_t i = 0, start = SIZE_MAX;
  // Trailing zeros are not part of a NAL unit; one of them may be the first byte of a four-byte
  // start code. In 00 00 00 01 67 42 00 00 00 01 68 the second code is found at 7, the zero at 6
  // is trimmed, and 67 42 remains.
  auto flush = [&](std::size_t end) {
    if (start == SIZE_MAX) return;
    while (end > start && s[end - 1] == 0) --end;
    if (end > start)
      nals.emplace_back(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(end));
  };
  while (i + 3 <= s.size()) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      flush(i);
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  // No start code follows the last unit, so it is added here and runs to the end of the data as it
  // is.
  if (start != SIZE_MAX && start < s.size()) {
    nals.emplace_back(s.begin() + static_cast<long>(start), s.end());
  }
  return nals;
}

// A slice closes its unit, so parameter sets travel with the slice after them: types 7, 8, 5, 1, 1
// give {7, 8, 5}, {1}, {1}. This expects one slice per picture. Other units after the last slice
// form a unit of their own.
std::vector<std::vector<Bytes>> GroupAccessUnits(const std::vector<Bytes>& nals) {
  std::vector<std::vector<Bytes>> units;
  bool lastWasPicture = true;  // so that the first NAL unit opens a unit
  for (const Bytes& nal : nals) {
    if (nal.empty()) continue;
    const bool picture = IsPicture(nal[0] & 0x1F);
    if (lastWasPicture || units.empty()) units.emplace_back();
    units.back().push_back(nal);
    lastWasPicture = picture;
  }
  return units;
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns three bytes into four characters of six bits each. The casts to unsigned keep bytes above
// 0x7F from spreading their sign into the other bits.
std::string Base64(const std::string& bytes) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  // One byte left: "M" (0x4D) gives indexes 19 and 16, so "TQ==".
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    // Two bytes left fill three characters and one sign of padding: "Ma" gives "TWE=".
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

RtspCamera::RtspCamera(RtspCameraOptions options) : options_(std::move(options)) {
  const std::vector<Bytes> nals = SplitAnnexB(options_.h264);
  for (const Bytes& nal : nals) {
    // The first parameter sets found are kept for the session description; they also stay in the
    // units and are sent with the stream.
    if ((nal[0] & 0x1F) == 7 && sps_.empty()) sps_ = nal;
    if ((nal[0] & 0x1F) == 8 && pps_.empty()) pps_ = nal;
  }
  units_ = GroupAccessUnits(nals);
}

RtspCamera::~RtspCamera() {
  Stop();
}

// port_ is set before the thread starts. On failure no thread exists, and Stop may still be
// called.
bool RtspCamera::Start() {
  int port = 0;
  listenFd_ = ListenLoopbackPreferred(options_.port, 8, &port);
  if (listenFd_ < 0) return false;
  port_ = static_cast<std::uint16_t>(port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// May be called more than once, as the destructor does after an explicit stop. The accept thread
// ends first, so no worker is missed, and the workers are joined without the lock because they
// need it to record requests.
void RtspCamera::Stop() {
  stop_.store(true);
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

std::string RtspCamera::HostPort() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<RtspCamera::Request> RtspCamera::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<Bytes> RtspCamera::RtcpReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rtcpReceived_;
}

// Compares the method exactly as received, and also counts requests that a fault left unanswered.
int RtspCamera::CountMethod(const std::string& method) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const Request& r) { return r.method == method; }));
}

bool RtspCamera::WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  return testing_support::WaitUntil(cond, limit);
}

void RtspCamera::AcceptLoop() {
  while (!stop_.load()) {
    pollfd p{listenFd_, POLLIN, 0};
    // Wakes at least every 20 ms to look at stop_.
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counts all connections ever accepted, while open_ in Serve counts those still being served.
    connections_.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

std::string RtspCamera::Sdp(const std::string& host) const {
  // Used when the stream has no SPS long enough to read the profile from.
  char profile[8] = "42001e";
  if (sps_.size() >= 4)
    std::snprintf(profile, sizeof profile, "%02x%02x%02x", sps_[1], sps_[2], sps_[3]);
  // Payload type 96 and the 90000 clock must agree with the packets made in Serve. Mode 1
  // announces that NAL units may be split into fragments, as sendUnit does.
  return "v=0\r\n"
         "o=- 1 1 IN IP4 " +
         host +
         "\r\n"
         "s=Camera\r\n"
         "c=IN IP4 0.0.0.0\r\n"
         "t=0 0\r\n"
         "m=video 0 RTP/AVP 96\r\n"
         "a=rtpmap:96 H264/90000\r\n"
         "a=fmtp:96 packetization-mode=1;profile-level-id=" +
         profile + ";sprop-parameter-sets=" + Base64(std::string(sps_.begin(), sps_.end())) + "," +
         Base64(std::string(pps_.begin(), pps_.end())) +
         "\r\n"
         "a=control:trackID=1\r\n";
}

// Runs on the connection's own thread, so its local state needs no lock. The lambdas below add to
// out, and the loop at the end does the TCP sending.
void RtspCamera::Serve(int fd) {
  using Fault = RtspCameraOptions::Fault;
  open_.fetch_add(1);
  const int one = 1;
  // Sends small packets at once instead of letting the system collect them.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::string in;
  Bytes out;
  bool closing = false;  // close once out is sent
  bool stalled = false;  // nothing more is answered or streamed
  bool playing = false;
  bool streamDone = false;  // a stream sent once has been sent
  // Index into options_.payloads when that is given, otherwise into units_.
  std::size_t unit = 0;
  int packetIndex = 0;
  // UDP transport of the session (descriptors -1 when none).
  bool udp = false;
  int udpRtp = -1, udpRtcp = -1;
  int clientRtp = 0, clientRtcp = 0;
  // Resetting to -1 makes a second call harmless and takes the sockets out of the poll below.
  auto closeUdp = [&] {
    if (udpRtp >= 0) close(udpRtp);
    if (udpRtcp >= 0) close(udpRtcp);
    udpRtp = udpRtcp = -1;
  };
  // Returns the port the system chose, or 0 on failure. A socket that could not be bound stays in
  // fdOut, where closeUdp will close it.
  auto bindUdp = [&](int& fdOut) -> int {
    fdOut = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fdOut < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (bind(fdOut, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fdOut, reinterpret_cast<sockaddr*>(&a), &l) != 0)
      return 0;
    return ntohs(a.sin_port);
  };
  auto sendUdp = [&](int from, int port, const Bytes& data) {
    if (from < 0 || port <= 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // only ever this machine
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return sendto(from, data.data(), data.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&a), sizeof a) >= 0;
  };
  // Being 16 bits wide, it wraps from 65535 to 0, as RTP sequence numbers do.
  std::uint16_t seq = 1;
  std::uint32_t timestamp = 0;
  auto due = Clock::now();
  const std::string expectedAuth = "Basic " + Base64(options_.user + ":" + options_.password);
  const std::size_t kMaxQueued = 64 * 1024;  // back-pressure while the client does not read

  auto reply = [&](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };

  // With a faultMethod set, the fault belongs to a request and is handled in handle instead. The
  // frame count covers all connections, so earlier ones bring the fault nearer.
  auto streamFault = [&] {
    if (options_.fault == Fault::kNone || !options_.faultMethod.empty()) return false;
    return frames_.load() >= options_.faultAfterFrames;
  };

  // One RTP packet of the stream: numbered, then sent unless it is to be lost.
  auto emit = [&](const Bytes& payload, bool marker) {
    // Index and sequence number are used up even by a dropped packet, so the client sees a gap:
    // dropping index 2 sends numbers 1, 2, 4.
    const int index = packetIndex++;
    const std::uint16_t number = seq++;
    if (std::find(options_.dropPackets.begin(), options_.dropPackets.end(), index) !=
        options_.dropPackets.end())
      return;
    Bytes rtp;
    // RTP version 2 without padding, extension or contributing sources.
    rtp.push_back(0x80);
    // The marker is the top bit above the payload type: 0x60 without it, 0xE0 with it.
    rtp.push_back(static_cast<std::uint8_t>((marker ? 0x80 : 0) | 96));
    Append16(rtp, number);
    Append32(rtp, timestamp);
    // The same source number appears in the sender reports and in the SETUP answers that name an
    // ssrc.
    Append32(rtp, 0x1234ABCD);
    rtp.insert(rtp.end(), payload.begin(), payload.end());
    if (udp) {
      if (sendUdp(udpRtp, clientRtp, rtp)) udpPackets_.fetch_add(1);
      return;
    }
    // Over TCP a packet follows '$', its channel and a 16-bit length, so it must stay below 65536
    // bytes.
    out.push_back('$');
    out.push_back(static_cast<std::uint8_t>(options_.interleavedChannel));
    Append16(out, static_cast<unsigned>(rtp.size()));
    out.insert(out.end(), rtp.begin(), rtp.end());
  };

  // A 28-byte sender report (RTCP SR without report blocks).
  auto senderReport = [&](int sent) {
    // Version 2, type 200 (sender report) and length 6: RTCP counts 32-bit words less one, and 28
    // bytes are 7 words.
    Bytes sr{0x80, 200, 0x00, 0x06};
    Append32(sr, 0x1234ABCD);
    Append32(sr, 0xE0000000u + static_cast<std::uint32_t>(sent));  // NTP seconds
    Append32(sr, 0);
    Append32(sr, timestamp);
    // Counts the packets numbered so far, including those dropped on purpose.
    Append32(sr, static_cast<std::uint32_t>(packetIndex));
    Append32(sr, 0);
    return sr;
  };
  // The same interleaved on the channel after the video's.
  auto interleavedReport = [&](int sent) {
    const Bytes sr = senderReport(sent);
    out.push_back('$');
    out.push_back(static_cast<std::uint8_t>(options_.interleavedChannel + 1));
    Append16(out, static_cast<unsigned>(sr.size()));
    out.insert(out.end(), sr.begin(), sr.end());
  };

  auto sendUnit = [&] {
    // Each report counts as a frame here, so frames_ still advances although no picture is sent.
    if (options_.reportsOnly) {
      interleavedReport(frames_.fetch_add(1) + 1);
      return;
    }
    const std::size_t count = options_.payloads.empty() ? units_.size() : options_.payloads.size();
    // Without this return an empty stream would lead to a division by zero in the modulo below.
    if (count == 0 || streamDone) return;
    if (!options_.payloads.empty()) {
      // A ready-made payload goes out unchanged as one packet, marked as the end of a picture.
      emit(options_.payloads[unit], true);
    } else {
      const std::vector<Bytes>& au = units_[unit];
      for (std::size_t n = 0; n < au.size(); ++n) {
        const Bytes& nal = au[n];
        const bool lastNal = n + 1 == au.size();
        std::vector<Bytes> payloads;
        if (nal.size() <= options_.maxPayload) {
          payloads.push_back(nal);
        } else {
          // Fragments of type FU-A (28): the upper three bits of the NAL header are kept, so 0x65
          // gives 0x7C.
          const std::uint8_t indicator = static_cast<std::uint8_t>((nal[0] & 0xE0) | 28);
          // Starts after the NAL header, whose bits travel in the two bytes put before each
          // fragment. Those two bytes count towards maxPayload, which must therefore be above 2
          // for the loop to advance.
          for (std::size_t pos = 1; pos < nal.size(); pos += options_.maxPayload - 2) {
            const std::size_t chunk = std::min(options_.maxPayload - 2, nal.size() - pos);
            // The original type, with 0x80 on the first fragment and 0x40 on the last. A 0x65 unit
            // of 2500 bytes with maxPayload 1000 gives pieces of 998, 998 and 503 bytes with
            // headers 0x85, 0x05 and 0x45. A unit too big for one packet makes at least two
            // fragments, so no header has both bits.
            std::uint8_t header = nal[0] & 0x1F;
            if (pos == 1) header |= 0x80;
            if (pos + chunk == nal.size()) header |= 0x40;
            Bytes p{indicator, header};
            p.insert(p.end(), nal.begin() + static_cast<long>(pos),
                     nal.begin() + static_cast<long>(pos + chunk));
            payloads.push_back(std::move(p));
          }
        }
        // The marker goes on the last packet of the last NAL unit, which tells the client that the
        // picture is complete.
        for (std::size_t k = 0; k < payloads.size(); ++k)
          emit(payloads[k], lastNal && k + 1 == payloads.size());
      }
    }
    // Moved on after the whole unit, so its packets share one timestamp. 9000 ticks of the 90000
    // clock are 100 ms, whatever frameIntervalMs says.
    timestamp += 9000;
    unit = (unit + 1) % count;
    // Without looping, the session stays open after the last unit but sends no more pictures.
    if (unit == 0 && !options_.loop) streamDone = true;
    const int sent = frames_.fetch_add(1) + 1;
    // With a value of 5, reports follow frames 5, 10, 15 and so on.
    if (options_.senderReportEveryFrames > 0 && sent % options_.senderReportEveryFrames == 0) {
      if (!udp) {
        interleavedReport(sent);
        reports_.fetch_add(1);
      } else if (sendUdp(udpRtcp, clientRtcp, senderReport(sent))) {
        reports_.fetch_add(1);
      }
    }
  };

  auto handle = [&](const Request& r, const std::string& cseq) {
    {
      // Recorded before any fault or answer, so a test also sees the request that sets off a
      // fault.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(r);
    }
    if (options_.fault != Fault::kNone && r.method == options_.faultMethod) {
      switch (options_.fault) {
        case Fault::kCloseEarly:
          closing = true;
          // Drops what was queued, so the main loop finds out empty and closes without an answer.
          out.clear();
          return;
        case Fault::kStall:
          // The connection stays open, and parse goes on recording what the client sends.
          stalled = true;
          return;
        case Fault::kGarbage:
          reply("\x01\x7Fgarbage \xFF\xFE\r\nnot: rtsp\r\n\r\n");
          closing = true;
          return;
        case Fault::kNone:
          break;
      }
    }
    // Comes before the login check, so a custom answer needs no credentials. An empty one leaves
    // the request to the code below.
    if (options_.customReply) {
      const std::string custom = options_.customReply(r);
      if (!custom.empty()) {
        reply(custom);
        // A custom PLAY answer starts the stream too, whatever status it carries.
        if (r.method == "PLAY") {
          playing = true;
          due = Clock::now();
        }
        return;
      }
    }
    const std::string head = "RTSP/1.0 ";
    const std::string tail = "CSeq: " + cseq + "\r\n";
    // An empty user turns the login off, and OPTIONS is answered without one.
    if (!options_.user.empty() && r.method != "OPTIONS") {
      auto it = r.headers.find("authorization");
      if (it == r.headers.end() || it->second != expectedAuth) {
        reply(head + "401 Unauthorized\r\n" + tail +
              "WWW-Authenticate: Basic realm=\"Camera\"\r\n\r\n");
        return;
      }
    }
    if (r.method == "OPTIONS") {
      reply(
          head + "200 OK\r\n" + tail +
          "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER, SET_PARAMETER\r\n\r\n");
    } else if (r.method == "DESCRIBE") {
      // The query is cut off and a slash added, so that the relative "trackID=1" of the
      // description resolves below the stream: "/live?x=1" becomes "/live/".
      std::string base = r.uri.substr(0, r.uri.find('?'));
      if (base.empty() || base.back() != '/') base += '/';
      const std::string sdp = Sdp("127.0.0.1");
      reply(head + "200 OK\r\n" + tail + "Content-Base: " + base +
            "\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
            "\r\n\r\n" + sdp);
    } else if (r.method == "SETUP") {
      auto it = r.headers.find("transport");
      const std::size_t cp =
          it == r.headers.end() ? std::string::npos : it->second.find("client_port=");
      if (options_.acceptUdp && cp != std::string::npos &&
          it->second.find("RTP/AVP/TCP") == std::string::npos) {
        // Skips the 12 characters of "client_port=". "5000-5001" gives 5000 and 5001, as atoi
        // stops at the dash; "5000" alone gives 5001 for the reports.
        const std::string ports = it->second.substr(cp + 12);
        clientRtp = std::atoi(ports.c_str());
        const std::size_t dash = ports.find('-');
        clientRtcp =
            dash == std::string::npos ? clientRtp + 1 : std::atoi(ports.c_str() + dash + 1);
        // Answers a UDP request with a TCP transport; udp stays as it was, false in a new session,
        // so the packets then go over the connection.
        if (!options_.udpServerPort) {
          reply(head + "200 OK\r\n" + tail +
                "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"
                "Session: 4F2A61C7;timeout=60\r\n\r\n");
          return;
        }
        // A repeated SETUP would otherwise lose the descriptors of the earlier sockets.
        closeUdp();
        const int serverRtp = bindUdp(udpRtp);
        const int serverRtcp = bindUdp(udpRtcp);
        udp = serverRtp > 0 && serverRtcp > 0;
        reply(head + "200 OK\r\n" + tail + "Transport: RTP/AVP;unicast;client_port=" +
              std::to_string(clientRtp) + "-" + std::to_string(clientRtcp) +
              ";server_port=" + std::to_string(serverRtp) + "-" + std::to_string(serverRtcp) +
              ";ssrc=1234ABCD\r\nSession: 4F2A61C7;timeout=60\r\n\r\n");
        return;
      }
      // Reached when UDP was not accepted: a transport other than TCP is refused.
      if (it == r.headers.end() || it->second.find("RTP/AVP/TCP") == std::string::npos) {
        reply(head + "461 Unsupported Transport\r\n" + tail + "\r\n");
        return;
      }
      // Pictures use this channel and reports the next one, as in emit and interleavedReport.
      const int ch = options_.interleavedChannel;
      reply(head + "200 OK\r\n" + tail + "Transport: RTP/AVP/TCP;unicast;interleaved=" +
            std::to_string(ch) + "-" + std::to_string(ch + 1) +
            ";ssrc=1234ABCD\r\n"
            "Session: 4F2A61C7;timeout=60\r\n\r\n");
    } else if (r.method == "PLAY") {
      reply(head + "200 OK\r\n" + tail + "Session: 4F2A61C7\r\nRange: npt=0.000-\r\n\r\n");
      // Queued after the PLAY answer and before the first picture, so the client meets a report
      // first.
      if (options_.rtcpFirst && !udp) {
        interleavedReport(0);
        reports_.fetch_add(1);
      }
      playing = true;
      // Makes the first picture due at once, not after one interval.
      due = Clock::now();
    } else if (r.method == "TEARDOWN") {
      reply(head + "200 OK\r\n" + tail + "Session: 4F2A61C7\r\n\r\n");
      playing = false;
      // The loop ends once this answer has been sent.
      closing = true;
    } else if (r.method == "GET_PARAMETER" || r.method == "SET_PARAMETER") {
      reply(head + "200 OK\r\n" + tail + "Session: 4F2A61C7\r\n\r\n");
    } else {
      reply(head + "501 Not Implemented\r\n" + tail + "\r\n");
    }
  };

  // Takes the complete messages at the front of 'in': interleaved packets from the client
  // (RTCP reports) are skipped, requests answered. False on a malformed stream.
  auto parse = [&]() -> bool {
    // Returning true means that more bytes are needed; an incomplete message stays in the buffer
    // and is read again from its start on the next call.
    for (;;) {
      if (in.empty()) return true;
      if (in[0] == '$') {
        if (in.size() < 4) return true;
        // Length after '$' and the channel, high byte first: 0 and 28 make a block of 32 bytes
        // with its 4-byte header.
        const std::size_t len =
            (static_cast<std::uint8_t>(in[2]) << 8) | static_cast<std::uint8_t>(in[3]);
        if (in.size() < 4 + len) return true;
        in.erase(0, 4 + len);
        continue;
      }
      const std::size_t end = in.find("\r\n\r\n");
      // Limits how much is collected while waiting for the end of the headers.
      if (end == std::string::npos) return in.size() < 65536;
      Request r;
      std::size_t lineEnd = in.find("\r\n");
      const std::string first = in.substr(0, lineEnd);
      const std::size_t s1 = first.find(' ');
      const std::size_t s2 = first.find(' ', s1 == std::string::npos ? 0 : s1 + 1);
      // A request line needs two spaces, around the address; without them the connection is ended.
      if (s1 == std::string::npos || s2 == std::string::npos) return false;
      r.method = first.substr(0, s1);
      r.uri = first.substr(s1 + 1, s2 - s1 - 1);
      std::size_t pos = lineEnd + 2;
      while (pos < end) {
        const std::size_t e = in.find("\r\n", pos);
        const std::string line = in.substr(pos, e - pos);
        const std::size_t colon = line.find(':');
        // Names are stored in lower case for the lookups in handle. Lines without a colon are
        // skipped, and a repeated header keeps its last value.
        if (colon != std::string::npos)
          r.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        pos = e + 2;
      }
      std::size_t body = 0;
      if (auto it = r.headers.find("content-length"); it != r.headers.end())
        body = static_cast<std::size_t>(std::stoul(it->second));
      // Waits for the whole body, so that its bytes are not taken for the next request.
      if (in.size() < end + 4 + body) return true;
      r.raw = in.substr(0, end + 4 + body);
      in.erase(0, end + 4 + body);
      const std::string cseq = r.headers.count("cseq") ? r.headers["cseq"] : "0";
      if (stalled) {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(r);
        continue;
      }
      handle(r, cseq);
      if (closing && out.empty()) return true;
    }
  };

  while (!stop_.load()) {
    if (closing && out.empty()) break;
    // Queues at most one unit per turn, so requests are still read between pictures. The limit is
    // checked beforehand, so out may pass it by one unit.
    if (playing && !stalled && !closing && Clock::now() >= due && out.size() < kMaxQueued) {
      if (streamFault()) {
        switch (options_.fault) {
          case Fault::kCloseEarly:
            closing = true;
            out.clear();
            break;
          case Fault::kStall:
            stalled = true;
            break;
          case Fault::kGarbage: {
            const std::string g = "\x13garbage\x00\xFF junk \r\nX\r\n\r\n#$\x00";
            out.insert(out.end(), g.begin(), g.end());
            options_.fault = Fault::kNone;  // then the stream goes on
            break;
          }
          case Fault::kNone:
            break;
        }
        // After an early close there is nothing left to send, so the loop ends here.
        if (closing) break;
      }
      if (!stalled) {
        sendUnit();
        // Counted from the planned time, not from now, so delays do not add up: with 40 ms between
        // pictures, one sent 10 ms late is followed by the next after 30 ms.
        due += std::chrono::milliseconds(options_.frameIntervalMs);
      }
    }
    int timeout = 20;
    if (playing && !stalled) {
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
      // At most 20 ms, so that stop_ is noticed, and 0 for a picture already due: 35 becomes 20,
      // -5 becomes 0.
      timeout = static_cast<int>(std::clamp<long long>(wait, 0, 20));
    }
    // POLLOUT is asked for only when bytes are waiting; a socket that can nearly always be written
    // would otherwise end the wait at once.
    pollfd polls[2] = {{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0},
                       {udpRtcp, POLLIN, 0}};
    if (poll(polls, udpRtcp >= 0 ? 2 : 1, timeout) < 0) break;
    const pollfd& p = polls[0];
    // Read before parse runs, because a new SETUP there may replace udpRtcp while polls[1] still
    // speaks of the old socket.
    if (udpRtcp >= 0 && (polls[1].revents & POLLIN)) {
      std::uint8_t dgram[2048];
      const ssize_t n = recv(udpRtcp, dgram, sizeof dgram, MSG_DONTWAIT);
      // An empty datagram is recorded as well; negative values mean that nothing was read.
      if (n >= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        rtcpReceived_.emplace_back(dgram, dgram + n);
      }
    }
    if (p.revents & POLLIN) {
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
      if (!parse()) break;
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      break;  // what the client sent before leaving has been read first
    }
    if ((p.revents & POLLOUT) && !out.empty()) {
      // Never blocks on a client that reads slowly: what the socket does not take stays in out for
      // a later turn.
      const ssize_t n = send(fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (n > 0) out.erase(out.begin(), out.begin() + n);
    }
  }
  closeUdp();
  close(fd);
  // Lowered last, after the sockets are closed, so a test that sees open_ fall knows they are
  // gone.
  open_.fetch_sub(1);
}

}  // namespace peers
