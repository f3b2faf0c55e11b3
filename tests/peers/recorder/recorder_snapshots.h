// The event snapshots of the simulated recording service, on top of RecorderPlayback: for each
// minute of the recorded day with motion or a suspicious object, the recorder keeps the
// camera's picture at the second of the detection ("root\day\hh\day-hh-mm.jpg", a JPEG of the
// minute's own stream at that second) and beside it the detection file (".dct": the second in
// two decimal digits). Both are served as files ("MAGNETO;FICHIER"); requests for any other
// path go to the handler installed before (the recorded day's minute files), so this is made
// after RecorderPlayback.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "recorder_peer.h"
#include "recorder_playback.h"

namespace peers {

struct RecordedSnapshot {
  std::string camera;  // label
  int hour = 0, minute = 0;
  int second = 0;      // of the detection
  std::string jpeg;    // the camera's picture at that second
};

// The second of the detection of an event minute: 17 for motion, 12 for a suspicious object.
int DetectionSecond(const RecordedMinute& m);
// The detection file of that second ("17\r\n").
std::string DetectionFile(int second);

// The snapshots of every event minute of the day: motion-JPEG cameras give their picture of
// that second, the others their stream's picture decoded by ffmpeg (kept in cacheDir). False
// with a reason when ffmpeg is missing or fails.
bool MakeEventSnapshots(const std::string& ffmpeg, const std::string& cacheDir,
                        const RecordedDay& day,
                        const std::map<std::string, RecordedStream>& byCamera,
                        std::vector<RecordedSnapshot>& snapshots, std::string& error);

// Writes the snapshots' ".jpg" and ".dct" files as a recording store on this machine, each
// camera's root (its text with '\' read as '/') receiving those of its minutes (the folders
// are made by WriteRecordedStore).
bool WriteSnapshotStore(const RecordedDay& day, const std::vector<RecordedSnapshot>& snapshots,
                        std::string& error);

class RecorderSnapshots {
 public:
  RecorderSnapshots(RecorderPeer& peer, const RecordedDay& day,
                    std::vector<RecordedSnapshot> snapshots);
  RecorderSnapshots(const RecorderSnapshots&) = delete;
  RecorderSnapshots& operator=(const RecorderSnapshots&) = delete;

  const std::vector<RecordedSnapshot>& Snapshots() const { return snapshots_; }
  // The ".jpg" or ".dct" file a path of the store names, or false.
  bool File(const std::string& path, std::string& bytes) const;

 private:
  std::vector<RecordedSnapshot> snapshots_;
  std::map<std::string, const RecordedSnapshot*> byStem_;  // "root\day\hh\day-hh-mm"
};

}  // namespace peers
