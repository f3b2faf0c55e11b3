// The demo's simulated recording service and cameras, on 127.0.0.1: the recorder serves each
// demo camera's live stream by its name ("XNC"), answers the configuration download with the
// installation's own files, serves yesterday's recorded day (minute files, time maps, the
// snapshot and detection second of each event minute, the register's tickets, the access
// control's badges and the zone lines of that day, also written on the disk as this machine's
// recording store, where a viewer of the installation reads them), drives its pan-tilt-zoom
// camera on the viewer's commands, and listens for the "Reload" datagram on its configuration port;
// each camera speaks its transport (RTSP, or HTTP with raw H.264, multipart motion JPEG or pictures
// behind a login cookie) with its own pictures.
//
// Every peer listens on the port it had at the last start (kp9_demo_peers.ports), so that a
// program left running finds a restarted demo again; at the first start, and for a port that
// another program holds meanwhile, the system picks one, and the records are rewritten.
#pragma once

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/recorder/recorder_playback.h"
#include "tests/peers/recorder/recorder_search.h"
#include "tests/peers/recorder/recorder_snapshots.h"
#include "tools/demo/demo_ptz.h"
#include "tools/demo/demo_site.h"
#include "tools/demo/demo_streams.h"

namespace peers {
class RecorderPeer;
class RecorderConnection;
class RtspCamera;
class HttpCamera;
}  // namespace peers

namespace demo {

class DemoServices {
 public:
  DemoServices();
  ~DemoServices();
  DemoServices(const DemoServices&) = delete;
  DemoServices& operator=(const DemoServices&) = delete;

  // Makes (or reads from the cache) every camera's pictures, starts the peers, each on its
  // wanted port when that is free (0: one the system picks), and writes their ports into the
  // records when the records give others. The pictures' cache is the folder's
  // "demo-pictures". False with a reason.
  bool Start(const std::string& folder, const std::string& ffmpeg, const DemoPorts& wanted,
             std::string& error);
  DemoPorts Ports() const;
  // Writes one line per request or datagram text not written before.
  void LogNewRequests(std::FILE* out);

 private:
  struct Camera;
  void ServeLive(peers::RecorderConnection& c, const std::string& request);
  void ServeDataFile(peers::RecorderConnection& c, const std::string& request, bool header);
  void ListenConfiguration();

  std::string folder_;
  std::unique_ptr<peers::RecorderPeer> recorder_;
  std::unique_ptr<peers::RecorderPlayback> playback_;
  std::unique_ptr<peers::RecorderSnapshots> snapshots_;
  std::unique_ptr<peers::RecorderSearch> searches_;
  std::unique_ptr<DemoPtz> ptz_;
  std::vector<std::unique_ptr<Camera>> cameras_;
  std::map<std::string, CameraPictures> pictures_;  // by camera label, read-only once started

  int configFd_ = -1;
  int configPort_ = 0;
  std::atomic<bool> stop_{false};
  std::thread configThread_;
  std::mutex datagramsMutex_;
  std::vector<std::string> datagrams_;

  std::map<std::string, std::set<std::string>> logged_;  // per source, texts already written
};

// The searches of the demo's recorded day ("dd-mm-yyyy"): the register's tickets filmed by
// Entree at 10:01 and 10:03, the access control's badges filmed by Bureau twice a minute from
// 10:00 to 10:03, and Bureau's zone lines at 10:02 and 10:03, all within the minutes the
// recorder holds of those cameras.
peers::RecordedSearches DemoSearches(const std::string& day);

// The folder, inside the installation folder, where a camera's recordings lie on this machine:
// its recording root (as the records name it, "c:\stockage\entree") read from the
// installation folder, the programs' working folder ("FOLDER/c:\stockage\entree"); empty for
// a root that is absolute or leaves the folder (the store is then the recorder's alone).
std::string LocalStoreRoot(const std::string& folder, const std::string& root);

// Writes the recorded day as the recording service of this machine keeps it, under each
// camera's LocalStoreRoot: its minute files, the event snapshots and the search files (tickets,
// badges, zone lines), after removing the day folders of earlier starts there. False with a
// reason.
bool WriteLocalStore(const std::string& folder, const peers::RecordedDay& day,
                     const std::map<std::string, peers::RecordedStream>& streams,
                     const std::vector<peers::RecordedSnapshot>& snapshots,
                     const peers::RecordedSearches& searches, std::string& error);

// A received request as one log line: its first line (or the whole text up to 200 bytes), with
// control bytes shown as '.'.
std::string LogText(const std::string& request);

// Local path, inside folder, of a file that the viewer asks the recorder for (".\DONNEES\x",
// ".\x"), empty when the path leaves the folder or names no plain file name.
std::string DataFilePath(const std::string& folder, const std::string& requested);

}  // namespace demo
