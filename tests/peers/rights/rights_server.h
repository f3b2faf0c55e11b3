// The outside rights server of a multi-zone installation, for tests, on 127.0.0.1 and a port
// the system picks.
//
// Each connection carries one login text "login=<name>pass=<password>soft=orvaleKP9" (no
// separators, no line end). The server records it, then answers with the reply given for that
// name and password ("user=<rights>@<camera flags>"), or with the default reply for any other
// pair. On request it stays silent, closes without a word, or sends its reply as several
// chunks with a pause between them.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace peers {

class RightsServerPeer {
 public:
  RightsServerPeer();
  ~RightsServerPeer();
  RightsServerPeer(const RightsServerPeer&) = delete;
  RightsServerPeer& operator=(const RightsServerPeer&) = delete;

  int Port() const { return port_; }

  void SetUser(const std::string& login, const std::string& password, const std::string& reply);
  // Reply to an unknown pair; empty: close without a reply.
  void SetDefaultReply(const std::string& reply);
  // Read the login and say nothing until the viewer gives up.
  void SetSilent(bool silent);
  // The next replies go out as these chunks, each sent on its own after a pause.
  void SetChunks(const std::vector<std::string>& chunks, int pauseMs = 50);

  // The login texts received, in order.
  std::vector<std::string> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<std::string> requests_;
  std::map<std::pair<std::string, std::string>, std::string> users_;
  std::string defaultReply_ = "ERREUR";
  bool silent_ = false;
  std::vector<std::string> chunks_;
  int chunkPauseMs_ = 50;
};

}  // namespace peers
