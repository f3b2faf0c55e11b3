// The demo installation: its recorder and cameras, what simulates each camera, and the
// records that describe them, written through the configuration store's own record code so
// that every program reads them as it reads a real installation's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demo {

// How a demo camera is reached: one of the transports of the camera engine.
enum class Transport {
  Rtsp,        // RTSP session, RTP interleaved on the RTSP connection
  Http,        // HTTP stream: raw H.264 or multipart motion JPEG
  HttpCookie,  // HTTP picture pull behind a login cookie
};

struct DemoCamera {
  std::int32_t id;           // record id the store gives it when the demo is laid out (1..)
  const char* label;         // also the camera's name on the recorder
  const char* driver;        // driver file of its model in the catalogue
  std::int32_t compression;  // 1 motion JPEG, 2 H.264
  Transport transport;
  bool ptz = false;  // pan-tilt-zoom on (its model has a pan-tilt-zoom family)
};

const std::vector<DemoCamera>& DemoCameras();

// The demo's cash register and access control, each filmed by one demo camera (by id): the
// recorder keeps the register's tickets and the access control's badges beside that camera's
// recordings of the demo's recorded day.
struct DemoTill {
  const char* label;
  std::int32_t code;  // carried by its tickets
  std::int32_t camera;
};
struct DemoAccess {
  const char* label;
  std::int32_t camera;
};
inline constexpr DemoTill kDemoTill{"Caisse accueil", 3, 1};  // Entree
inline constexpr DemoAccess kDemoAccess{"Porte bureau", 5};   // Bureau

// Ports the peers listen on, on 127.0.0.1.
struct DemoPorts {
  int recorder = 0;                     // video port (TCP)
  int configuration = 0;                // configuration port (UDP, "Reload")
  std::map<std::int32_t, int> cameras;  // by camera id
  bool operator==(const DemoPorts&) const = default;
};

// The ports the records give the peers (those WritePorts wrote at the last start): the
// recorder's when its address is 127.0.0.1, each demo camera's (the port of its transport)
// when it points at 127.0.0.1; the others are left out.
DemoPorts RecordedPorts(const std::string& folder);

// Points the store's folders at the installation folder (trailing '/' or not) and reads the
// default camera password from its INI file.
void UseInstallation(const std::string& folder);

// Writes the recorder record and the demo cameras when the installation holds no camera
// (a fresh folder, or one whose cameras were never made); an installation with cameras is
// left as it is. The model of each camera is looked up by driver file in DEVICES/modeles.lst.
// The register and the access control are written when their record file is not there yet
// and their camera is (an installer's own file, even an empty one, is kept). False with a
// reason when a record cannot be written or a model is missing.
bool WriteDemoRecords(const std::string& folder, std::string& error);

// Puts the peers' ports into the records: the recorder whose address is 127.0.0.1 gets the
// video and configuration ports, each demo camera (by id) that still points at 127.0.0.1 gets
// its camera's ports; other records are left alone.
bool WritePorts(const std::string& folder, const DemoPorts& ports, std::string& error);

// The storage folder of each demo camera's record, by label (cameras missing from the records
// are left out).
std::map<std::string, std::string> CameraRoots(const std::string& folder);

// Model index of a driver file in the catalogue lines, -1 when absent.
int ModelIndex(const std::vector<std::string>& catalogueLines, const std::string& driver);

}  // namespace demo
