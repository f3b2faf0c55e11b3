/*
 * Plays the recorder over real loopback sockets: one accept thread hands each connection to a
 * worker thread of its own, which reads a request, records it and answers it. A handler set for
 * the request's keyword goes first; without one, the scripted fault, the live stream or the file
 * and query replies apply. Tests change the script from their own thread, so the script, the
 * request log and the open sockets are shared under mutex_, while changed_ wakes those who wait
 * for a request or for the listener's state. Loops poll in short steps and look at stop_ in
 * between, which lets the destructor join the threads.
 */
#include "recorder_peer.h"

#include "tests/peers/listener.h"
#include "tests/peers/socket_read.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

// Each test is a prefix match at position 0. "XNC_WEB" goes without its ";" so that "XNC_WEB_4"
// and "XNC_WEB_16" match too.
bool IsLive(const std::string& r) {
  return r.rfind("XNC;", 0) == 0 || r.rfind("XNC_WEB", 0) == 0 || r.rfind("SON;", 0) == 0 ||
         r.rfind("MAG_ADSL_REDUIT;", 0) == 0;
}

// "SON;1;" gives "SON" and "MAGNETO;FICHIER;a;" gives "MAGNETO;FICHIER". While the second ";" has
// not come, "MAGNETO;FIC" gives plain "MAGNETO", which has no entry in the count table, so the
// reader goes on reading.
std::string Keyword(const std::string& r) {
  std::size_t p = r.find(';');
  if (p == std::string::npos) return r;
  if (r.compare(0, p, "MAGNETO") == 0) {
    std::size_t q = r.find(';', p + 1);
    if (q != std::string::npos) return r.substr(0, q);
  }
  return r.substr(0, p);
}

// The n-th ";"-ended field (0 = keyword).
std::string Field(const std::string& r, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = r.find(';', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  std::size_t end = r.find(';', start);
  // A last field without its closing ";" is still returned, up to the end of the text.
  return r.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// The counts include the ";" inside a two-part keyword: "MAGNETO;FICHIER;path;" holds three. A
// keyword that arrived in part finds no entry and gives 0, so ReadRequest asks again after each
// read.
int RecorderRequestSemicolons(const std::string& head) {
  static const std::map<std::string, int> kCounts = {
      {"XNC", 2},
      {"XNC_WEB", 4},
      {"XNC_WEB_4", 4},
      {"XNC_WEB_16", 4},
      {"SON", 2},
      {"MAG_ADSL_REDUIT", 7},
      {"OCX_FICHIER", 3},
      {"MAGNETO;FICHIER", 3},
      {"MAGNETO;FIC_INFO", 3},
      {"MAGNETO;CAM_HEB", 5},
      {"MAGNETO;FIC_BLOC", 4},
      {"MAGNETO;AL_HEURE", 6},
      {"MAGNETO;AL_24HEURE", 5},
      {"MAGNETO;AL_60MINUTE", 7},
      {"MAGNETO;AL_MINUTE", 8},
      {"MAGNETO;DENS_MINUTE", 6},
      {"MAGNETO;AL_JOURNEE", 6},
      {"MAGNETO;RECAP_CRD", 6},
      {"MAGNETO;RECAP_CAISSE", 6},
      {"MAGNETO;RECAP_AXC", 5},
  };
  auto it = kCounts.find(Keyword(head));
  return it == kCounts.end() ? 0 : it->second;
}

bool RecorderConnection::Send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a viewer that
    // has gone into an error return; without it SIGPIPE would end the whole test process.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A read of 0 bytes is the viewer's orderly close, and an error other than "nothing yet" or an
// interruption counts as gone. Bytes that do arrive are taken off the socket and dropped, so a
// call made while a request is on its way loses that part of it.
bool RecorderConnection::ViewerClosed(int waitMs) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  char b[4096];
  ssize_t n = ::recv(fd_, b, sizeof b, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

void RecorderConnection::Pause(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!stop_ && Clock::now() < end) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    // Waits at most 10 ms at a time, to notice stop_ soon. The clamp also covers a clock that
    // passed the end since the loop test, since poll takes a negative wait as endless.
    if (ViewerClosed(std::clamp(left, 0, 10))) return;
  }
}

bool RecorderConnection::WaitRead(int timeoutMs) {
  return WaitUntilPeerHasRead(fd_, std::chrono::milliseconds(timeoutMs), stop_);
}

// What was gathered is returned however the reading ends: by the viewer's close, a socket error,
// the deadline or the peer's stop.
std::string RecorderConnection::ReadRest(int timeoutMs) {
  std::string rest;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!stop_ && Clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char b[65536];
    ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.append(b, static_cast<std::size_t>(n));
  }
  return rest;
}

// The listener is opened before the thread starts, so AcceptLoop finds listenFd_ and port_ already
// written.
RecorderPeer::RecorderPeer(int preferredPort) {
  listenFd_ = ListenLoopbackPreferred(preferredPort, 64, &port_);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined first, after which no worker can be added. The workers are then
// joined without the lock, because each of them needs mutex_ to record its request and to leave
// open_; joining under it would block for good.
RecorderPeer::~RecorderPeer() {
  stop_ = true;
  acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

void RecorderPeer::SetLive(const RecorderLive& live) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_ = live;
}
void RecorderPeer::SetFault(RecorderFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
}
void RecorderPeer::SetFile(const std::string& path, const std::string& content) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = content;
}
// The reply is found by the whole request text, every ";" included, not by its keyword.
void RecorderPeer::SetQueryReply(const std::string& request, const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queries_[request] = reply;
}
// The keyword has the form Keyword() gives, such as "MAGNETO;FICHIER". A second handler for it
// replaces the first, and it runs on the thread of the connection served.
void RecorderPeer::SetHandler(const std::string& keyword, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[keyword] = std::move(handler);
}
RecorderPeer::Handler RecorderPeer::HandlerFor(const std::string& keyword) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handlers_.find(keyword);
  return it == handlers_.end() ? Handler() : it->second;
}
void RecorderPeer::SetRefuse(bool refuse) {
  // Returns once the accept loop has closed (or opened again) the listener, so that the
  // caller's next connection attempt meets the new state, however slow the machine.
  std::unique_lock<std::mutex> lock(mutex_);
  refuse_ = refuse;
  changed_.wait_for(lock, testing_support::kLongWait,
                    [&] { return stop_ || listening_ == !refuse; });
}
// Refusing comes first, so that no connection can slip in after the cut. The sockets are shut
// down, not closed: each descriptor belongs to its worker, which wakes on the shutdown and closes
// it itself.
void RecorderPeer::SetDown(bool down) {
  SetRefuse(down);
  if (!down) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}
void RecorderPeer::SetPersistent(bool persistent) {
  persistent_ = persistent;
}
void RecorderPeer::SetBlockPastEndSilent(bool silent) {
  blockPastEndSilent_ = silent;
}

std::vector<std::string> RecorderPeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& r : requests_) texts.push_back(r.second);
  return texts;
}

bool RecorderPeer::WaitForRequests(std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

// The predicate runs with mutex_ held, so it must not call methods of this peer that lock it, such
// as Requests().
bool RecorderPeer::WaitForRequest(const std::function<bool(const std::string&)>& pred,
                                  int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(requests_.begin(), requests_.end(),
                       [&](const auto& r) { return pred(r.second); });
  });
}

void RecorderPeer::Record(long sequence, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the log sorted by sequence: when the worker of connection 1 records before that of
    // connection 0, the later entry is put in front.
    auto at =
        std::upper_bound(requests_.begin(), requests_.end(), sequence,
                         [](long s, const std::pair<long, std::string>& r) { return s < r.first; });
    requests_.insert(at, {sequence, text});
  }
  changed_.notify_all();
}

void RecorderPeer::SetListening(bool listening) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The accept loop calls this on each turn, so an unchanged state returns without waking the
    // waiters.
    if (listening_ == listening) return;
    listening_ = listening;
  }
  changed_.notify_all();
}

// While this thread runs it alone touches listenFd_, which needs no lock for that reason; -1 means
// closed.
void RecorderPeer::AcceptLoop() {
  while (!stop_) {
    if (refuse_) {
      if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
      }
      SetListening(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (listenFd_ < 0) {
      int port = 0;
      // Asks for port_ again, so that viewers find the recorder where it was. A failed attempt is
      // repeated after 5 ms.
      listenFd_ = ListenLoopback(port_, 64, &port);
      if (listenFd_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
    }
    SetListening(true);
    pollfd p{listenFd_, POLLIN, 0};
    // The 20 ms limit bounds how long a change of stop_ or refuse_ goes unseen.
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    const long sequence = accepted_++;
    open_.insert(fd);  // with the accept: a cut made once the listener is closed reaches it
    workers_.emplace_back([this, fd, sequence] { Serve(fd, sequence); });
  }
}

std::string RecorderPeer::ReadRequest(int fd, bool& closed, std::string& pending) {
  // Complete when it holds its ";" count; otherwise until the viewer closes (commands,
  // notices, uploads) or 1 s passes.
  std::string request;
  request.swap(pending);
  // One deadline for the whole request, not one for each read.
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
  closed = false;
  while (!stop_ && Clock::now() < deadline) {
    int need = request.empty() ? 0 : RecorderRequestSemicolons(request);
    if (need > 0 && std::count(request.begin(), request.end(), ';') >= need) {
      std::size_t end = 0;
      // Cuts right after the last ";" needed. With a count of 3, "MAGNETO;FICHIER;a;SON;1;" gives
      // the request "MAGNETO;FICHIER;a;" and leaves "SON;1;" in pending.
      for (int i = 0; i < need; ++i) end = request.find(';', end) + 1;
      pending = request.substr(end);
      request.resize(end);
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char b[65536];
    ssize_t n = ::recv(fd, b, sizeof b, 0);
    if (n <= 0) {
      closed = true;
      break;
    }
    request.append(b, static_cast<std::size_t>(n));
  }
  return request;
}

void RecorderPeer::Serve(int fd, long sequence) {
  RecorderConnection c(fd, stop_);
  bool first = true;
  std::string pending;
  while (!stop_) {
    bool closed = false;
    std::string request;
    if (first) {
      request = ReadRequest(fd, closed, pending);
    } else {
      // Next request of a persistent connection: wait for it as long as the viewer keeps
      // the connection.
      pollfd p{fd, POLLIN, 0};
      // Bytes left over from the previous read are a request already begun, so they are handled
      // without waiting for the socket.
      if (pending.empty() && ::poll(&p, 1, 10) <= 0) continue;
      request = ReadRequest(fd, closed, pending);
      if (request.empty()) break;
      // A later request takes its number when it has been read. The lock ends with this block,
      // before Record takes the same mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      sequence = accepted_++;
    }
    first = false;
    // Recorded before it is answered: a test that has seen the reply finds the request in the log.
    Record(sequence, request);

    Handler handler;
    RecorderFault fault;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Handler and fault are copied under the lock and used outside it, so a slow handler holds
      // up no other connection and may call the peer's own setters.
      auto it = handlers_.find(Keyword(request));
      if (it != handlers_.end()) handler = it->second;
      fault = fault_;
    }
    bool served = false;
    if (handler) {
      // A handler also gets requests the viewer ended by closing, and the scripted fault does not
      // touch it.
      handler(c, request);
      served = true;
    } else if (!closed && RecorderRequestSemicolons(request) > 0) {
      if (fault == RecorderFault::CloseEarly) {
        // nothing
      } else if (fault == RecorderFault::Stall) {
        while (!stop_ && !c.ViewerClosed(10)) {
        }
      } else if (fault == RecorderFault::Garbage) {
        std::string junk;
        // A fixed pattern, the same on each run: 7, 138, 13 and so on. As 131 is odd, each run of
        // 256 bytes holds every byte value once.
        for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
        c.Send(junk);
      } else if (IsLive(request)) {
        ServeLive(c);
      } else {
        ServeFile(c, request);
        served = true;
      }
    }
    // Live streams, faults and commands without a handler leave served false, so their connections
    // close even in persistent mode.
    if (closed || !served || !persistent_ || c.Ended()) break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaves open_ before the close: the system may give the number to a new socket at once, and
    // SetDown would then cut the wrong one.
    open_.erase(fd);
  }
  ::close(fd);
}

// Longest wait for the viewer to read a piece that must arrive as a read of its own.
constexpr int kSeparateReadMs = 5000;

void RecorderPeer::ServeLive(RecorderConnection& c) {
  RecorderLive live;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Works on a copy, so a later SetLive changes only streams that start after it.
    live = live_;
  }
  ++liveOpen_;
  int sent = 0;
  while (!c.Stopping()) {
    const bool chunksLeft = !live.keepAlivesOnly && (live.chunkCount < 0 || sent < live.chunkCount);
    const int gap = live.keepAliveIntervalMs > 0 ? live.keepAliveIntervalMs : 0;
    if (chunksLeft) {
      if (!c.Send(live.chunk)) break;
      ++sent;
      // With keep-alives on, their period replaces the chunk interval: at 50 ms, a chunk, 50 ms,
      // "BIDON", 50 ms, then the next chunk.
      c.Pause(gap > 0 ? gap : live.chunkIntervalMs);
    } else if (live.closeAfterChunks && !live.keepAlivesOnly) {
      break;
    } else if (gap == 0) {
      c.Pause(10);  // silent
    }
    // A keep-alive always stands apart, with a pause on both sides: a read of its own (glued
    // to other bytes it would be data), so it leaves once the viewer has read what came
    // before, and what follows once the viewer has read it, however busy the machine. (A
    // viewer that stops reading only slows the keep-alives down.)
    if (gap > 0) {
      c.WaitRead(kSeparateReadMs);
      if (c.ViewerClosed(0) || !c.Send("BIDON")) break;
      c.WaitRead(kSeparateReadMs);
      c.Pause(gap);
    }
    if (c.ViewerClosed(0)) break;
  }
  --liveOpen_;
}

void RecorderPeer::ServeFile(RecorderConnection& c, const std::string& request) {
  static const std::string kMarker = "##HORSLIMITE##";
  const std::string key = Keyword(request);
  // The path follows the keyword, so it is field 2 after a two-part "MAGNETO" keyword and field 1
  // after "OCX_FICHIER".
  std::string path = Field(request, key.rfind("MAGNETO;", 0) == 0 ? 2 : 1);
  std::string content;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Scripted replies come before files, whatever the keyword.
    auto q = queries_.find(request);
    if (q != queries_.end()) {
      c.Send(q->second);
      // The query connection stays open for the next query.
      return;
    }
    auto f = files_.find(path);
    if (f != files_.end()) {
      content = f->second;
      known = true;
    }
  }
  if (key == "OCX_FICHIER") {
    std::uint32_t n = known ? static_cast<std::uint32_t>(content.size()) : 0;
    std::string head(4, '\0');
    // Lowest byte first: a file of 300 bytes is announced as 2C 01 00 00, an unknown one as four
    // zero bytes.
    for (int i = 0; i < 4; ++i) head[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    c.Send(head + content);
  } else if (key == "MAGNETO;FIC_BLOC") {
    const std::size_t block = 1'500'000;
    std::size_t index = static_cast<std::size_t>(std::atoll(Field(request, 3).c_str()));
    // A file of 2,000,000 bytes has block 0 with 1,500,000 bytes and block 1 with 500,000; block 2
    // is past the end. An empty or unknown file is past its end from block 0 on.
    const bool past = index * block >= content.size();
    std::string part = past ? std::string() : content.substr(index * block, block);
    if (past && blockPastEndSilent_) {
      if (persistent_) return;
    } else {
      c.Send(part + kMarker);
    }
    if (persistent_) return;
  } else if (key == "MAGNETO;FIC_INFO") {
    c.Send(content);
  } else {
    c.Send(content + kMarker);
  }
  if (persistent_) return;
  // Let the viewer close first, so that the reply is never cut by a reset.
  c.ViewerClosed(200);
}

}  // namespace peers
