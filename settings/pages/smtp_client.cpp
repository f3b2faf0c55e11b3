/*
 * Runs each SMTP request as a job handed from the main thread to a detached worker. Demarre copies
 * the settings a request needs into a queue; Boucle takes jobs in order, Execute turns them into
 * SMTP lines, and Commande and LitReponse send a line and read its reply. The result goes back to
 * the main thread as a posted call. A generation number, raised by Abort, ties jobs, socket and
 * results together, so whatever belongs to an older generation is dropped. HELO, AUTH and the mail
 * need the connection a successful Connect left open.
 */
#include "settings/pages/smtp_client.h"

#include <string.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/net/resolve.h"
#include "platform/net/tcp_client.h"
#include "platform/text/format.h"
#include "platform/thread/thread.h"

namespace {

// A receive waits in short slices, so that an abort is seen at once.
constexpr int kTrancheMs = 20;
// Not a reply code: the request was abandoned (no event).
constexpr int kAbandon = -1;

// Clears a secret's bytes before its buffer goes.
void Efface(std::string& s) {
  // explicit_bzero is used because a plain memset on a buffer about to be dropped may be optimized
  // away. The bytes must be overwritten before clear(), which only resets the length.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// A header value on one line.
std::string UneLigne(const std::string& texte) {
  // CR and LF are dropped, not replaced: "a\r\nb" becomes "ab". Without this, a line break inside
  // a setting would start a new header or a new SMTP command.
  std::string r;
  for (char c : texte) {
    if (c != '\r' && c != '\n') r += c;
  }
  return r;
}

// Builds the Date header from fixed English names, since strftime would follow the program's
// locale. tm_gmtoff is in seconds east of UTC: -12600 gives -210 minutes, so sign '-', 210 / 60 =
// 03 and 210 % 60 = 30, written "-0330". The sign is taken apart first so that the division and
// the remainder work on a positive number.
std::string DateMessage() {
  static const char* const jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  localtime_r(&maintenant, &local);
  const long ecart = local.tm_gmtoff / 60;
  const long absolu = ecart < 0 ? -ecart : ecart;
  return plat::text::Format("%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", jours[local.tm_wday],
                            local.tm_mday, mois[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                            local.tm_min, local.tm_sec, ecart < 0 ? '-' : '+', absolu / 60,
                            absolu % 60);
}

}  // namespace

// Turns each three bytes into four characters of six bits and pads the tail with '='. The casts to
// unsigned char matter: a byte from 0x80 up could otherwise be negative and index before the
// table. An empty input gives an empty text.
std::string Base64(const std::string& octets) {
  static const char* const table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  std::size_t i = 0;
  // Written as i + 2 < size() because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < octets.size(); i += 3) {
    const auto a = static_cast<unsigned char>(octets[i]);
    const auto b = static_cast<unsigned char>(octets[i + 1]);
    const auto c = static_cast<unsigned char>(octets[i + 2]);
    r += table[a >> 2];
    r += table[((a & 3) << 4) | (b >> 4)];
    r += table[((b & 15) << 2) | (c >> 6)];
    r += table[c & 63];
  }
  // One or two bytes are left. For the single byte 77: 77 >> 2 = 19 is 'T', (77 & 3) << 4 = 16 is
  // 'Q', then two '=' give "TQ==". With two bytes the third character carries the last four bits
  // and one '=' follows.
  if (i < octets.size()) {
    const auto a = static_cast<unsigned char>(octets[i]);
    const bool deux = i + 1 < octets.size();
    const auto b = deux ? static_cast<unsigned char>(octets[i + 1]) : 0;
    r += table[a >> 2];
    r += table[((a & 3) << 4) | (b >> 4)];
    r += deux ? table[(b & 15) << 2] : '=';
    r += '=';
  }
  return r;
}

// What one request needs, copied on the main thread when it starts.
struct ParametresSmtp {
  std::string Host;
  std::string Port;
  std::string SignOn;
  std::string Username;
  std::string Password;
  std::string FromName;
  std::vector<std::string> Rcpt;
  std::string Message;
  int DelaiMs = 15000;
};

// State shared by the client and its worker. Verrou guards Travaux and Fin; Generation is atomic
// because the worker also reads it without the lock, in the middle of a request.
struct TSmtpCli::Etat {
  struct Travail {
    TRequeteSmtp Requete;
    std::uint64_t Generation;
    ParametresSmtp Parametres;
  };

  std::mutex Verrou;
  std::condition_variable Reveil;
  std::deque<Travail> Travaux;
  bool Fin = false;
  // Each abort starts a new generation: work and events of an older one are dropped.
  std::atomic<std::uint64_t> Generation{0};

  // Used by the worker thread only.
  plat::net::TcpClient Socket;
  // Generation under which the open connection was made; Boucle closes the socket when it no
  // longer matches the current one.
  std::uint64_t GenerationSocket = 0;
  // Received bytes not yet consumed as a reply. They stay here between calls, as one receive may
  // bring part of a reply or more than one.
  std::string Recu;

  static void Boucle(const std::shared_ptr<Etat>& etat, std::shared_ptr<bool> vivant,
                     TSmtpCli* client);
  int Execute(TRequeteSmtp requete, std::uint64_t generation, ParametresSmtp& p);
  int Connexion(std::uint64_t generation, const ParametresSmtp& p);
  int Commande(const std::string& ligne, std::initializer_list<int> attendus,
               std::uint64_t generation, int delaiMs);
  int LitReponse(std::uint64_t generation, int delaiMs);
  bool Abandonne(std::uint64_t generation) const { return Generation.load() != generation; }
};

// The thread is detached, so destroying the client never waits for a blocking network call. It
// holds its own reference to the state, and the client pointer is used only on the main thread
// after vivant_ has been checked.
TSmtpCli::TSmtpCli() : etat_(std::make_shared<Etat>()) {
  std::thread(Etat::Boucle, etat_, vivant_, this).detach();
}

TSmtpCli::~TSmtpCli() {
  *vivant_ = false;
  // Abort raises the generation before Fin is set, so the jobs still queued are discarded by the
  // worker instead of being sent.
  Abort();
  {
    std::lock_guard<std::mutex> l(etat_->Verrou);
    // Set under the lock so that the worker cannot test its wait condition and then miss the
    // wake-up.
    etat_->Fin = true;
  }
  etat_->Reveil.notify_all();
}

bool TSmtpCli::Connect() {
  return Demarre(TRequeteSmtp::Connect);
}
bool TSmtpCli::Helo() {
  return Demarre(TRequeteSmtp::Helo);
}
bool TSmtpCli::Auth() {
  return Demarre(TRequeteSmtp::Auth);
}
bool TSmtpCli::Mail() {
  return Demarre(TRequeteSmtp::Mail);
}

// Queues one request with a snapshot of its settings, so later changes to the client's fields do
// not reach a request already started. The password is copied for Auth only.
bool TSmtpCli::Demarre(TRequeteSmtp requete) {
  if (occupe_) return false;
  Etat::Travail t{requete, etat_->Generation.load(), {}};
  ParametresSmtp& p = t.Parametres;
  p.DelaiMs = DelaiMs;
  switch (requete) {
    case TRequeteSmtp::Connect:
      p.Host = Host;
      p.Port = Port;
      break;
    case TRequeteSmtp::Helo:
      p.SignOn = SignOn;
      break;
    case TRequeteSmtp::Auth:
      p.Username = Username;
      p.Password = Password;
      break;
    case TRequeteSmtp::Mail:
      p.FromName = FromName;
      p.Rcpt = RcptName;
      p.Message = TexteMessage();
      break;
    // Aucune is reserved for Abort and is refused here before occupe_ is set, otherwise the client
    // would stay busy with no event to free it.
    case TRequeteSmtp::Aucune:
      return false;
  }
  occupe_ = true;
  {
    std::lock_guard<std::mutex> l(etat_->Verrou);
    etat_->Travaux.push_back(std::move(t));
  }
  etat_->Reveil.notify_all();
  return true;
}

// The generation is raised before the empty job is queued, so that job carries the new number and
// a Connect started right afterwards is queued behind the closing of the old socket. As the
// password is cleared, it must be set again before the next Auth.
void TSmtpCli::Abort() {
  Efface(Password);
  occupe_ = false;
  ++etat_->Generation;
  {
    // An empty request lets the worker close the connection of the older generation.
    std::lock_guard<std::mutex> l(etat_->Verrou);
    etat_->Travaux.push_back({TRequeteSmtp::Aucune, etat_->Generation.load(), {}});
  }
  etat_->Reveil.notify_all();
}

std::string TSmtpCli::TexteMessage() const {
  std::string m;
  // With toujours set, the header is written even when its value is empty; the others are left
  // out.
  auto entete = [&m](const char* nom, const std::string& valeur, bool toujours) {
    if (!toujours && valeur.empty()) return;
    m += std::string(nom) + ": " + UneLigne(valeur) + "\r\n";
  };
  entete("From", HdrFrom, true);
  entete("Sender", HdrSender, false);
  entete("Reply-To", HdrReplyTo, false);
  entete("To", HdrTo, true);
  entete("Subject", HdrSubject, true);
  entete("Date", DateMessage(), true);
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=\"" + UneLigne(CharSet) + "\"\r\n";
  m += "Content-Transfer-Encoding: 7bit\r\n";
  m += "X-Priority: 3 (Normal)\r\n";
  m += "\r\n";
  for (const std::string& ligne : MailMessage) {
    // A line beginning with "." is doubled so that it cannot end the data.
    if (!ligne.empty() && ligne[0] == '.') m += '.';
    m += UneLigne(ligne) + "\r\n";
  }
  return m;
}

// --- Worker thread ---------------------------------------------------------------------

void TSmtpCli::Etat::Boucle(const std::shared_ptr<Etat>& etatPartage, std::shared_ptr<bool> vivant,
                            TSmtpCli* client) {
  std::shared_ptr<Etat> etat = etatPartage;  // keeps the state as long as the thread runs
  for (;;) {
    Travail t;
    {
      std::unique_lock<std::mutex> l(etat->Verrou);
      etat->Reveil.wait(l, [&] { return etat->Fin || !etat->Travaux.empty(); });
      // Fin alone does not end the loop: the queue is emptied first, which also clears the
      // password copies of the jobs dropped.
      if (etat->Travaux.empty()) break;  // Fin
      t = std::move(etat->Travaux.front());
      etat->Travaux.pop_front();
    }
    // A connection of an older generation is dropped without a word.
    if (etat->Socket.IsOpen() && etat->GenerationSocket != etat->Generation.load()) {
      etat->Socket.Close();
      // Leftover bytes of the old connection would otherwise be read as the first reply of the
      // next one.
      etat->Recu.clear();
    }
    if (t.Requete == TRequeteSmtp::Aucune || etat->Abandonne(t.Generation)) {
      Efface(t.Parametres.Password);
      continue;
    }
    const int erreur = etat->Execute(t.Requete, t.Generation, t.Parametres);
    Efface(t.Parametres.Password);
    if (erreur == kAbandon) continue;
    const TRequeteSmtp requete = t.Requete;
    const std::uint64_t generation = t.Generation;
    // The generation is tested again on the main thread, since Abort may run between the post and
    // this call. vivant comes first because client may be gone. occupe_ is cleared before the
    // event so that its handler can start the next request.
    plat::PostToMainThread([etat, vivant, client, requete, generation, erreur] {
      if (!*vivant || etat->Generation.load() != generation) return;
      client->occupe_ = false;
      if (client->OnRequestDone) client->OnRequestDone(client, requete, erreur);
    });
  }
  etat->Socket.Close();
}

int TSmtpCli::Etat::Execute(TRequeteSmtp requete, std::uint64_t generation, ParametresSmtp& p) {
  if (requete == TRequeteSmtp::Connect) return Connexion(generation, p);
  if (!Socket.IsOpen()) return kSmtpErreurPasConnecte;
  switch (requete) {
    case TRequeteSmtp::Helo:
      return Commande("HELO " + UneLigne(p.SignOn), {250}, generation, p.DelaiMs);
    case TRequeteSmtp::Auth: {
      // The credentials are a zero byte, the user, a zero byte and the password; std::string(1,
      // '\0') is needed because the literal "\0" would append nothing. User "ab" with password
      // "cd" makes six bytes, encoded as "AGFiAGNk".
      std::string jeton = std::string(1, '\0') + p.Username + std::string(1, '\0') + p.Password;
      std::string ligne = "AUTH PLAIN " + Base64(jeton);
      Efface(jeton);
      const int r = Commande(ligne, {235}, generation, p.DelaiMs);
      Efface(ligne);
      return r;
    }
    case TRequeteSmtp::Mail: {
      // Each step runs only while r is 0, so the first refusal ends the mail and its code is
      // returned; one refused recipient is enough.
      int r = Commande("MAIL FROM:<" + UneLigne(p.FromName) + ">", {250}, generation, p.DelaiMs);
      for (std::size_t i = 0; r == 0 && i < p.Rcpt.size(); ++i) {
        r = Commande("RCPT TO:<" + UneLigne(p.Rcpt[i]) + ">", {250, 251}, generation, p.DelaiMs);
      }
      if (r == 0) r = Commande("DATA", {354}, generation, p.DelaiMs);
      if (r == 0) {
        // The message always ends with CR LF, so the added "." stands alone on its line and ends
        // the data. The empty command after it sends nothing and waits for the server's verdict.
        if (!Socket.SendAll(p.Message + ".\r\n", p.DelaiMs)) return kSmtpErreurConnexionPerdue;
        r = Commande("", {250}, generation, p.DelaiMs);
      }
      return r;
    }
    default:
      return kSmtpErreurPasConnecte;
  }
}

int TSmtpCli::Etat::Connexion(std::uint64_t generation, const ParametresSmtp& p) {
  Socket.Close();
  Recu.clear();
  int port = 25;
  if (strcasecmp(p.Port.c_str(), "smtp") != 0) {
    char* fin = nullptr;
    const long valeur = std::strtol(p.Port.c_str(), &fin, 10);
    // The whole text must be a number from 1 to 65535: "25x" stops strtol at the 'x', and "0" or
    // "70000" is out of range.
    if (p.Port.empty() || fin == nullptr || *fin != '\0' || valeur < 1 || valeur > 65535) {
      return kSmtpErreurRefus;
    }
    port = static_cast<int>(valeur);
  }
  const std::optional<std::string> adresse = plat::net::ResolveFirstIPv4(p.Host);
  if (p.Host.empty() || !adresse) return kSmtpErreurHoteInconnu;
  const auto debut = std::chrono::steady_clock::now();
  if (!Socket.Connect(*adresse, port, p.DelaiMs)) {
    const auto duree = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - debut)
                           .count();
    if (Abandonne(generation)) return kAbandon;
    // Connect only tells that it failed, so the elapsed time tells why. With a 15000 ms limit, a
    // failure after 14985 ms gives 15005 >= 15000, a timeout; one after 300 ms counts as refused.
    return duree + kTrancheMs >= p.DelaiMs ? kSmtpErreurDelai : kSmtpErreurRefus;
  }
  GenerationSocket = generation;
  // The server speaks first.
  return Commande("", {220}, generation, p.DelaiMs);
}

// Sends one line, if any, and waits for its reply: 0 when the code is an expected one, else the
// code itself. Socket errors from LitReponse pass through unchanged and, having five digits,
// cannot be taken for a three-digit reply code.
int TSmtpCli::Etat::Commande(const std::string& ligne, std::initializer_list<int> attendus,
                             std::uint64_t generation, int delaiMs) {
  if (Abandonne(generation)) return kAbandon;
  if (!ligne.empty()) {
    std::string envoi = ligne + "\r\n";
    const bool ok = Socket.SendAll(envoi, delaiMs);
    // The line may hold the encoded credentials, so this copy is cleared whether or not the send
    // worked.
    Efface(envoi);
    if (!ok) return kSmtpErreurConnexionPerdue;
  }
  const int code = LitReponse(generation, delaiMs);
  if (code == kAbandon) return kAbandon;
  for (int attendu : attendus) {
    if (code == attendu) return 0;
  }
  return code;
}

// Looks for a complete reply in Recu before each receive, so one already buffered is returned
// without touching the socket. The deadline covers the whole reply, not each receive.
int TSmtpCli::Etat::LitReponse(std::uint64_t generation, int delaiMs) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(delaiMs);
  for (;;) {
    // A reply is complete at its last line: three digits and a blank (or nothing more).
    std::size_t debut = 0;
    for (std::size_t fin = Recu.find('\n'); fin != std::string::npos;
         fin = Recu.find('\n', debut)) {
      std::string l = Recu.substr(debut, fin - debut);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      debut = fin + 1;
      // In "250-a" then "250 b", the '-' marks the first line as continued and only the second
      // ends the reply. Nothing is erased until that last line is there, so an incomplete reply is
      // scanned again from its start after the next receive.
      const bool derniere = l.size() < 4 || l[3] != '-';
      if (!derniere) continue;
      Recu.erase(0, debut);
      const bool chiffres = l.size() >= 3 && l[0] >= '0' && l[0] <= '9' && l[1] >= '0' &&
                            l[1] <= '9' && l[2] >= '0' && l[2] <= '9';
      if (!chiffres) return kSmtpErreurConnexionPerdue;
      return (l[0] - '0') * 100 + (l[1] - '0') * 10 + (l[2] - '0');
    }
    if (Abandonne(generation)) return kAbandon;
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    if (reste <= 0) return kSmtpErreurDelai;
    char tampon[1024];
    const std::int64_t n = Socket.Receive(
        tampon, sizeof tampon, static_cast<int>(reste < kTrancheMs ? reste : kTrancheMs));
    if (n < 0) return kSmtpErreurConnexionPerdue;
    // Zero bytes alone only means that the slice passed without data; the connection is lost only
    // if the peer has closed it.
    if (n == 0 && Socket.PeerClosed()) return kSmtpErreurConnexionPerdue;
    Recu.append(tampon, static_cast<std::size_t>(n));
    if (Recu.size() > 65536) return kSmtpErreurConnexionPerdue;  // no reply is this long
  }
}
