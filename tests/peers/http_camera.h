// A network camera's HTTP side, for tests, on 127.0.0.1 and a port the system picks (or a
// preferred one).
//
// Every connection may carry several requests; a request ends at its blank line, or (for a
// request sent as a bare text with no line end) when nothing more came for 30 ms. Every request
// is recorded whole (its exact bytes) with its method, target and headers. Routes, by request
// target:
//   - mjpegPath: "multipart/x-mixed-replace" with boundary "kpframe", the JPEG pictures in a
//     loop, one every frameIntervalMs, each with its part headers;
//   - snapshotPath: one JPEG picture (the next of the list) with Content-Length;
//   - "/index.html": a login page; with valid credentials and setCookie not empty, the reply
//     carries the header "Set-Cookie: " + setCookie (or loginReply replaces the whole reply);
//   - cookiePicturePath: one picture when the request carries "Cookie: " + cookieValue, else
//     403;
//   - rawPaths: the given chunks exactly (no HTTP header), one every frameIntervalMs, then the
//     connection stays open (with rawLoop: the chunks again and again while it is open);
//   - pushPath: starts pushing the given datagrams to 127.0.0.1:pushPort (one every
//     frameIntervalMs, in a loop while the connection is open); the reply is a bare 200;
//   - any other target (vendor CGI requests): "HTTP/1.1 200 OK" with "OK".
// With user set, every route but "/index.html" without credentials needs Basic authentication
// (401 with a WWW-Authenticate header first, then success with the right credentials).
// Misbehaviour, on streaming routes, once faultAfterFrames pictures or chunks have been sent:
// close the connection, stall (keep it open, send nothing), send garbage in a loop, or reset it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

namespace peers {

struct HttpCameraOptions {
  using Bytes = std::vector<std::uint8_t>;
  std::vector<Bytes> jpegs;  // pictures of the motion-JPEG and picture routes
  std::string user;          // not empty: Basic authentication
  std::string password;
  int frameIntervalMs = 5;
  int port = 0;  // preferred port: taken when free, else one the system picks
  // Each streamed item (picture or chunk) is followed by the next only once the client has
  // read it, so that every item is a read of its own however busy the machine.
  bool itemsReadApart = false;

  std::string mjpegPath = "/video.mjpg";
  std::string snapshotPath = "/snapshot.jpg";
  std::string cookiePicturePath = "/liveimg.cgi";
  std::string setCookie;    // "SID=abc; path=/"
  std::string cookieValue;  // "SID=abc": the header the picture route needs
  std::string loginReply;   // not empty: the whole reply of the authorized login probe
  std::map<std::string, std::vector<Bytes>> rawPaths;
  bool rawLoop = false;
  std::string pushPath;
  int pushPort = 0;
  std::vector<Bytes> datagrams;

  enum class Fault { kNone, kCloseEarly, kStall, kGarbage, kReset };
  Fault fault = Fault::kNone;
  int faultAfterFrames = 0;
  // Only the first faultConnections connections misbehave (0: all of them).
  int faultConnections = 0;
  // Never reply to anything: every request is read and recorded, and each connection stays
  // open until the client closes it.
  bool silent = false;
};

class HttpCamera {
 public:
  using Bytes = std::vector<std::uint8_t>;
  struct Request {
    std::string raw;  // the exact bytes received
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  explicit HttpCamera(HttpCameraOptions options);
  ~HttpCamera();
  HttpCamera(const HttpCamera&) = delete;
  HttpCamera& operator=(const HttpCamera&) = delete;

  bool Start();  // listens on 127.0.0.1; false when that fails
  void Stop();
  std::uint16_t Port() const { return port_; }

  std::vector<Request> Requests() const;
  int CountTarget(const std::string& target) const;
  // Every byte received on each connection, in the order the connections were accepted.
  std::vector<std::string> ConnectionBytes() const;
  int Connections() const { return connections_.load(); }
  int OpenConnections() const { return open_.load(); }
  int FramesSent() const { return frames_.load(); }
  int DatagramsSent() const { return datagrams_.load(); }

  // Polls cond every millisecond until it holds or the time is up.
  static bool WaitUntil(const std::function<bool()>& cond,
                        std::chrono::milliseconds limit = testing_support::kLongWait);

 private:
  void AcceptLoop();
  void Serve(int fd, int number);
  bool ReadRequest(int fd, std::string& pending, Request& request);
  bool Authorized(const Request& request) const;
  // Sends a streamed item (picture or chunk) unless the fault hits; false: stop serving.
  bool StreamItem(int fd, int number, const std::string& bytes);

  HttpCameraOptions options_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;  // requests_, workers_, fds_
  std::vector<Request> requests_;
  std::map<int, std::string> received_;  // by connection number
  std::vector<std::thread> workers_;
  std::set<int> fds_;
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
  std::atomic<int> frames_{0};
  std::atomic<int> datagrams_{0};
  std::atomic<int> snapshotIndex_{0};
};

}  // namespace peers
