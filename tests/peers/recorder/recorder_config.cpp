/*
 * Gives a RecorderPeer the configuration side of a recorder: it serves files set by the test and
 * collects the files a client uploads. The constructor registers one handler per request kind, and
 * the peer calls them on its connections' threads. The test sets files, faults and the hosted
 * login, and reads back the uploads and end requests, all under mutex_. The handlers copy what
 * they need under that lock and send or receive without it, so a slow client holds up neither the
 * test nor other connections.
 */
#include "recorder_config.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "recorder_fields.h"

namespace peers {

namespace {

// Ends every file reply that is sent whole. Sent alone it answers a refusal, and also an unknown
// or empty file, so the client cannot tell these apart by the reply.
const std::string kMarker = "##HORSLIMITE##";


// Lowest byte first whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00.
std::string Le32(std::uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

}  // namespace

std::string ConfigRequestPath(const std::string& request) {
  return RequestField(request, 2);
}

// The handlers keep a pointer to this object, so it must live as long as the peer may still call
// them.
RecorderConfig::RecorderConfig(RecorderPeer& peer) : peer_(peer) {
  peer_.SetHandler("MAGNETO;FIC_INFO",
                   [this](RecorderConnection& c, const std::string& r) { ServeHeader(c, r); });
  peer_.SetHandler("MAGNETO;FICHIER",
                   [this](RecorderConnection& c, const std::string& r) { ServeFile(c, r, false); });
  peer_.SetHandler("MAGNETO;CAM_HEB",
                   [this](RecorderConnection& c, const std::string& r) { ServeFile(c, r, true); });
  peer_.SetHandler("TRF_BDD",
                   [this](RecorderConnection& c, const std::string& r) { ReceiveUpload(c, r); });
  peer_.SetHandler("FIN_TRF", [this](RecorderConnection& c, const std::string& r) {
    // The rest is read before the lock is taken. Only the exact text counts as an end request; a
    // longer or cut one is ignored.
    const std::string all = r + c.ReadRest(2000);
    std::lock_guard<std::mutex> lock(mutex_);
    if (all == "FIN_TRF;RELOAD;") ++endRequests_;
  });
}

void RecorderConfig::SetFile(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = bytes;
}

// One fault per path, kept until it is replaced; setting None makes the path behave normally
// again.
void RecorderConfig::SetFault(const std::string& path, ConfigFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[path] = fault;
}

void RecorderConfig::SetHostedUser(const std::string& login, const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_ = login;
  password_ = password;
}

std::map<std::string, std::string> RecorderConfig::Uploaded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploaded_;
}

std::vector<std::string> RecorderConfig::UploadOrder() const {
  // Each file comes on its own connection, served by its own thread: the peer's record of
  // requests keeps the order the connections were accepted in.
  std::vector<std::string> order;
  // Lists each upload request, so a file sent twice appears twice here but counts once in
  // UploadCount.
  for (const std::string& r : peer_.Requests()) {
    if (r.rfind("TRF_BDD;", 0) == 0) order.push_back(RequestField(r, 1));
  }
  return order;
}

std::size_t RecorderConfig::UploadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploaded_.size();
}

int RecorderConfig::EndRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return endRequests_;
}

// EndRequests takes the lock itself, so this must not be called with mutex_ held. The count is
// never reset: once an end request has come, later calls return true at once.
bool RecorderConfig::WaitForEnd(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (EndRequests() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, for a request that came during the final sleep or when the timeout is 0.
  return EndRequests() > 0;
}

void RecorderConfig::ServeHeader(RecorderConnection& c, const std::string& request) {
  const std::string path = ConfigRequestPath(request);
  std::string content;
  bool known = false;
  ConfigFault fault = ConfigFault::None;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto f = files_.find(path);
    if (f != files_.end()) {
      content = f->second;
      known = true;
    }
    auto d = faults_.find(path);
    if (d != faults_.end()) fault = d->second;
  }
  if (fault == ConfigFault::Garbage) {
    // Six bytes of text where the client expects three 4-byte numbers, so the header is both wrong
    // and too short.
    c.Send("ERREUR");
  } else {
    // Frame count and duration mean nothing for a configuration file.
    std::uint32_t length =
        known && fault != ConfigFault::Missing ? static_cast<std::uint32_t>(content.size()) : 0;
    // Comes after the normal length, so it also applies to a path with no file. An unknown file
    // otherwise announces 0, just like an empty one.
    if (fault == ConfigFault::Oversized) length = 100'000'000;
    c.Send(Le32(0) + Le32(0) + Le32(length));
  }
  c.ViewerClosed(200);
}

void RecorderConfig::ServeFile(RecorderConnection& c, const std::string& request, bool hosted) {
  const std::string path = ConfigRequestPath(request);
  std::string content;
  ConfigFault fault = ConfigFault::None;
  bool allowed = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto f = files_.find(path);
    if (f != files_.end()) content = f->second;
    auto d = faults_.find(path);
    if (d != faults_.end()) fault = d->second;
    // Compared under the lock because SetHostedUser may change both values meanwhile. Requests
    // that are not hosted skip the check.
    if (hosted) allowed = RequestField(request, 3) == login_ && RequestField(request, 4) == password_;
  }
  // Refusal is tested first, so wrong credentials win over any other fault set for the path.
  if (!allowed || fault == ConfigFault::Refuse) {
    c.Send(kMarker);
  } else if (fault == ConfigFault::Oversized) {
    std::string reply = content;
    // Filled up with X to 4,000,000 bytes, whatever length ServeHeader announced.
    reply.resize(4'000'000, 'X');
    c.Send(reply);
    return;  // closed at once, no marker
  } else if (fault == ConfigFault::CloseEarly) {
    // The half is rounded down: of 5 bytes, 2 are sent.
    c.Send(content.substr(0, content.size() / 2));
    return;  // closed at once, no marker
  } else {
    // Missing and Garbage change only the header reply; here such a file is still sent whole.
    c.Send(content + kMarker);
  }
  c.ViewerClosed(200);
}

void RecorderConfig::ReceiveUpload(RecorderConnection& c, const std::string& request) {
  const std::string all = request + c.ReadRest(5000);
  // "TRF_BDD;" name ";" then the file bytes.
  const std::size_t first = all.find(';');
  // For "TRF_BDD;a.txt;xyz" the separators are at 7 and 13, so the name is the 5 characters from 8
  // and the content is "xyz". Later semicolons belong to the file. Without a second one nothing is
  // stored.
  const std::size_t second = first == std::string::npos ? first : all.find(';', first + 1);
  if (second == std::string::npos) return;
  const std::string name = all.substr(first + 1, second - first - 1);
  std::lock_guard<std::mutex> lock(mutex_);
  // A second upload under the same name replaces the first.
  uploaded_[name] = all.substr(second + 1);
}

bool SendDatagram(const std::string& fromAddress, int port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_port = 0;
  // Port 0 lets the system pick the source port. A text that is not a dotted IPv4 address fails
  // before bind is tried.
  if (::inet_pton(AF_INET, fromAddress.c_str(), &from.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) < 0) {
    ::close(fd);
    return false;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const ssize_t n =
      ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
  return n == static_cast<ssize_t>(bytes.size());
}

}  // namespace peers
