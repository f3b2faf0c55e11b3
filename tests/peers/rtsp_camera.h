// A network camera's RTSP side, for tests, on 127.0.0.1 and a port the system picks (or a
// preferred one).
//
// It answers OPTIONS, DESCRIBE (an SDP with the H.264 sprop-parameter-sets of its stream),
// SETUP (RTP/AVP/TCP interleaved only), PLAY, TEARDOWN, GET_PARAMETER and SET_PARAMETER, and
// after PLAY streams its H.264 elementary stream in a loop as RTP (single NAL unit packets and
// FU-A fragments) on its interleaved channel (0 unless set), one access unit per frame
// interval, optionally with sender reports on the next channel. It can ask for
// Basic authentication (401 first, then success with the right credentials) and misbehave on
// request: close the connection, stall, or send garbage, at a given request or after a number
// of streamed frames. Every request it received is recorded.
//
// Further options: a list of ready-made RTP payloads streamed in place of the H.264 stream
// (one packet per frame), a stream that is sent once instead of in a loop, packets that are
// numbered but never sent (lost on the way), replies written by the test, and RTP over UDP:
// a SETUP with "client_port=a-b" (RTP/AVP without TCP) is answered with the camera's own two
// UDP ports on 127.0.0.1, after PLAY the packets go as datagrams to 127.0.0.1:a, sender
// reports go to 127.0.0.1:b, and the datagrams that reach the camera's RTCP port (the
// client's receiver reports) are recorded.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

namespace peers {

using Bytes = std::vector<std::uint8_t>;

// NAL units of an Annex-B stream, without their start codes.
std::vector<Bytes> SplitAnnexB(const Bytes& stream);
// Groups NAL units into access units (one slice per picture): a new unit starts at a
// non-picture NAL unit or at a slice that follows a slice.
std::vector<std::vector<Bytes>> GroupAccessUnits(const std::vector<Bytes>& nals);
Bytes ReadFileBytes(const std::string& path);
std::string Base64(const std::string& bytes);

struct RtspRequest;

struct RtspCameraOptions {
  Bytes h264;        // Annex-B elementary stream
  std::string user;  // not empty: DESCRIBE and later requests need Basic authentication
  std::string password;
  int frameIntervalMs = 5;
  int port = 0;                   // preferred port: taken when free, else one the system picks
  std::size_t maxPayload = 1200;  // larger NAL units go as FU-A fragments

  enum class Fault { kNone, kCloseEarly, kStall, kGarbage };
  Fault fault = Fault::kNone;
  // The fault hits when this request arrives (instead of its answer); empty: while streaming,
  // once faultAfterFrames frames have been sent.
  std::string faultMethod;
  int faultAfterFrames = 0;

  // Not empty: each frame is one RTP packet with the next of these payloads (marker set).
  std::vector<Bytes> payloads;
  bool loop = true;  // false: the stream (or the payload list) is sent once, then nothing
  // Indexes (from 0) of RTP packets that take a sequence number but are not sent.
  std::vector<int> dropPackets;
  // Answers a request with this text when it returns one (the CSeq is not added); PLAY still
  // starts the stream. Called on the connection's thread.
  std::function<std::string(const RtspRequest&)> customReply;

  // UDP transport: accepted only when set.
  bool acceptUdp = false;
  // The SETUP reply gives "server_port=": without it the camera streams on the RTSP
  // connection (interleaved channel 0) instead.
  bool udpServerPort = true;
  // A sender report to the client's RTCP port every this many frames (0: none); over TCP it
  // goes interleaved on the channel after the video's.
  int senderReportEveryFrames = 0;

  // Interleaved transport: the channel of the video's RTP packets, announced in the SETUP
  // reply as "interleaved=c-(c+1)" (RTCP on c + 1).
  int interleavedChannel = 0;
  // A sender report goes out on the RTCP channel right after the reply to PLAY, before the
  // first picture (as some cameras do).
  bool rtcpFirst = false;
  // After PLAY only sender reports are sent (one per frame interval on the RTCP channel):
  // bytes keep coming, but no picture.
  bool reportsOnly = false;
};

struct RtspRequest {
  std::string method;
  std::string uri;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string raw;                             // the whole request as received
};

class RtspCamera {
 public:
  using Request = RtspRequest;

  explicit RtspCamera(RtspCameraOptions options);
  ~RtspCamera();
  RtspCamera(const RtspCamera&) = delete;
  RtspCamera& operator=(const RtspCamera&) = delete;

  // Listens on 127.0.0.1; false when that fails.
  bool Start();
  void Stop();
  std::uint16_t Port() const { return port_; }
  std::string HostPort() const;  // "127.0.0.1:port"

  std::vector<Request> Requests() const;
  int CountMethod(const std::string& method) const;
  int Connections() const { return connections_.load(); }
  int OpenConnections() const { return open_.load(); }
  int FramesSent() const { return frames_.load(); }
  const Bytes& Sps() const { return sps_; }
  const Bytes& Pps() const { return pps_; }
  // Datagrams received on the camera's RTCP port, and the sender reports and RTP datagrams
  // it sent over UDP.
  std::vector<Bytes> RtcpReceived() const;
  int SenderReportsSent() const { return reports_.load(); }
  int UdpPacketsSent() const { return udpPackets_.load(); }

  // Polls cond every millisecond until it holds or the time is up.
  static bool WaitUntil(const std::function<bool()>& cond,
                        std::chrono::milliseconds limit = testing_support::kLongWait);

 private:
  struct Session;
  void AcceptLoop();
  void Serve(int fd);
  std::string Sdp(const std::string& host) const;

  RtspCameraOptions options_;
  std::vector<std::vector<Bytes>> units_;
  Bytes sps_, pps_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;  // requests_, workers_
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
  std::atomic<int> frames_{0};
  std::atomic<int> reports_{0};
  std::atomic<int> udpPackets_{0};
  std::vector<Bytes> rtcpReceived_;  // under mutex_
};

}  // namespace peers
