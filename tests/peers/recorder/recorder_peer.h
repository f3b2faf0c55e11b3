// The recording service's side of the recorder protocol, for tests, on 127.0.0.1 and a port
// the system picks (or a preferred one).
//
// Every connection's request is read (a request is complete once it holds as many ";" as its
// keyword takes; a command, notice or upload is read until the viewer closes) and recorded,
// in arrival order. Live requests ("XNC", "XNC_WEB...", "SON", "MAG_ADSL_REDUIT") get a live
// stream of configurable chunks and keep-alives; file requests get their file and the end
// marker ("OCX_FICHIER": a 4-byte count first); blocks get their slice of the file; queries
// get their scripted reply. On request it misbehaves: refuses connections, closes right
// after the request, stalls, or sends garbage. A handler may take over any keyword.
#pragma once

#include <atomic>
#include <condition_variable>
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

enum class RecorderFault {
  None,
  CloseEarly,  // close right after reading the request
  Stall,       // keep the connection, send nothing
  Garbage,     // send bytes that follow no form (no marker, no count), then close
};

struct RecorderLive {
  std::string chunk = "LIVEDATA";  // bytes of one live chunk
  int chunkCount = -1;             // chunks to send, -1 without end
  int chunkIntervalMs = 5;
  int keepAliveIntervalMs = 0;    // > 0: a "BIDON" between chunks at this period
  bool keepAlivesOnly = false;    // no chunk, keep-alives only
  bool closeAfterChunks = false;  // close once chunkCount chunks were sent
};

// One accepted connection, as handlers see it.
class RecorderConnection {
 public:
  explicit RecorderConnection(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  bool Send(const std::string& bytes);
  // True when the viewer has closed its side (checked without waiting long).
  bool ViewerClosed(int waitMs);
  // Sleeps up to ms, or less when the peer stops or the viewer closes.
  void Pause(int ms);
  // Returns once the viewer has read every byte sent so far, so that what is sent next comes
  // as a read of its own however busy the machine (false after timeoutMs, when the peer
  // stops or the connection is gone).
  bool WaitRead(int timeoutMs);
  // Reads what the viewer still sends until it closes its side, at most timeoutMs (a request
  // read until the viewer closes may have been cut by the request reader's own deadline).
  std::string ReadRest(int timeoutMs);
  bool Stopping() const { return stop_; }
  // On a persistent connection (SetPersistent): the connection closes once the handler
  // returns, instead of waiting for the viewer's next request.
  void EndConnection() { ended_ = true; }
  bool Ended() const { return ended_; }

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  bool ended_ = false;
};

class RecorderPeer {
 public:
  using Handler = std::function<void(RecorderConnection&, const std::string& request)>;

  // Listens on the preferred port when it is free, else on a port the system picks.
  explicit RecorderPeer(int preferredPort = 0);
  ~RecorderPeer();
  RecorderPeer(const RecorderPeer&) = delete;
  RecorderPeer& operator=(const RecorderPeer&) = delete;

  int Port() const { return port_; }

  // Behaviour (set before the connections it should apply to).
  void SetLive(const RecorderLive& live);
  void SetFault(RecorderFault fault);
  void SetFile(const std::string& path, const std::string& content);
  void SetQueryReply(const std::string& request, const std::string& reply);
  void SetHandler(const std::string& keyword, Handler handler);
  // The handler of a keyword (empty when none), so that a later one may hand requests on.
  Handler HandlerFor(const std::string& keyword) const;
  // Stops listening: new connections are refused until refusing is switched off again (the
  // listener is opened again on the same port). Returns once the listener is in its new state.
  void SetRefuse(bool refuse);
  // The recorder goes away (down) as a stopped service does: new connections are refused
  // and every open one is cut (the viewer reads its end at once). Up again: it listens on
  // the same port. Returns once the listener is in its new state.
  void SetDown(bool down);
  // Persistent connections: once a reply (query, file, block or handler) is served, the
  // connection stays open and the next request on it is read and served in turn, until the
  // viewer closes (the query connection and the block fetcher's connection work that way).
  void SetPersistent(bool persistent);
  // A block request past the end of its file gets no reply at all (by default: the marker
  // alone).
  void SetBlockPastEndSilent(bool silent);

  // Every request text received so far, in order.
  std::vector<std::string> Requests() const;
  // Waits until at least count requests are recorded; false after timeoutMs.
  bool WaitForRequests(std::size_t count, int timeoutMs = testing_support::kLongWaitMs) const;
  // Waits until a recorded request satisfies pred; false after timeoutMs.
  bool WaitForRequest(const std::function<bool(const std::string&)>& pred,
                      int timeoutMs = testing_support::kLongWaitMs) const;
  int Connections() const { return connections_; }
  // Live connections open now.
  int LiveOpen() const { return liveOpen_; }

 private:
  void AcceptLoop();
  void SetListening(bool listening);
  void Serve(int fd, long sequence);
  // Reads one request; closed tells that the viewer closed its side.
  // Bytes after a complete request (a viewer may send its next request before the reply to
  // the previous one has been read) stay in pending for the next call.
  std::string ReadRequest(int fd, bool& closed, std::string& pending);
  void Record(long sequence, const std::string& text);
  void ServeLive(RecorderConnection& c);
  void ServeFile(RecorderConnection& c, const std::string& request);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refuse_{false};
  std::atomic<bool> persistent_{false};
  std::atomic<bool> blockPastEndSilent_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> liveOpen_{0};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::thread> workers_;
  std::set<int> open_;  // connections being served
  // Requests in the order their connections were accepted (each command comes on its own
  // connection, served by its own thread: arrival order alone would race).
  std::vector<std::pair<long, std::string>> requests_;
  long accepted_ = 0;
  bool listening_ = true;  // the accept loop's listener is open (under mutex_)
  RecorderLive live_;
  RecorderFault fault_ = RecorderFault::None;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> queries_;
  std::map<std::string, Handler> handlers_;
};

// ";" count of a complete request of the keyword (its first field or, for "MAGNETO", its
// first two); 0 for a keyword read until the viewer closes.
int RecorderRequestSemicolons(const std::string& head);

}  // namespace peers
