/*
 * Fills a cache folder with one encoded clip per camera and hands the clips back cut into single
 * pictures. EncodeMissingPictures runs one ffmpeg process for each clip that is absent or empty;
 * ReadCameraPictures later loads a clip and splits it. The two share nothing but the file name
 * built by CachePath, so they need the same folder, label and compression, and the encoding has to
 * come first. A clip is written under a ".tmp" name and renamed on success, so a non-empty cache
 * file counts as complete.
 */
#include "tools/demo/demo_streams.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "platform/process/launcher.h"
#include "tests/peers/rtsp_camera.h"

namespace demo {

namespace {

// Bump when the pictures change, so that old caches are not reused.
constexpr const char* kCacheVersion = "v1";
constexpr const char* kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
// Length of each clip: 4 seconds make 100 pictures at the H.264 rate of 25 and 40 at the motion
// JPEG rate of 10.
constexpr int kSeconds = 4;

// Opened at its end, so that tellg gives the size. A missing file and a short read both give an
// empty string, which ReadCameraPictures then reports as holding no picture.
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

bool NotEmpty(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Setting bit 0x20 lowers a letter and leaves a digit as it is, so "Bureau 2" gives "bureau_2".
// Labels that differ only in case or punctuation give the same cache file.
std::string FileLabel(const std::string& label) {
  std::string s;
  for (char c : label) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    s.push_back(keep ? static_cast<char>(c | 0x20) : '_');
  }
  return s;
}

// The camera's name in a box at the bottom of the picture (left out when the font is not
// installed: the pattern alone still moves).
std::vector<std::string> NameFilter(const std::string& label) {
  if (!Exists(kFont)) return {};
  return {"-vf", std::string("drawtext=fontfile=") + kFont + ":text=" + label +
                     ":fontsize=64:fontcolor=white:box=1:boxcolor=black@0.55:boxborderw=14"
                     ":x=(w-text_w)/2:y=h-text_h-36"};
}

std::string CachePath(const std::string& cacheDir, const std::string& label,
                      std::int32_t compression) {
  // "Entree" with compression 2 gives "entree-v1.264"; a compression other than 2 gives ".mjpg".
  return cacheDir + "/" + FileLabel(label) + "-" + kCacheVersion +
         (compression == 2 ? ".264" : ".mjpg");
}

struct Encoding {
  std::string label;
  // The final cache file; ffmpeg itself writes to this path plus ".tmp".
  std::string path;
  pid_t pid = -1;
};

// Starts ffmpeg writing the pictures of one camera next to their cache file.
bool StartEncoding(const std::string& ffmpeg, const std::string& label, std::int32_t compression,
                   Encoding& encoding, std::string& error) {
  const bool h264 = compression == 2;
  const int rate = h264 ? kFramesPerSecondH264 : kFramesPerSecondMjpeg;
  std::vector<std::string> args = {ffmpeg,
                                   "-nostdin",
                                   "-y",
                                   "-loglevel",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=640x480:rate=" + std::to_string(rate) +
                                       ":duration=" + std::to_string(kSeconds),
                                   "-threads",
                                   "1"};
  const std::vector<std::string> filter = NameFilter(label);
  args.insert(args.end(), filter.begin(), filter.end());
  if (h264) {
    // One slice per picture, no B-pictures, a key picture every second with its parameter
    // sets, as the cameras of a recorder send them.
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "baseline",
                             "-pix_fmt", "yuv420p", "-g", std::to_string(rate), "-bf", "0",
                             "-x264-params", "repeat-headers=1", "-f", "h264"});
  } else {
    args.insert(args.end(), {"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p", "-f", "mjpeg"});
  }
  // The output comes last because ffmpeg applies options to the file named after them. Its ".tmp"
  // ending tells ffmpeg no format, hence the explicit "-f" in both branches above.
  args.push_back(encoding.path + ".tmp");
  const plat::process::StartResult started = plat::process::Start(args);
  if (!started.ok) {
    error = "the ffmpeg command line (" + ffmpeg + ") cannot be started";
    return false;
  }
  encoding.pid = started.pid;
  return true;
}

// Waits for the encoding and puts its file in place.
bool FinishEncoding(const Encoding& encoding, std::string& error) {
  const std::string work = encoding.path + ".tmp";
  // The wait comes first, so the size is read once ffmpeg has ended; an exit code of 0 with an
  // empty file is still a failure.
  if (plat::process::Wait(encoding.pid) != 0 || !NotEmpty(work)) {
    std::remove(work.c_str());
    error = "ffmpeg could not encode the pictures of " + encoding.label;
    return false;
  }
  if (std::rename(work.c_str(), encoding.path.c_str()) != 0) {
    error = "the pictures cannot be kept in " + encoding.path;
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitJpegs(const std::string& stream) {
  std::vector<std::string> pictures;
  std::size_t start = stream.find("\xFF\xD8");
  while (start != std::string::npos) {
    // Compressed JPEG scan data never holds FF D9, since an FF data byte is followed by 00. With a
    // start at 0 and the end marker at 10, the picture is 12 bytes long and the search resumes at
    // 12. A last picture without its end marker is dropped.
    const std::size_t end = stream.find("\xFF\xD9", start + 2);
    if (end == std::string::npos) break;
    pictures.push_back(stream.substr(start, end + 2 - start));
    start = stream.find("\xFF\xD8", end + 2);
  }
  return pictures;
}

bool EncodeMissingPictures(const std::string& ffmpeg, const std::string& cacheDir,
                           const std::vector<std::pair<std::string, std::int32_t>>& cameras,
                           std::string& error) {
  ::mkdir(cacheDir.c_str(), 0755);
  // All at once: a first start is then as quick as its slowest camera.
  std::vector<Encoding> encodings;
  bool ok = true;
  for (const auto& [label, compression] : cameras) {
    Encoding e{label, CachePath(cacheDir, label, compression)};
    if (NotEmpty(e.path)) continue;
    // A failed start ends the launching only: the encodings already running are still waited for
    // below.
    if (!StartEncoding(ffmpeg, label, compression, e, error)) {
      ok = false;
      break;
    }
    encodings.push_back(e);
  }
  for (const Encoding& e : encodings) {
    std::string failure;
    // FinishEncoding stands before the test of ok so that it runs for every process started, even
    // after a failure; the good clips are then kept for the next start, and error keeps the first
    // reason.
    if (!FinishEncoding(e, failure) && ok) {
      ok = false;
      error = failure;
    }
  }
  return ok;
}

bool ReadCameraPictures(const std::string& cacheDir, const std::string& label,
                        std::int32_t compression, CameraPictures& out, std::string& error) {
  const std::string path = CachePath(cacheDir, label, compression);
  const std::string bytes = ReadAll(path);
  out = CameraPictures{};
  if (compression == 2) {
    out.h264 = bytes;
    const peers::Bytes stream(bytes.begin(), bytes.end());
    for (const auto& unit : peers::GroupAccessUnits(peers::SplitAnnexB(stream))) {
      std::string u;
      for (const auto& nal : unit) {
        // The length is given because the literal begins with a zero byte: without it, nothing
        // would be appended.
        u.append("\x00\x00\x00\x01", 4);
        u.append(nal.begin(), nal.end());
      }
      out.units.push_back(std::move(u));
    }
    if (out.units.empty()) {
      error = path + " holds no H.264 picture";
      return false;
    }
  } else {
    out.jpegs = SplitJpegs(bytes);
    if (out.jpegs.empty()) {
      error = path + " holds no JPEG picture";
      return false;
    }
  }
  return true;
}

}  // namespace demo
