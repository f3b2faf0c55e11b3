// Small real video streams for tests, encoded by the ffmpeg command line from one of its
// built-in test sources. The ffmpeg path is the caller's (each test target knows where its
// ffmpeg was found); without one the result is empty and the test skips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Runs `ffmpeg -nostdin -y -loglevel error -f lavfi -i SOURCE OPTIONS... FOLDER/NAME` from an
// argument vector (never through a shell) and returns the bytes of the file it wrote. Empty when
// ffmpeg is empty, cannot be started or fails.
std::vector<std::uint8_t> FfmpegStream(const std::string& ffmpeg, const std::string& folder,
                                       const std::string& name, const std::string& source,
                                       const std::vector<std::string>& options);

}  // namespace testing_support
