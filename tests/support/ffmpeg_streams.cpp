/*
 * Builds an ffmpeg command, runs it to the end and returns the file it wrote as bytes. Every
 * failure gives an empty result, which lets the caller skip. The encoded file stays in the folder,
 * whose removal is the caller's concern.
 */
#include "tests/support/ffmpeg_streams.h"

#include "platform/process/launcher.h"
#include "tests/support/installation.h"

namespace testing_support {

std::vector<std::uint8_t> FfmpegStream(const std::string& ffmpeg, const std::string& folder,
                                       const std::string& name, const std::string& source,
                                       const std::vector<std::string>& options) {
  if (ffmpeg.empty()) return {};
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  std::vector<std::string> args = {ffmpeg, "-nostdin", "-y", "-loglevel", "error",
                                   "-f",   "lavfi",    "-i", source};
  // Placed after the input and before the output path, because ffmpeg applies options to the file
  // that follows them.
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  const plat::process::StartResult started = plat::process::Start(args);
  if (!started.ok) return {};
  // The file is complete only once the encoder has exited, so it must not be read before this
  // wait.
  if (plat::process::Wait(started.pid) != 0) return {};
  const std::string bytes = ReadAll(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace testing_support
