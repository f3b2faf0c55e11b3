/*
 * Makes up a day of recordings and plays it back to a viewer. ffmpeg encodes one minute of
 * pictures per camera, kept in a cache folder between runs, and small builders derive the sound,
 * measure, motion, ticket and access files from the hour and minute. The same bytes can be written
 * to disk as a recorder's store or served over the peer, where handlers look up the camera and
 * minute named in a request. The streams must therefore exist before either use. The day and its
 * streams are only read once playback is set up; the pace, size and count of the reduced stream
 * change at run time and share a mutex with the connection threads.
 */
#include "recorder_playback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/process/launcher.h"

#include "recorder_fields.h"

namespace peers {

namespace {

constexpr const char* kMarker = "##HORSLIMITE##";
// Part of each cached file's name: a new value makes all streams be encoded again.
constexpr const char* kCacheVersion = "v1";
// Optional: where this font is not installed, the pictures go without their caption.
constexpr const char* kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
constexpr std::size_t kBlock = 1'500'000;

// Lowest byte first, whatever the machine: 60000 is 0xEA60 and gives 60 EA 00 00.
std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}


// A missing field or one that does not start with a number gives 0.
int IntField(const std::string& r, int n) {
  return std::atoi(RequestField(r, n).c_str());
}

// Opened at its end, so that the position tells the size. A file that is missing, empty or cut
// short while read gives an empty string, which the stream cache takes as "not there yet".
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return in ? bytes : std::string();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Cuts at the JPEG start (FF D8) and end (FF D9) marks. Compressed picture data follows an FF byte
// with 00, so it does not look like an end mark. A last picture without its end mark is left out.
std::vector<std::string> SplitJpegs(const std::string& s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t a = s.find("\xFF\xD8", at);
    if (a == std::string::npos) break;
    const std::size_t b = s.find("\xFF\xD9", a + 2);
    if (b == std::string::npos) break;
    out.push_back(s.substr(a, b + 2 - a));
    at = b + 2;
  }
  return out;
}

std::string Two(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%02d", v);
  return t;
}

// "root\dd-mm-yyyy\hh\dd-mm-yyyy-hh-mm" of a minute, as the viewer builds it.
std::string MinuteStem(const std::string& root, const std::string& day, int hour, int minute) {
  return root + "\\" + day + "\\" + Two(hour) + "\\" + day + "-" + Two(hour) + "-" + Two(minute);
}

// Codec 0, codec 2 and the rest, the same split as in the encoder's choice of arguments. The
// extensions here have three letters, which File() counts on when it takes a path apart.
const char* VideoExtension(int codec) {
  return codec == 0 ? ".mp4" : codec == 2 ? ".264" : ".mjp";
}

// Makes each parent in turn: "a/b/c" makes "a", "a/b", then "a/b/c". Starting at 1 skips the
// leading "/" of an absolute path.
bool MakeDirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      // The second look accepts a folder that another process made between the first look and
      // mkdir.
      if (!Exists(part) && ::mkdir(part.c_str(), 0755) != 0 && !Exists(part)) return false;
    }
  }
  return true;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && !MakeDirs(path.substr(0, slash))) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// An ffmpeg filter graph: a white square on black, moving right at 56 pixels a second. It jumps
// back every 2.5 s, as 56 * 2.5 = 140: x is 20 at the start, 132 at 2 s, and 20 + 168 - 140 = 48
// at 3 s.
std::string MovingSquareSource(int framesPerSecond) {
  const std::string rate = std::to_string(framesPerSecond);
  return "color=c=black:s=320x240:r=" + rate + "[fond];color=c=white:s=40x40:r=" + rate +
         "[carre];[fond][carre]overlay=x=20+56*t-140*floor(0.4*t):y=40:shortest=0";
}

// minutes[i] belongs to cameras[i], so the two lists must keep the same order. The cameras take
// codecs 2, 0 and 1, which brings each encoding branch into use. Both ends of the loops count: the
// first camera has 10:00 to 10:04 and 14:30 to 14:31.
RecordedDay DefaultRecordedDay(const std::string& day) {
  RecordedDay d;
  d.day = day;
  d.cameras = {{"Entree", "D:\\rec\\Entree", 2, 10},
               {"Quai", "D:\\rec\\Quai", 0, 5},
               {"Bureau", "D:\\rec\\Bureau", 1, 5}};
  d.minutes.resize(3);
  for (int m = 0; m <= 4; ++m) d.minutes[0].push_back({10, m, m == 2, false, true, true, true, true});
  for (int m = 30; m <= 31; ++m) d.minutes[0].push_back({14, m, false, false, true, true});
  for (int m = 0; m <= 2; ++m) d.minutes[1].push_back({10, m, false, false, false, false});
  for (int m = 0; m <= 3; ++m) d.minutes[2].push_back({10, m, false, m == 3, false, false});
  return d;
}

// Fills byCamera one camera at a time and stops at the first failure with the reason in error;
// streams finished before it stay in the map. A camera whose file is in the cache costs only a
// read.
bool MakeRecordedStreams(const std::string& ffmpeg, const std::string& cacheDir,
                         const RecordedDay& day, std::map<std::string, RecordedStream>& byCamera,
                         std::string& error) {
  std::string program = ffmpeg;
  if (!program.empty() && program.find('/') == std::string::npos) {
    // A bare name is looked up along the PATH, as a shell would.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    program.clear();
    for (std::size_t at = 0; at <= dirs.size();) {
      // With no ":" left, find gives npos and the minimum turns it into the end of the text, so
      // the last folder is tried too. Empty entries are passed over by the test on end and at
      // below.
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      const std::string candidate = dirs.substr(at, end - at) + "/" + ffmpeg;
      if (end > at && ::access(candidate.c_str(), X_OK) == 0) {
        program = candidate;
        break;
      }
      at = end + 1;
    }
  }
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    error = "ffmpeg not found";
    return false;
  }
  if (!MakeDirs(cacheDir)) {
    error = "the cache folder " + cacheDir + " cannot be made";
    return false;
  }
  for (const RecordedCamera& cam : day.cameras) {
    const auto own = day.sources.find(cam.name);
    const std::string source = own == day.sources.end() ? std::string() : own->second;
    const char* ext = cam.codec == 0 ? ".m4v" : cam.codec == 2 ? ".h264" : ".mjpeg";
    // Codec, rate and version are in the name, so changing one of them leads to a new encoding.
    // Camera Entree with codec 2 at 10 pictures a second is kept as "rec-Entree-2-10-v1.h264".
    const std::string path = cacheDir + "/rec-" + cam.name + "-" + std::to_string(cam.codec) +
                             "-" + std::to_string(cam.framesPerSecond) +
                             (source.empty() ? "" : "-own") + "-" + kCacheVersion + ext;
    std::string bytes = ReadAll(path);
    if (bytes.empty()) {
      // "-nostdin" keeps ffmpeg off the test's own input and "-y" lets it overwrite a leftover
      // work file. "-t 60" ends the endless generated source after the one minute that each
      // recorded file covers.
      std::vector<std::string> args = {
          program, "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
          source.empty() ? "testsrc2=size=320x240:rate=" + std::to_string(cam.framesPerSecond)
                         : source,
          "-t", "60"};
      // Burns in the camera's name and the running time. The ":" inside the time expression is
      // escaped because drawtext separates its options with it. A source given for the camera is
      // left as it is.
      if (source.empty() && Exists(kFont)) {
        args.push_back("-vf");
        args.push_back(std::string("drawtext=fontfile=") + kFont + ":text='" + cam.name +
                       " %{pts\\:hms}':fontsize=26:fontcolor=white:box=1:boxcolor=black@0.6:"
                       "boxborderw=6:x=8:y=h-text_h-10");
      }
      if (cam.codec == 2) {
        // A key picture once a second ("-g" equals the rate) and no B-pictures, so the pictures
        // are stored in the order they are shown.
        args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast",
                                 "-g", std::to_string(cam.framesPerSecond), "-bf", "0", "-b:v",
                                 "300k", "-f", "h264"});
      } else if (cam.codec == 0) {
        args.insert(args.end(), {"-c:v", "mpeg4", "-g", std::to_string(cam.framesPerSecond),
                                 "-bf", "0", "-q:v", "5", "-f", "m4v"});
      } else {
        args.insert(args.end(), {"-pix_fmt", "yuvj420p", "-c:v", "mjpeg", "-q:v", "8", "-f",
                                 "mjpeg"});
      }
      // The process number keeps two test runs from writing the same work file. The rename puts
      // the finished stream in place in one step, so a reader of the cache does not meet half a
      // file.
      const std::string work = path + ".part" + std::to_string(::getpid());
      args.push_back(work);
      const plat::process::StartResult started = plat::process::Start(args);
      if (!started.ok || plat::process::Wait(started.pid) != 0) {
        ::unlink(work.c_str());
        error = "ffmpeg could not encode " + cam.name;
        return false;
      }
      ::rename(work.c_str(), path.c_str());
      bytes = ReadAll(path);
      if (bytes.empty()) {
        error = "no pictures for " + cam.name;
        return false;
      }
    }
    RecordedStream s;
    s.bytes = bytes;
    // JPEGs are counted as found in the bytes. For the other codecs the count comes from the rate:
    // 10 a second for 60 s is 600.
    if (cam.codec == 1) {
      s.jpegs = SplitJpegs(bytes);
      s.frames = static_cast<std::uint32_t>(s.jpegs.size());
    } else {
      s.frames = static_cast<std::uint32_t>(cam.framesPerSecond * 60);
    }
    byCamera[cam.name] = std::move(s);
  }
  return true;
}

// An 8-byte head, then the bare stream. For 600 pictures the head is 58 02 00 00 60 EA 00 00;
// ServeHeader passes these same 8 bytes on.
std::string MinuteVideoFile(const RecordedStream& s) {
  return Le32(s.frames) + Le32(60000) + s.bytes;
}

// 480,000 bytes are 60 s at 8000 samples a second. Minute 3 sounds at 420 Hz, and so does minute
// 13, since only the last digit counts.
std::string MinuteSoundFile(int minute) {
  // A mu-law tone whose pitch tells the minutes apart.
  std::string s(480'000, '\0');
  const double f = 300.0 + 40.0 * (minute % 10);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double v = std::sin(2 * 3.141592653589793 * f * static_cast<double>(i) / 8000.0);
    // The top bit carries the sign and the low bits the size, up to 0x30: the peaks are 0xB0 and
    // 0x30.
    s[i] = static_cast<char>(v >= 0 ? 0x80 | static_cast<int>(v * 0x30)
                                    : 0x00 | static_cast<int>(-v * 0x30));
  }
  return s;
}

// Twelve lines, one every 5 s, led by the offset in milliseconds. At 10:02 the sixth is
// "25000;1;Temp 10:02:25 22.5 C;".
std::string MinuteMeasureFile(int hour, int minute) {
  std::string s;
  for (int t = 0; t < 60; t += 5) {
    char line[96];
    std::snprintf(line, sizeof line, "%d;1;Temp %02d:%02d:%02d %.1f C;\r\n", t * 1000, hour,
                  minute, t, 20.0 + t / 10.0);
    s += line;
  }
  return s;
}

std::string MinuteMotionFile(std::uint32_t count) {
  return Le32(count) + std::string(16, '\0');
}

namespace {

// The head is twelve digits: the offset in the minute, then the length of what follows it. The
// fixed part is 6 + 9 + 4 + 1 = 20 bytes when the style has four characters and the kind one
// digit. A 19-byte title at 2000 ms thus starts with "002000000039".
std::string CaiRecord(int ms, const std::string& style, int kind, const std::string& text) {
  char head[32];
  // Register 1, nine bytes the viewer does not read, the style, the kind.
  std::string ticket = "     1" + std::string("000000000") + style + std::to_string(kind) + text;
  std::snprintf(head, sizeof head, "%06d%06d", ms, static_cast<int>(ticket.size()));
  return head + ticket;
}

// Each record is 959 bytes, zero where nothing is written. Every replace takes out as many bytes
// as it puts in, so later fields keep their offsets; a change that breaks this shifts the rest of
// the file.
std::string OmcRecord(const std::string& day, int hour, int minute, int ms, std::int32_t type,
                      const std::string& text) {
  std::string r(959, '\0');
  char stamp[32];
  // dd-mm-yyyy -> yyyy mm dd
  std::snprintf(stamp, sizeof stamp, "%.4s%.2s%.2s%02d%02d%02d%03d", day.substr(6, 4).c_str(),
                day.substr(3, 2).c_str(), day.substr(0, 2).c_str(), hour, minute, ms / 1000,
                ms % 1000);
  r.replace(25, std::strlen(stamp), stamp);
  r.replace(60, 7, "TICKET2");
  r.replace(141, 4, Le32(static_cast<std::uint32_t>(type)));
  // Cut at 800 bytes, so the text ends at offset 945 at the latest, inside the record.
  r.replace(145, std::min<std::size_t>(text.size(), 800), text.substr(0, 800));
  return r;
}

}  // namespace

// Records go in rising time order, and the lengths in their heads are the only thing that parts
// them. The total matches the lines before it: 1.20 + 2.40 + 3.10 = 6.70. The item at 30 s comes
// after that total.
std::string MinuteTicketFile(int hour, int minute) {
  char title[64];
  std::snprintf(title, sizeof title, "TICKET %02d%02d  %02dH%02d\n", hour, minute, hour, minute);
  std::string s;
  s += CaiRecord(2000, "ENT ", 1, title);
  s += CaiRecord(4000, "VEN ", 2, "Vendeur : Paul\r\nClient : 17\n");
  s += CaiRecord(6000, "ART ", 4, "1 x Pain         1.20\r\n2 x Lait         2.40\r\n"
                                  "1 x Cafe         3.10\r\n");
  s += CaiRecord(8000, "TOT ", 3, "TOTAL            6.70\n");
  s += CaiRecord(30000, "ART ", 4, "1 x Journal      1.50\r\n");
  return s;
}

// Five records of equal size, 4795 bytes in all, with the same purchase as MinuteTicketFile. The
// last one, at 40 s, has type 0 and no text.
std::string MinuteOmcFile(const std::string& day, int hour, int minute) {
  char title[64];
  std::snprintf(title, sizeof title, "Ticket %02d%02d\t%02d:%02d\n", hour, minute, hour, minute);
  // A record's first row shows whole on the left, its second one parted at the TAB.
  std::string s;
  s += OmcRecord(day, hour, minute, 3000, 2, std::string("Magasin Centre\n") + title);
  s += OmcRecord(day, hour, minute, 6000, 3, "1 x Pain            1.20\n2 x Lait            2.40\n");
  s += OmcRecord(day, hour, minute, 9000, 3, "1 x Cafe            3.10\n");
  s += OmcRecord(day, hour, minute, 12000, 4, "Merci de votre visite\nTOTAL\t6.70\n");
  s += OmcRecord(day, hour, minute, 40000, 0, "");
  return s;
}

std::string MinuteAccessFile(int hour, int minute) {
  char s[160];
  std::snprintf(s, sizeof s,
                "005000;Porte;Badge 0042 accepte %02d:%02d;\r\n"
                "020000;Porte;Porte forcee;\r\n",
                hour, minute);
  return s;
}

// day.minutes must hold a list for each camera, at the same index. The first failure ends the
// work, and files written before it stay on disk.
bool WriteRecordedStore(const RecordedDay& day,
                        const std::map<std::string, RecordedStream>& byCamera,
                        std::string& error) {
  for (std::size_t c = 0; c < day.cameras.size(); ++c) {
    const RecordedCamera& cam = day.cameras[c];
    auto it = byCamera.find(cam.name);
    if (it == byCamera.end()) {
      error = "no pictures for " + cam.name;
      return false;
    }
    // Built once per camera: all its minutes share the same pictures.
    const std::string video = MinuteVideoFile(it->second);
    for (const RecordedMinute& m : day.minutes[c]) {
      std::string stem = MinuteStem(cam.root, day.day, m.hour, m.minute);
      // Backslashes become folder separators here, so "D:\rec\Quai" turns into "D:/rec/Quai", a
      // path relative to the working folder.
      std::replace(stem.begin(), stem.end(), '\\', '/');
      bool ok = WriteAll(stem + VideoExtension(cam.codec), video);
      // Once a write has failed, "ok &&" skips the remaining files of the minute, and the error
      // names its stem.
      if (m.sound) ok = ok && WriteAll(stem + ".pcm", MinuteSoundFile(m.minute));
      if (m.measures) ok = ok && WriteAll(stem + ".msr", MinuteMeasureFile(m.hour, m.minute));
      if (m.motion) ok = ok && WriteAll(stem + ".mvt", MinuteMotionFile(12));
      if (m.object) ok = ok && WriteAll(stem + ".obj", MinuteMotionFile(1));
      if (m.tickets) {
        ok = ok && WriteAll(stem + ".cai", MinuteTicketFile(m.hour, m.minute)) &&
             WriteAll(stem + ".omc", MinuteOmcFile(day.day, m.hour, m.minute));
      }
      if (m.access) ok = ok && WriteAll(stem + ".axc", MinuteAccessFile(m.hour, m.minute));
      if (!ok) {
        error = "cannot write " + stem;
        return false;
      }
    }
  }
  return true;
}

// The handlers keep a pointer to this object, so it must outlive the requests that reach them. The
// peer is made persistent because the viewer sends several queries or blocks over one connection.
RecorderPlayback::RecorderPlayback(RecorderPeer& peer, RecordedDay day,
                                   std::map<std::string, RecordedStream> byCamera)
    : peer_(peer), day_(std::move(day)), streams_(std::move(byCamera)) {
  peer_.SetPersistent(true);
  // Read before SetHandler replaces them. Whatever served files on this peer earlier, such as a
  // RecorderConfig, stays reachable for paths that are no recording; one set up afterwards would
  // take these two keywords over instead.
  const RecorderPeer::Handler fileBefore = peer_.HandlerFor("MAGNETO;FICHIER");
  const RecorderPeer::Handler headerBefore = peer_.HandlerFor("MAGNETO;FIC_INFO");
  peer_.SetHandler("MAGNETO;FICHIER", [this, fileBefore](RecorderConnection& c, const std::string& r) {
    ServeFile(c, r, fileBefore);
  });
  peer_.SetHandler("MAGNETO;FIC_INFO", [this, headerBefore](RecorderConnection& c, const std::string& r) {
    ServeHeader(c, r, headerBefore);
  });
  peer_.SetHandler("MAGNETO;FIC_BLOC",
                   [this](RecorderConnection& c, const std::string& r) { ServeBlock(c, r); });
  for (const char* k : {"MAGNETO;AL_HEURE", "MAGNETO;AL_24HEURE", "MAGNETO;AL_60MINUTE",
                        "MAGNETO;AL_MINUTE", "MAGNETO;DENS_MINUTE"}) {
    peer_.SetHandler(k, [this](RecorderConnection& c, const std::string& r) { ServeQuery(c, r); });
  }
  peer_.SetHandler("MAGNETO;AL_JOURNEE",
                   [this](RecorderConnection& c, const std::string& r) { ServeDayEvents(c, r); });
  peer_.SetHandler("MAG_ADSL_REDUIT",
                   [this](RecorderConnection& c, const std::string& r) { ServeReduced(c, r); });
}

int RecorderPlayback::ReducedPictures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reducedPictures_;
}

// A value of 0 or less spreads the pictures over one minute. A reply already running keeps the
// pace it started with, because ServeReduced copies it once.
void RecorderPlayback::SetReducedIntervalMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  reducedIntervalMs_ = ms;
}

// 0 or less sends all recorded pictures, and so does a number above what was recorded.
void RecorderPlayback::SetReducedPicturesPerMinute(int pictures) {
  std::lock_guard<std::mutex> lock(mutex_);
  reducedPerMinute_ = pictures;
}

// The root must match to the letter, case included. index may be null, and it is left alone when
// no camera matches.
const RecordedCamera* RecorderPlayback::CameraOfRoot(const std::string& root,
                                                     std::size_t* index) const {
  for (std::size_t i = 0; i < day_.cameras.size(); ++i) {
    if (day_.cameras[i].root == root) {
      if (index) *index = i;
      return &day_.cameras[i];
    }
  }
  return nullptr;
}

const RecordedCamera* RecorderPlayback::CameraOfName(const std::string& name,
                                                     std::size_t* index) const {
  for (std::size_t i = 0; i < day_.cameras.size(); ++i) {
    if (day_.cameras[i].name == name) {
      if (index) *index = i;
      return &day_.cameras[i];
    }
  }
  return nullptr;
}

// The pointer leads into day_ and holds as long as this object does. Another day, or a camera
// without a list of minutes, gives null.
const RecordedMinute* RecorderPlayback::MinuteOf(std::size_t camera, const std::string& day,
                                                 int hour, int minute) const {
  if (day != day_.day || camera >= day_.minutes.size()) return nullptr;
  for (const RecordedMinute& m : day_.minutes[camera]) {
    if (m.hour == hour && m.minute == minute) return &m;
  }
  return nullptr;
}

// 0 for nothing recorded, 1 for plain recording, 2 when a minute of the hour has motion or an
// object. The highest wins: four plain minutes and one with motion give 2.
int RecorderPlayback::HourState(const std::string& root, const std::string& day, int hour) const {
  std::size_t c = 0;
  if (CameraOfRoot(root, &c) == nullptr || day != day_.day) return 0;
  int state = 0;
  for (const RecordedMinute& m : day_.minutes[c]) {
    if (m.hour != hour) continue;
    state = std::max(state, (m.motion || m.object) ? 2 : 1);
  }
  return state;
}

// Motion goes before an object when a minute has both. An object alone gives 3 if the request
// wants objects told apart, else 2 as in HourState.
int RecorderPlayback::MinuteState(const std::string& root, const std::string& day, int hour,
                                  int minute, bool objectsApart) const {
  std::size_t c = 0;
  if (CameraOfRoot(root, &c) == nullptr) return 0;
  const RecordedMinute* m = MinuteOf(c, day, hour, minute);
  if (m == nullptr) return 0;
  if (m->motion) return 2;
  if (m->object) return objectsApart ? 3 : 2;
  return 1;
}

// Works from the end of the path, because the root holds backslashes of its own. In
// "D:\rec\Quai\dd-mm-yyyy\10\dd-mm-yyyy-10-02.mp4" the 16-character name gives the day, hour 10
// and minute 2, and what is left in front must be a camera's root. On false, bytes is unchanged.
bool RecorderPlayback::File(const std::string& path, std::string& bytes) const {
  // root\day\hh\day-hh-mm.ext
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot + 4 != path.size()) return false;
  const std::string ext = path.substr(dot);
  const std::size_t nameAt = path.rfind('\\');
  if (nameAt == std::string::npos) return false;
  const std::string name = path.substr(nameAt + 1, dot - nameAt - 1);  // dd-mm-yyyy-hh-mm
  if (name.size() != 16) return false;
  const std::string day = name.substr(0, 10);
  const int hour = std::atoi(name.substr(11, 2).c_str());
  const int minute = std::atoi(name.substr(14, 2).c_str());
  // Rebuilds the two folders from the file name and compares, so a path whose folders disagree
  // with its name is no recording.
  const std::string stemEnd = "\\" + day + "\\" + Two(hour) + "\\" + name;
  if (path.size() < stemEnd.size() + ext.size() ||
      path.compare(path.size() - ext.size() - stemEnd.size(), stemEnd.size(), stemEnd) != 0) {
    return false;
  }
  const std::string root = path.substr(0, path.size() - ext.size() - stemEnd.size());
  std::size_t c = 0;
  const RecordedCamera* cam = CameraOfRoot(root, &c);
  if (cam == nullptr) return false;
  const RecordedMinute* m = MinuteOf(c, day, hour, minute);
  if (m == nullptr) return false;
  // Only the extension of the camera's own codec is found: a codec 0 camera has ".mp4" and no
  // ".264".
  if (ext == VideoExtension(cam->codec)) {
    auto it = streams_.find(cam->name);
    if (it == streams_.end()) return false;
    bytes = MinuteVideoFile(it->second);
    return true;
  }
  if (ext == ".pcm" && m->sound) {
    bytes = MinuteSoundFile(minute);
    return true;
  }
  if (ext == ".msr" && m->measures) {
    bytes = MinuteMeasureFile(hour, minute);
    return true;
  }
  if (ext == ".mvt" && m->motion) {
    bytes = MinuteMotionFile(12);
    return true;
  }
  if (ext == ".obj" && m->object) {
    bytes = MinuteMotionFile(1);
    return true;
  }
  if (ext == ".cai" && m->tickets) {
    bytes = MinuteTicketFile(hour, minute);
    return true;
  }
  if (ext == ".omc" && m->tickets) {
    bytes = MinuteOmcFile(day, hour, minute);
    return true;
  }
  if (ext == ".axc" && m->access) {
    bytes = MinuteAccessFile(hour, minute);
    return true;
  }
  return false;
}

// A recording goes first, then the earlier handler, then the marker alone. With this handler in
// place, files given to the peer's own SetFile are not looked at for this keyword.
void RecorderPlayback::ServeFile(RecorderConnection& c, const std::string& request,
                                 const RecorderPeer::Handler& previous) {
  const std::string path = RequestField(request, 2);
  std::string bytes;
  if (File(path, bytes)) {
    c.Send(bytes + kMarker);
    return;
  }
  if (previous) {
    previous(c, request);
    return;
  }
  c.Send(kMarker);
}

void RecorderPlayback::ServeHeader(RecorderConnection& c, const std::string& request,
                                   const RecorderPeer::Handler& previous) {
  const std::string path = RequestField(request, 2);
  std::string bytes;
  if (File(path, bytes)) {
    // Twelve bytes: the first 8 of the file, whatever its kind, then its full length, those 8
    // included.
    c.Send(bytes.substr(0, 8) + Le32(static_cast<std::uint32_t>(bytes.size())));
    return;
  }
  if (previous) {
    previous(c, request);
    return;
  }
  // Twelve zero bytes: the length of 0 says that there is no such file.
  c.Send(Le32(0) + Le32(0) + Le32(0));
}

// The marker ends each block, full ones included. A sound file of 480,000 bytes fits in block 0,
// so block 1 is the marker alone, as is any block of an unknown path. A negative index is read as
// 0.
void RecorderPlayback::ServeBlock(RecorderConnection& c, const std::string& request) {
  const std::string path = RequestField(request, 2);
  const std::size_t index = static_cast<std::size_t>(std::max(IntField(request, 3), 0));
  std::string bytes;
  File(path, bytes);
  const std::string part =
      index * kBlock >= bytes.size() ? std::string() : bytes.substr(index * kBlock, kBlock);
  c.Send(part + kMarker);
}

// Replies are bare digits without an end mark. "AL_24HEURE" gives 24 of them, one per hour: with
// motion at 10 h only, ten zeros, a 2 and thirteen zeros. An unknown root or another day gives
// zeros, not an error.
void RecorderPlayback::ServeQuery(RecorderConnection& c, const std::string& request) {
  const std::string key = RequestField(request, 1);
  const std::string root = RequestField(request, 2);
  const std::string day = RequestField(request, 3);
  std::string reply;
  if (key == "AL_HEURE") {
    reply = std::to_string(HourState(root, day, IntField(request, 4)));
  } else if (key == "AL_24HEURE") {
    for (int h = 0; h < 24; ++h) reply += std::to_string(HourState(root, day, h));
  } else if (key == "AL_60MINUTE") {
    const int hour = IntField(request, 4);
    for (int m = 0; m < 60; ++m) reply += std::to_string(MinuteState(root, day, hour, m, false));
  } else if (key == "AL_MINUTE") {
    reply = std::to_string(
        MinuteState(root, day, IntField(request, 4), IntField(request, 5), IntField(request, 7)));
  } else if (key == "DENS_MINUTE") {
    std::size_t cam = 0;
    const RecordedMinute* m =
        CameraOfRoot(root, &cam) ? MinuteOf(cam, day, IntField(request, 4), IntField(request, 5))
                                 : nullptr;
    // 12 is also the count that the minute's ".mvt" file carries, so the two answers agree.
    reply = std::to_string(m != nullptr && m->motion ? 12 : 0);
  }
  c.Send(reply);
}

// One line per minute with motion or an object, in the order of the day's list. The camera name is
// the one the request gave, not the one found by its root. Accented letters are single Latin-1
// bytes (E0, E9), not UTF-8.
void RecorderPlayback::ServeDayEvents(RecorderConnection& c, const std::string& request) {
  const std::string root = RequestField(request, 2);
  const std::string day = RequestField(request, 3);
  const std::string camera = RequestField(request, 5);
  std::size_t cam = 0;
  std::string lines;
  if (CameraOfRoot(root, &cam) != nullptr && day == day_.day) {
    const std::string shown = day.substr(0, 2) + "/" + day.substr(3, 2) + "/" + day.substr(6);
    for (const RecordedMinute& m : day_.minutes[cam]) {
      if (!m.motion && !m.object) continue;
      // A minute with both motion and an object is reported as motion.
      lines += "Le " + shown + " \xE0 " + Two(m.hour) + "H" + Two(m.minute) + " : " + camera +
               (m.object && !m.motion ? "->Objet suspect d\xE9tect\xE9\r\n"
                                      : "->Mouvement d\xE9tect\xE9\r\n");
    }
  }
  if (!lines.empty()) c.Send(lines);
  // The reply ends when the recorder falls silent: the connection stays for the next query.
}

void RecorderPlayback::ServeReduced(RecorderConnection& c, const std::string& request) {
  // "MAG_ADSL_REDUIT;camera;fluidity;dd-mm-yyyy;h;m;s;"
  const std::string name = RequestField(request, 1);
  const std::string day = RequestField(request, 3);
  const int hour = IntField(request, 4), minute = IntField(request, 5);
  // Kept within the minute, so that the start picture worked out below lies inside the stream.
  const int second = std::clamp(IntField(request, 6), 0, 59);
  std::size_t cam = 0;
  const RecordedCamera* camera = CameraOfName(name, &cam);
  // The slow-link picture stream is motion JPEG whatever the camera records: the recorder
  // encodes it for the link. A motion-JPEG recording's pictures stand in for every camera
  // (this recorder's or, when it has none, another one's of the streams it was given).
  const RecordedStream* pictures = nullptr;
  // The last motion-JPEG camera with a stream wins; the loop after this one runs only when there
  // was none.
  for (const RecordedCamera& k : day_.cameras) {
    if (k.codec == 1) {
      auto it = streams_.find(k.name);
      if (it != streams_.end()) pictures = &it->second;
    }
  }
  for (auto it = streams_.begin(); pictures == nullptr && it != streams_.end(); ++it) {
    if (!it->second.jpegs.empty()) pictures = &it->second;
  }
  // An unknown camera, a minute not recorded or a lack of pictures gets the marker alone, and the
  // connection ends.
  if (camera == nullptr || pictures == nullptr || pictures->jpegs.empty() ||
      MinuteOf(cam, day, hour, minute) == nullptr) {
    c.Send(kMarker);
    c.EndConnection();
    return;
  }
  const std::size_t recorded = pictures->jpegs.size();
  int interval = 0;
  std::size_t perMinute = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    interval = reducedIntervalMs_;
    perMinute = static_cast<std::size_t>(std::max(reducedPerMinute_, 0));
  }
  // At least 1, since an empty picture list has returned above; the divisions by total rely on it.
  const std::uint32_t total =
      static_cast<std::uint32_t>(perMinute > 0 ? std::min(perMinute, recorded) : recorded);
  // 300 pictures over 60000 ms leave 200 ms between them.
  if (interval <= 0) interval = static_cast<int>(60000 / total);
  // The viewer takes one picture a read, and a filler only as a read of its own: each piece
  // leaves once the viewer has read the previous one (however busy the machine), then the
  // pace's pause. A viewer gone meanwhile ends the reply before anything of this object is
  // touched again: the test may be dropping it.
  const auto envoie = [&](const std::string& bytes) {
    if (!c.Send(bytes)) return false;
    c.WaitRead(30'000);
    return !c.Stopping() && !c.ViewerClosed(0);
  };
  // The picture count and a zero, lowest byte first, come before any picture.
  if (!envoie(Le32(total) + Le32(0))) return;
  c.Pause(interval);
  if (!envoie("BIDON")) return;
  c.Pause(interval);
  // Starts at the second asked for: of 300 pictures, second 30 starts at 150 and second 59 at 295.
  for (std::size_t i = total * static_cast<std::uint32_t>(second) / 60; i < total; ++i) {
    if (c.Stopping() || c.ViewerClosed(0)) return;
    // Spreads the choice evenly over the recording: with 60 out of 300, picture 10 is recorded
    // picture 50. As i stays below total, the index stays inside the list.
    if (!envoie(pictures->jpegs[i * recorded / total])) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted once the viewer is still there after the wait for its read, and summed over all
      // connections.
      ++reducedPictures_;
    }
    c.Pause(interval);
  }
  c.Send(kMarker);
  // Without this the persistent connection would stay open and wait for another request.
  c.EndConnection();
}

}  // namespace peers
