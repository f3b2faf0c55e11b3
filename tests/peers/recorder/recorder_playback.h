// The playback side of the simulated recording service, on top of RecorderPeer: a small
// recorded day of a few cameras (minute files of H.264, MPEG-4 and motion JPEG made once with
// the ffmpeg command line, with the minute's sound and measures, motion and object marks), its
// time maps ("MAGNETO;AL_HEURE", "AL_24HEURE", "AL_60MINUTE", "AL_MINUTE", "DENS_MINUTE",
// "AL_JOURNEE"), its files ("MAGNETO;FICHIER", the 12-byte header of "MAGNETO;FIC_INFO"), its
// file blocks ("MAGNETO;FIC_BLOC") and the reduced slow-link stream ("MAG_ADSL_REDUIT": the
// minute's pictures as JPEG from the asked second, at their pace, keep-alives, end marker).
//
// Requests for paths outside the day's recordings go to the handler that was installed before
// (the configuration side, RecorderConfig), so both can serve one peer. The peer is made
// persistent: the query connection and the block fetcher's connection stay open.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "recorder_peer.h"

namespace peers {

// The encoded minutes, one per codec, each 60 s of a moving test pattern with the camera's
// name and the time in the minute drawn on it (when the font is there).
struct RecordedStream {
  std::string bytes;                // elementary stream
  std::uint32_t frames = 0;         // pictures in it
  std::vector<std::string> jpegs;   // motion JPEG only: its pictures
};

struct RecordedCamera {
  std::string name;  // label on the recorder
  std::string root;  // recording root as the recorder names it ("D:\rec\Entree")
  int codec = 2;     // 0 MPEG-4, 1 motion JPEG, 2 H.264
  int framesPerSecond = 10;
};

// A still black 320 x 240 picture with one white 40 x 40 square moving right along y 40..80,
// from x 20 to 160 and back to 20 every 2.5 s: motion in every second, and only there.
std::string MovingSquareSource(int framesPerSecond);

struct RecordedMinute {
  int hour = 0;
  int minute = 0;
  bool motion = false;  // ".mvt" marks
  bool object = false;  // ".obj" marks
  bool sound = true;    // ".pcm"
  bool measures = true; // ".msr"
  bool tickets = false;  // ".cai" (LEO register 1) and ".omc" (OMC register 2) tickets
  bool access = false;   // ".axc" events of the keypad "Porte"
};

struct RecordedDay {
  std::string day;  // "dd-mm-yyyy"
  std::vector<RecordedCamera> cameras;
  std::vector<std::vector<RecordedMinute>> minutes;  // by camera
  // Cameras filmed by a lavfi source graph of their own (e.g. MovingSquareSource()), drawn
  // without text; the others film the moving test pattern with their name and the time.
  std::map<std::string, std::string> sources;
};

// The day the demo and the tests record: on `day`, "Entree" (H.264, 10 pictures a second)
// records 10:00 to 10:04 with motion at 10:02 (with tickets and keypad events) and 14:30 to
// 14:31; "Quai" (MPEG-4, 5 a
// second) records 10:00 to 10:02; "Bureau" (motion JPEG, 5 a second) records 10:00 to 10:03
// with a suspicious object at 10:03. Roots "D:\rec\<name>".
RecordedDay DefaultRecordedDay(const std::string& day);

// Makes (or reads from cacheDir) one minute of each camera. False with a reason when ffmpeg is
// missing or fails.
bool MakeRecordedStreams(const std::string& ffmpeg, const std::string& cacheDir,
                         const RecordedDay& day, std::map<std::string, RecordedStream>& byCamera,
                         std::string& error);

// Bytes of the files of a recorded minute.
std::string MinuteVideoFile(const RecordedStream& s);      // frame count, 60,000 ms, stream
std::string MinuteSoundFile(int minute);                    // 8,000 bytes a second, 60 s
std::string MinuteMeasureFile(int hour, int minute);        // a line every 5 s
std::string MinuteMotionFile(std::uint32_t count);          // the count, then marks
// The tickets of a minute as a LEO register sends them (register 1): records of a 6-digit
// time in ms, a 6-digit length and the ticket (register, 9 bytes, style code, kind 1..4,
// text, one end byte): header at 2 s, first text area at 4 s, ticket lines at 6 s, total at
// 8 s, a second ticket's lines at 30 s.
std::string MinuteTicketFile(int hour, int minute);
// The same tickets as an OMC register sends them (register 2): 959-byte records, header at
// 3 s, two detail records at 6 and 9 s, footer at 12 s, a clear at 40 s.
std::string MinuteOmcFile(const std::string& day, int hour, int minute);
// Keypad events: "tttttt;Porte;text;" lines at 5 s and 20 s.
std::string MinuteAccessFile(int hour, int minute);

// Writes the day's files as a recording store on this machine: each camera's root (its text
// with '\' read as '/') receives its minute files.
bool WriteRecordedStore(const RecordedDay& day,
                        const std::map<std::string, RecordedStream>& byCamera,
                        std::string& error);

class RecorderPlayback {
 public:
  RecorderPlayback(RecorderPeer& peer, RecordedDay day,
                   std::map<std::string, RecordedStream> byCamera);
  RecorderPlayback(const RecorderPlayback&) = delete;
  RecorderPlayback& operator=(const RecorderPlayback&) = delete;

  const RecordedDay& Day() const { return day_; }
  // The file a path of the store names, or false when the day has none.
  bool File(const std::string& path, std::string& bytes) const;
  // Reduced-stream pictures sent (tests).
  int ReducedPictures() const;
  // Paces the reduced stream: each picture this many ms after the previous one (the
  // minute's own pace by default).
  void SetReducedIntervalMs(int ms);
  // Thins the reduced stream to this many pictures a minute, evenly taken from the recording
  // (every picture by default, 0).
  void SetReducedPicturesPerMinute(int pictures);

  // The answer to a time-map query (for tests that check the viewer's bars).
  int HourState(const std::string& root, const std::string& day, int hour) const;
  int MinuteState(const std::string& root, const std::string& day, int hour, int minute,
                  bool objectsApart) const;

 private:
  const RecordedCamera* CameraOfRoot(const std::string& root, std::size_t* index) const;
  const RecordedCamera* CameraOfName(const std::string& name, std::size_t* index) const;
  const RecordedMinute* MinuteOf(std::size_t camera, const std::string& day, int hour,
                                 int minute) const;
  void ServeQuery(RecorderConnection& c, const std::string& request);
  void ServeFile(RecorderConnection& c, const std::string& request, const RecorderPeer::Handler& previous);
  void ServeHeader(RecorderConnection& c, const std::string& request, const RecorderPeer::Handler& previous);
  void ServeBlock(RecorderConnection& c, const std::string& request);
  void ServeDayEvents(RecorderConnection& c, const std::string& request);
  void ServeReduced(RecorderConnection& c, const std::string& request);

  RecorderPeer& peer_;
  RecordedDay day_;
  std::map<std::string, RecordedStream> streams_;
  mutable std::mutex mutex_;
  int reducedPictures_ = 0;
  int reducedIntervalMs_ = 0;
  int reducedPerMinute_ = 0;
};

}  // namespace peers
