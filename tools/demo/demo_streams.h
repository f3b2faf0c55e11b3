// The demo cameras' pictures: a few seconds of a moving test pattern with the camera's name
// drawn on it, encoded once by the ffmpeg command line (H.264 elementary stream or motion
// JPEG) and kept in a cache folder, so that later starts reuse them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo {

struct CameraPictures {
  std::string h264;                // Annex-B elementary stream, SPS and PPS before each IDR
  std::vector<std::string> units;  // its access units, each with 4-byte start codes
  std::vector<std::string> jpegs;  // motion JPEG pictures
};

inline constexpr int kFramesPerSecondH264 = 25;
inline constexpr int kFramesPerSecondMjpeg = 10;

// Encodes, with the ffmpeg command line, the pictures of every camera (label, compression:
// 1 motion JPEG, 2 H.264) that the cache folder does not hold yet. False with a reason when
// ffmpeg cannot be run or fails.
bool EncodeMissingPictures(const std::string& ffmpeg, const std::string& cacheDir,
                           const std::vector<std::pair<std::string, std::int32_t>>& cameras,
                           std::string& error);
// Reads one camera's pictures from the cache folder. False with a reason when they are
// missing or hold no picture.
bool ReadCameraPictures(const std::string& cacheDir, const std::string& label,
                        std::int32_t compression, CameraPictures& out, std::string& error);

// The pictures of a motion JPEG stream (each from its start-of-image to its end-of-image).
std::vector<std::string> SplitJpegs(const std::string& stream);

}  // namespace demo
