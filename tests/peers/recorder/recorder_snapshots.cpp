/*
 * Turns the event minutes of a recorded day into pictures with their detection second, then offers
 * them as files on disk or as answers to file requests. MakeEventSnapshots fills the list, which
 * WriteSnapshotStore writes out and RecorderSnapshots serves from memory. Both take their paths
 * from Stem, so a file has the same name in either place, apart from the slashes. Pictures that
 * need ffmpeg pass through a cache folder, so later runs can skip the decoding.
 */
#include "recorder_snapshots.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/process/launcher.h"

#include "recorder_fields.h"

namespace peers {

namespace {

// Ends each file answer given here; sent alone, it tells the viewer that there is no such file.
constexpr const char* kMarker = "##HORSLIMITE##";
// Part of the cache file names: raise it when the way pictures are made changes, or old cached
// pictures will go on being used.
constexpr const char* kCacheVersion = "v1";

// Pads to two digits, so 7 gives "07"; the paths and the detection files rely on this width.
std::string Two(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%02d", v);
  return t;
}

// Opens at the end so that tellg() gives the size. A missing file, an empty one and a failed read
// all come back as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return in ? bytes : std::string();
}

// "root\day\hh\day-hh-mm" of a snapshot's minute, as the viewer names it.
std::string Stem(const RecordedCamera& cam, const RecordedDay& day, const RecordedSnapshot& s) {
  return cam.root + "\\" + day.day + "\\" + Two(s.hour) + "\\" + day.day + "-" + Two(s.hour) + "-" +
         Two(s.minute);
}

// Replaces an existing file. The folder must already exist, as opening the stream does not create
// it.
bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The stream's picture number `index`, as a JPEG made by ffmpeg (kept in the cache).
bool DecodedPicture(const std::string& ffmpeg, const std::string& cachePath,
                    const std::string& stream, int codec, int index, std::string& jpeg,
                    std::string& error) {
  // An empty cache file counts as absent, so it is made again.
  jpeg = ReadAll(cachePath);
  if (!jpeg.empty()) return true;
  // The process id keeps test processes that run at the same time from writing over each other's
  // work files.
  const std::string input = cachePath + ".in" + std::to_string(::getpid());
  const std::string work = cachePath + ".part" + std::to_string(::getpid()) + ".jpg";
  if (!WriteAll(input, stream)) {
    error = "cannot write " + input;
    return false;
  }
  // The select filter counts pictures from 0 and lets through the one numbered index. Its comma is
  // escaped because a bare one would end the filter.
  const plat::process::StartResult started = plat::process::Start(
      {ffmpeg, "-nostdin", "-y", "-loglevel", "error", "-f", codec == 0 ? "m4v" : "h264", "-i",
       input, "-vf", "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-q:v",
       "4", work});
  const bool ok = started.ok && plat::process::Wait(started.pid) == 0;
  ::unlink(input.c_str());
  // The rename puts a finished picture in the cache in one step, so another process never reads
  // half of one. The unlink that follows then matters only after a failure.
  if (ok) ::rename(work.c_str(), cachePath.c_str());
  ::unlink(work.c_str());
  // Reading the cache path, not the work file, also accepts a picture that another process has put
  // there meanwhile.
  jpeg = ReadAll(cachePath);
  if (jpeg.empty()) error = "ffmpeg could not take a picture of the stream";
  return !jpeg.empty();
}

}  // namespace

// Motion wins when a minute has both motion and an object.
int DetectionSecond(const RecordedMinute& m) {
  return m.motion ? 17 : 12;
}

std::string DetectionFile(int second) {
  return Two(second) + "\r\n";
}

// Cameras and minutes are matched by index, and a camera without a list of minutes is left out. On
// failure the list keeps the snapshots made so far.
bool MakeEventSnapshots(const std::string& ffmpeg, const std::string& cacheDir,
                        const RecordedDay& day,
                        const std::map<std::string, RecordedStream>& byCamera,
                        std::vector<RecordedSnapshot>& snapshots, std::string& error) {
  snapshots.clear();
  for (std::size_t c = 0; c < day.cameras.size() && c < day.minutes.size(); ++c) {
    const RecordedCamera& cam = day.cameras[c];
    const auto stream = byCamera.find(cam.name);
    if (stream == byCamera.end()) {
      error = "no pictures for " + cam.name;
      return false;
    }
    for (const RecordedMinute& m : day.minutes[c]) {
      if (!m.motion && !m.object) continue;
      RecordedSnapshot s;
      s.camera = cam.name;
      s.hour = m.hour;
      s.minute = m.minute;
      s.second = DetectionSecond(m);
      // Number of the picture within the minute: second 17 at 25 pictures a second gives 425.
      const int index = s.second * cam.framesPerSecond;
      if (cam.codec == 1) {
        const std::vector<std::string>& jpegs = stream->second.jpegs;
        if (jpegs.empty()) {
          error = "no pictures for " + cam.name;
          return false;
        }
        // A list that is too short gives its last picture: with 300 pictures, index 425 becomes
        // 299.
        s.jpeg = jpegs[std::min<std::size_t>(static_cast<std::size_t>(index), jpegs.size() - 1)];
      } else {
        // The minute's stream is the same for every minute: one picture per camera and second.
        const std::string path = cacheDir + "/snap-" + cam.name + "-" +
                                 std::to_string(cam.codec) + "-" +
                                 std::to_string(cam.framesPerSecond) +
                                 (day.sources.count(cam.name) ? "-own" : "") + "-" +
                                 std::to_string(s.second) + "-" + kCacheVersion + ".jpg";
        // The cache name holds what the picture depends on: camera, codec, rate, second, and
        // whether day.sources lists the camera. Anything new that changes the picture must go into
        // the name too.
        if (!DecodedPicture(ffmpeg, path, stream->second.bytes, cam.codec, index, s.jpeg, error))
          return false;
      }
      snapshots.push_back(std::move(s));
    }
  }
  return true;
}

// Stops at the first file that cannot be written; those already written stay.
bool WriteSnapshotStore(const RecordedDay& day, const std::vector<RecordedSnapshot>& snapshots,
                        std::string& error) {
  for (const RecordedSnapshot& s : snapshots) {
    for (const RecordedCamera& cam : day.cameras) {
      if (cam.name != s.camera) continue;
      std::string stem = Stem(cam, day, s);
      std::replace(stem.begin(), stem.end(), '\\', '/');
      if (!WriteAll(stem + ".jpg", s.jpeg) || !WriteAll(stem + ".dct", DetectionFile(s.second))) {
        error = "cannot write " + stem;
        return false;
      }
    }
  }
  return true;
}

// byStem_ points into snapshots_, so that vector must not change after this. The handler keeps
// this object's address, so the object must outlive the peer's use of it.
RecorderSnapshots::RecorderSnapshots(RecorderPeer& peer, const RecordedDay& day,
                                     std::vector<RecordedSnapshot> snapshots)
    : snapshots_(std::move(snapshots)) {
  for (const RecordedSnapshot& s : snapshots_) {
    for (const RecordedCamera& cam : day.cameras) {
      if (cam.name != s.camera) continue;
      byStem_[Stem(cam, day, s)] = &s;
    }
  }
  // Fetched before SetHandler replaces it; afterwards the lookup would no longer give the earlier
  // handler.
  const RecorderPeer::Handler before = peer.HandlerFor("MAGNETO;FICHIER");
  peer.SetHandler("MAGNETO;FICHIER",
                  [this, before](RecorderConnection& c, const std::string& request) {
                    std::string bytes;
                    if (File(RequestField(request, 2), bytes)) {
                      c.Send(bytes + kMarker);
                    } else if (before) {
                      before(c, request);
                    } else {
                      c.Send(kMarker);
                    }
                  });
}

// The path must match a stem exactly, backslashes and case included.
bool RecorderSnapshots::File(const std::string& path, std::string& bytes) const {
  // Four characters of extension and at least one of stem; this also keeps the substr below within
  // the text.
  if (path.size() < 5) return false;
  const std::string ext = path.substr(path.size() - 4);
  if (ext != ".jpg" && ext != ".dct") return false;
  const auto it = byStem_.find(path.substr(0, path.size() - 4));
  if (it == byStem_.end()) return false;
  // The detection file is built on request from the stored second, so it agrees with what
  // WriteSnapshotStore writes.
  bytes = ext == ".jpg" ? it->second->jpeg : DetectionFile(it->second->second);
  return true;
}

}  // namespace peers
