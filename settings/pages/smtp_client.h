// The settings program's SMTP client: one request at a time (connect, HELO, AUTH PLAIN, the
// mail), each carried out on the client's own worker thread over the blocking TCP client of
// the platform, its end reported on the main thread through OnRequestDone with the request
// and an error code (0: success). The caller starts the next request from that event, so the
// window that owns the client stays responsive during the whole exchange.
//
// Error codes: the server's reply code when it answered something else than the step's
// success code (535 for refused credentials...), else the platform's socket codes:
// 10061 refused, 10060 no answer in time, 11001 unknown host, 10053 connection lost,
// 10057 no connection.
//
// The password is kept only for the exchange: it is never logged or traced, and Abort and
// the destructor clear it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TRequeteSmtp { Aucune, Connect, Helo, Auth, Mail };

// Well-known socket error codes of the platform the system was designed on.
inline constexpr int kSmtpErreurDelai = 10060;
inline constexpr int kSmtpErreurRefus = 10061;
inline constexpr int kSmtpErreurHoteInconnu = 11001;
inline constexpr int kSmtpErreurConnexionPerdue = 10053;
inline constexpr int kSmtpErreurPasConnecte = 10057;

class TSmtpCli {
 public:
  TSmtpCli();
  ~TSmtpCli();
  TSmtpCli(const TSmtpCli&) = delete;
  TSmtpCli& operator=(const TSmtpCli&) = delete;

  // --- Settings (code page 1252 texts) ---
  std::string Host;
  std::string Port = "smtp";  // a number, or "smtp" for 25
  std::string LocalAddr = "0.0.0.0";
  std::string SignOn = "HELO";  // the name sent with HELO
  std::string Username;
  std::string Password;  // never logged
  std::string FromName;  // envelope sender (MAIL FROM): an address
  std::string HdrFrom;
  std::string HdrSender;
  std::string HdrReplyTo;
  std::string HdrTo;
  std::string HdrSubject;
  std::string CharSet = "iso-8859-1";
  std::vector<std::string> RcptName;     // envelope recipients (RCPT TO)
  std::vector<std::string> MailMessage;  // body lines
  std::vector<std::string> EmailFiles;   // attachments: none are sent by this client
  // Longest wait for the connection and for each reply.
  int DelaiMs = 15000;

  // The end of a request, on the main thread.
  std::function<void(TSmtpCli* client, TRequeteSmtp requete, int erreur)> OnRequestDone;

  // Starts a request; false (and no event) while another one runs.
  bool Connect();
  bool Helo();
  bool Auth();  // AUTH PLAIN with Username and Password
  bool Mail();  // MAIL FROM, RCPT TO for each recipient, DATA, headers and body
  // Drops the connection at once (no QUIT) and forgets the password; a request still running
  // ends without its event.
  void Abort();
  bool Occupe() const { return occupe_; }

  // The message text sent after DATA (headers, a blank line, the body; CR LF line ends, lines
  // beginning with "." doubled, without the final "."), for the headers' check.
  std::string TexteMessage() const;

 private:
  struct Etat;
  bool Demarre(TRequeteSmtp requete);

  std::shared_ptr<Etat> etat_;  // shared with the worker thread, which may outlive the client
  std::shared_ptr<bool> vivant_ = std::make_shared<bool>(true);  // read on the main thread
  bool occupe_ = false;
};

// Base64 of bytes (the AUTH PLAIN credentials).
std::string Base64(const std::string& octets);
