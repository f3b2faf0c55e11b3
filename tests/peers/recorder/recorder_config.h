// The configuration side of the simulated recording service, on top of RecorderPeer: the
// files it serves to a configuration download (the 12-byte header reply, the file with the
// end marker, the hosted-mode file that needs a login and password), the upload it receives
// ("TRF_BDD;name;" and the file bytes on one connection each, then "FIN_TRF;RELOAD;"), and
// the UDP datagrams a recorder sends to a viewer ("RELOAD", the zone alarms), from a chosen
// loopback address.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "recorder_peer.h"

namespace peers {

// How the recorder misbehaves for one file.
enum class ConfigFault {
  None,
  Refuse,      // the file request gets the end marker alone (no data)
  CloseEarly,  // half the announced bytes, then the connection closes
  Garbage,     // the header request gets a short reply that gives no length
  Missing,     // the header announces length 0: no such file here
  Oversized,   // the header announces 100,000,000 bytes; the file request gets the file and
               // filler up to 4,000,000 bytes, then the connection closes
};

class RecorderConfig {
 public:
  // Takes over the header, file and hosted-file requests and the upload on the peer.
  explicit RecorderConfig(RecorderPeer& peer);
  RecorderConfig(const RecorderConfig&) = delete;
  RecorderConfig& operator=(const RecorderConfig&) = delete;

  // A file as the recorder names it: ".\DONNEES\cameras_v1.dat", ".\leo.txt",
  // ".\DONNEES\PLANS\rdc.bmp". A file never set is announced with length 0.
  void SetFile(const std::string& path, const std::string& bytes);
  // A data file (".\DONNEES\" + name).
  void SetDataFile(const std::string& name, const std::string& bytes) {
    SetFile(".\\DONNEES\\" + name, bytes);
  }
  void SetFault(const std::string& path, ConfigFault fault);
  // The hosted-mode file request is served only with this login and password (as sent);
  // any other pair gets the end marker alone.
  void SetHostedUser(const std::string& login, const std::string& password);

  // Files received by the upload, by name, their count, and the names in the order their
  // connections came.
  std::map<std::string, std::string> Uploaded() const;
  std::size_t UploadCount() const;
  std::vector<std::string> UploadOrder() const;
  // "FIN_TRF;RELOAD;" requests received.
  int EndRequests() const;
  // Waits until the end request came; false after timeoutMs.
  bool WaitForEnd(int timeoutMs) const;

 private:
  void ServeHeader(RecorderConnection& c, const std::string& request);
  void ServeFile(RecorderConnection& c, const std::string& request, bool hosted);
  void ReceiveUpload(RecorderConnection& c, const std::string& request);

  RecorderPeer& peer_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, ConfigFault> faults_;
  std::string login_, password_;
  std::map<std::string, std::string> uploaded_;
  int endRequests_ = 0;
};

// One UDP datagram from fromAddress (a 127.x.y.z address; the port is the system's choice) to
// 127.0.0.1:port. False when it could not be sent.
bool SendDatagram(const std::string& fromAddress, int port, const std::string& bytes);

// The "%.250s" path field of a file request (the third field of a "MAGNETO;" request).
std::string ConfigRequestPath(const std::string& request);

}  // namespace peers
