// A mail server's SMTP side, for tests, on 127.0.0.1 and a port the system picks.
//
// Each connection gets the greeting, then one reply per command line: HELO/EHLO, AUTH PLAIN
// (checked against user and password), MAIL FROM (refused with 530 while authRequired and not
// authenticated), RCPT TO, DATA (354, then the data up to the line "." and its reply), QUIT
// (221 and close); anything else 500. Every line received and every mail's data are recorded.
// Misbehaviour: a greeting or MAIL FROM reply held back for a while, a given reply code at
// any step, replies in several lines.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct SmtpPeerOptions {
  std::string user;
  std::string password;
  bool authRequired = false;
  int greetingCode = 220;
  int heloCode = 250;
  int mailCode = 250;
  int rcptCode = 250;
  int dataCode = 250;
  bool multiLine = false;  // greeting and HELO reply in two lines ("220-..." then "220 ...")
  int greetingDelayMs = 0;
  int mailDelayMs = 0;  // before the reply to MAIL FROM
};

class SmtpPeer {
 public:
  explicit SmtpPeer(SmtpPeerOptions options = {});
  ~SmtpPeer();
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  int Port() const { return port_; }
  // Command lines received, without their line end, in order (all connections).
  std::vector<std::string> Lines() const;
  // The data of each mail, as received (dot-stuffing undone, without the final ".").
  std::vector<std::string> Mails() const;
  int Connections() const { return connections_; }
  // Connections the client closed without QUIT.
  int DroppedWithoutQuit() const { return dropped_; }

 private:
  void Run();
  void Serve(int fd);

  SmtpPeerOptions options_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> dropped_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::string> mails_;
  std::thread thread_;
};

// A port of 127.0.0.1 on which nothing listens (bound, then closed).
int ClosedPort();

}  // namespace peers
