/*
 * Plays the camera's side of HTTP with one accepting thread and one worker thread per connection.
 * AcceptLoop numbers each connection and hands it to Serve, which takes requests from ReadRequest,
 * picks a route by target and answers through SendAll, or through StreamItem where a fault may
 * strike. Requests, received bytes, open sockets and workers are shared under mutex_, while the
 * counters are atomic, so a test can look at them during the traffic. The waits in the loops are
 * short polls that look at stop_, which lets Stop end every thread.
 */
#include "tests/peers/http_camera.h"

#include "tests/peers/listener.h"
#include "tests/peers/socket_read.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tests/peers/rtsp_camera.h"

namespace peers {

namespace {

// send may take only part of the data, so this loops until all is out. MSG_NOSIGNAL turns a write
// to a closed connection into a false return instead of a SIGPIPE that would end the test program.
bool SendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 would give where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

std::string AsText(const std::vector<std::uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// The headers must be empty or end with their own line end, because Content-Length follows them
// directly. An empty body gives "Content-Length: 0", so the client knows that the reply is over
// while the connection stays open.
std::string Reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Number of the connection the current worker serves (for the raw byte record).
thread_local int currentConnection = -1;

}  // namespace

HttpCamera::HttpCamera(HttpCameraOptions options) : options_(std::move(options)) {}

HttpCamera::~HttpCamera() {
  Stop();
}

// Call it once, before Stop. Port() holds the real port only after this returned true, and it may
// differ from options_.port when that one was taken.
bool HttpCamera::Start() {
  int port = 0;
  listenFd_ = ListenLoopbackPreferred(options_.port, 16, &port);
  if (listenFd_ < 0) return false;
  port_ = static_cast<std::uint16_t>(port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void HttpCamera::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop. stop_ is not
  // cleared again: a stopped camera cannot be restarted.
  if (stop_.exchange(true)) return;
  // The accepting thread goes first. After this join nobody polls listenFd_ or adds to fds_ and
  // workers_, so the steps below see the final lists.
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Wakes workers blocked in a send or a receive. The sockets are only shut down here; each
    // worker closes its own.
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
  }
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are taken out under the lock but joined without it, since a worker needs mutex_
    // to remove its socket before it ends. Joining with the lock held would deadlock.
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
}

void HttpCamera::AcceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 10 ms limit is what lets the loop notice stop_ when no client comes.
    if (::poll(&p, 1, 10) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connections are numbered from 0 in the order they are accepted. Both counters change before
    // the worker exists, so a client that has been served is already counted.
    const int number = connections_++;
    ++open_;
    // Socket and worker are entered under one lock, and the new worker waits for that lock in
    // Serve before it reads anything.
    std::lock_guard<std::mutex> lock(mutex_);
    fds_.insert(fd);
    workers_.emplace_back([this, fd, number] { Serve(fd, number); });
  }
}

std::vector<HttpCamera::Request> HttpCamera::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Compares the whole target, query string included: "/a?x=1" does not count as "/a".
int HttpCamera::CountTarget(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const Request& r) { return r.target == target; }));
}

std::vector<std::string> HttpCamera::ConnectionBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> all;
  for (const auto& [number, bytes] : received_) {
    // The index in the result is the connection number. If only 0 and 2 are recorded yet, the
    // result has three entries and the middle one is empty.
    if (number >= static_cast<int>(all.size())) all.resize(static_cast<std::size_t>(number) + 1);
    all[static_cast<std::size_t>(number)] = bytes;
  }
  return all;
}

bool HttpCamera::WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  return testing_support::WaitUntil(cond, limit);
}

// Takes one request out of pending, reading more as needed. Bytes after the blank line stay in
// pending, so requests sent together come out one per call. False means the connection failed or
// was closed, or the camera is stopping.
bool HttpCamera::ReadRequest(int fd, std::string& pending, Request& request) {
  // Milliseconds of silence, counted in poll timeouts of 5. Six in a row reach 30 and turn the
  // pending text into a request; any byte received starts the count again.
  int idle = 0;
  for (;;) {
    const std::size_t end = pending.find("\r\n\r\n");
    std::string raw;
    if (end != std::string::npos) {
      raw = pending.substr(0, end + 4);
      pending.erase(0, end + 4);
    } else if (!pending.empty() && idle >= 30) {
      raw.swap(pending);  // a bare text without a line end
    }
    if (!raw.empty()) {
      request = Request();
      request.raw = raw;
      const std::size_t eol = raw.find("\r\n");
      const std::string first = raw.substr(0, eol);
      const std::size_t s1 = first.find(' ');
      request.method = first.substr(0, s1);
      if (s1 != std::string::npos) {
        const std::size_t s2 = first.find(' ', s1 + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2
        // characters "/a". Without a second space it runs to the end of the line, and without a
        // first one the whole line is the method.
        request.target = first.substr(s1 + 1, s2 == std::string::npos ? s2 : s2 - s1 - 1);
      }
      // A bare text has no header lines, so the scan starts at its end and does nothing. Lines
      // without a colon are skipped, and a repeated header keeps its last value.
      std::size_t pos = eol == std::string::npos ? raw.size() : eol + 2;
      while (pos < raw.size()) {
        std::size_t next = raw.find("\r\n", pos);
        if (next == std::string::npos) next = raw.size();
        const std::string line = raw.substr(pos, next - pos);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
          request.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        pos = next + 2;
      }
      // Recorded before any answer goes out, so a client that has its reply can already find its
      // request in Requests().
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      return true;
    }
    if (stop_) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 5);
    if (r < 0) return false;
    if (r == 0) {
      idle += 5;
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    // Serve sets the number before the first read, so all bytes a worker takes off the socket here
    // are recorded, even those that never complete a request.
    if (currentConnection >= 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      received_[currentConnection].append(buffer, static_cast<std::size_t>(n));
    }
    idle = 0;
  }
}

// With no user set, everything passes. Otherwise the value must match exactly, the word "Basic"
// included, as only header names are put in lower case.
bool HttpCamera::Authorized(const Request& request) const {
  if (options_.user.empty()) return true;
  auto it = request.headers.find("authorization");
  return it != request.headers.end() &&
         it->second == "Basic " + Base64(options_.user + ":" + options_.password);
}

bool HttpCamera::StreamItem(int fd, int number, const std::string& bytes) {
  // Items sent on this connection so far are counted by the caller through frames_; the fault
  // looks at the connection's own count, kept in a thread-local counter reset per connection.
  thread_local int sentOnConnection = 0;
  thread_local int connection = -1;
  if (connection != number) {
    connection = number;
    sentOnConnection = 0;
  }
  // With faultAfterFrames 3 and faultConnections 1, connection 0 gets three items and fails on the
  // fourth, while connection 1 is served normally. The count covers the connection's items from
  // all streaming routes.
  const bool faulty = options_.fault != HttpCameraOptions::Fault::kNone &&
                      (options_.faultConnections == 0 || number < options_.faultConnections) &&
                      sentOnConnection >= options_.faultAfterFrames;
  if (faulty) {
    switch (options_.fault) {
      case HttpCameraOptions::Fault::kCloseEarly:
        return false;
      case HttpCameraOptions::Fault::kStall:
        // The 5 ms poll keeps stop_ in view. The peek tells a closed connection from new data
        // without consuming it; a request that arrives is read and recorded but gets no answer.
        while (!stop_) {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 5) > 0) {
            char c;
            if (::recv(fd, &c, 1, MSG_PEEK) <= 0) return false;
            std::string ignored;
            Request r;
            if (!ReadRequest(fd, ignored, r)) return false;
          }
        }
        return false;
      case HttpCameraOptions::Fault::kGarbage: {
        // A fixed start value makes the noise the same on every faulty connection, so a failing
        // test can be repeated. These blocks do not count in frames_.
        std::uint32_t x = 0x12345678u;
        while (!stop_) {
          std::string g(512, '\0');
          for (char& c : g) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
          }
          if (!SendAll(fd, g)) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(options_.frameIntervalMs));
        }
        return false;
      }
      case HttpCameraOptions::Fault::kReset: {
        // Linger on with zero time makes the close at the end of Serve drop unsent data and send a
        // reset instead of a normal end.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        return false;
      }
      case HttpCameraOptions::Fault::kNone:
        break;
    }
  }
  if (!SendAll(fd, bytes)) return false;
  ++sentOnConnection;
  ++frames_;
  if (options_.itemsReadApart) WaitUntilPeerHasRead(fd, testing_support::kLongWait, stop_);
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.frameIntervalMs));
  return true;
}

void HttpCamera::Serve(int fd, int number) {
  currentConnection = number;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates the entry at once, so a connection that never sends a byte still shows up in
    // ConnectionBytes as an empty string.
    received_[number];
  }
  std::string pending;
  const std::string unauthorized =
      Reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"camera\"\r\n", "");
  bool keep = true;
  while (keep && !stop_) {
    Request request;
    if (!ReadRequest(fd, pending, request)) break;
    // The request is already recorded by now; the loop only keeps reading until the client closes
    // or the camera stops.
    if (options_.silent) continue;
    const std::string& target = request.target;

    if (target == "/index.html") {
      // The login page comes before the general check below, because without credentials it must
      // answer 200 and not 401.
      if (request.headers.count("authorization") == 0) {
        keep = SendAll(fd, Reply("200 OK", "", "<html>login</html>"));
      } else if (!Authorized(request)) {
        keep = SendAll(fd, unauthorized);
      } else if (!options_.loginReply.empty()) {
        keep = SendAll(fd, options_.loginReply);
      } else {
        const std::string cookie =
            options_.setCookie.empty() ? "" : "Set-Cookie: " + options_.setCookie + "\r\n";
        keep = SendAll(fd, Reply("200 OK", cookie, "<html>welcome</html>"));
      }
      // "Connection: Close" probes: the camera closes after its reply.
      if (request.headers.count("connection")) break;
      continue;
    }
    if (!Authorized(request)) {
      keep = SendAll(fd, unauthorized);
      continue;
    }
    if (target == options_.mjpegPath && !options_.jpegs.empty()) {
      if (!SendAll(fd,
                   "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; "
                   "boundary=kpframe\r\n\r\n"))
        break;
      // The reply has no total length, so the stream can end only with the connection: every way
      // out of this loop leaves the serving loop too.
      for (std::size_t i = 0; !stop_; ++i) {
        const std::string jpeg = AsText(options_.jpegs[i % options_.jpegs.size()]);
        const std::string part = "--kpframe\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                 std::to_string(jpeg.size()) + "\r\n\r\n" + jpeg + "\r\n";
        if (!StreamItem(fd, number, part)) break;
      }
      break;
    }
    if ((target == options_.snapshotPath || target == options_.cookiePicturePath) &&
        !options_.jpegs.empty()) {
      if (target == options_.cookiePicturePath && !options_.cookieValue.empty()) {
        auto it = request.headers.find("cookie");
        if (it == request.headers.end() || it->second != options_.cookieValue) {
          keep = SendAll(fd, Reply("403 Forbidden", "", ""));
          continue;
        }
      }
      // The index is shared by all connections. With two pictures, three requests get the first,
      // the second and the first again, whichever connections they come on.
      const int i = snapshotIndex_++;
      const std::string jpeg =
          AsText(options_.jpegs[static_cast<std::size_t>(i) % options_.jpegs.size()]);
      keep = StreamItem(fd, number, Reply("200 OK", "Content-Type: image/jpeg\r\n", jpeg));
      continue;
    }
    auto raw = options_.rawPaths.find(target);
    if (raw != options_.rawPaths.end()) {
      bool ok = true;
      // The chunks go out at least once. The test for an empty list keeps rawLoop from spinning
      // without ever sending or pausing.
      do {
        for (const Bytes& chunk : raw->second)
          if (!(ok = StreamItem(fd, number, AsText(chunk)))) break;
      } while (ok && options_.rawLoop && !stop_ && !raw->second.empty());
      if (!ok) break;
      continue;  // stays open; the next request (or the close) is read
    }
    if (!options_.pushPath.empty() && target == options_.pushPath) {
      if (!SendAll(fd, "HTTP/1.1 200 OK\r\n\r\n")) break;
      int to = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in dst{};
      dst.sin_family = AF_INET;
      dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      dst.sin_port = htons(static_cast<std::uint16_t>(options_.pushPort));
      // The poll at the end of each turn is both the pause between datagrams and the watch on the
      // client. It leaves the bytes unread, so the next ReadRequest finds the new request or the
      // close.
      for (std::size_t i = 0; !stop_ && !options_.datagrams.empty(); ++i) {
        const Bytes& d = options_.datagrams[i % options_.datagrams.size()];
        ::sendto(to, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
        ++datagrams_;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, options_.frameIntervalMs) > 0) break;  // another request, or closed
      }
      ::close(to);
      continue;
    }
    keep = SendAll(fd, Reply("200 OK", "", "OK"));
  }
  {
    // The socket leaves fds_ before it is closed. The other way round, the system could give the
    // number to a new connection and Stop would shut down the wrong one.
    std::lock_guard<std::mutex> lock(mutex_);
    fds_.erase(fd);
  }
  ::close(fd);
  // Lowered last, so OpenConnections() does not drop before the socket is really closed.
  --open_;
}

}  // namespace peers
