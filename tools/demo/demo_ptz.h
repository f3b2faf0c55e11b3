// The demo recorder's side of pan-tilt-zoom. The viewer sends its camera commands to the
// recorder ("PTZ" centre on a point, "MVT" continuous move, "STP" stop, "ZOO" zoom, "GPR" and
// "SPR" go to and store a preset; "RND", the patrol planning, stays with the recorder), and
// the recorder drives the camera as the recording service does: the request of the camera
// model's pan-tilt-zoom family, built by the camera engine's own request builder, written on a
// fresh connection to the camera's HTTP port; the camera's reply is not read. A family whose
// move or zoom needs an explicit stop gets it right after, on a connection of its own.
//
// Only the cameras whose record has pan-tilt-zoom on, whose model names a family and whose
// address is 127.0.0.1 are driven: the demo's recorder reaches its own simulated cameras only.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "settings/engine/ptz_requests.h"

namespace demo {

// A recorder command as a camera engine operation (kPtz... codes; -1 for any other text).
struct PtzCommand {
  int operation = -1;
  std::string camera;                                // its label
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // point or speeds, picture size
  std::int64_t preset = 0;                           // preset number (the viewer's index + 1)
};
PtzCommand ParsePtzCommand(const std::string& request);

// The recorder keywords that drive a camera.
inline constexpr const char* kPtzKeywords[] = {"PTZ", "MVT", "STP", "ZOO", "GPR", "SPR"};

class DemoPtz {
 public:
  explicit DemoPtz(std::string folder) : folder_(std::move(folder)) {}

  // Reads the cameras' records and models (at start, and again when the settings program
  // tells the recorder to reload); false when the records cannot be read.
  bool Load();
  // Drives the camera of a recorder command; false when nothing was written to a camera.
  bool Handle(const std::string& request);

 private:
  std::mutex mutex_;
  std::string folder_;
  std::map<std::string, TCameraPtz> cameras_;  // by label
  std::map<std::string, TEtatPtz> states_;     // by label, kept between commands
};

}  // namespace demo
