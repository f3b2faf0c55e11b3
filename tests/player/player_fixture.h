// Film sets for the player's tests: a main file written by hand (frame count, duration in ms,
// then a real elementary stream encoded by the ffmpeg command line) and its side files.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

#ifndef KP_FFMPEG
#define KP_FFMPEG ""
#endif

namespace player_tests {

inline std::string EnteteFilm(std::uint32_t nbImages, std::uint32_t dureeMs) {
  std::string o(8, '\0');
  for (int i = 0; i < 4; ++i) {
    o[i] = static_cast<char>(nbImages >> (8 * i));
    o[4 + i] = static_cast<char>(dureeMs >> (8 * i));
  }
  return o;
}

// A stream of `secondes` seconds at 25 pictures a second, 160 x 120: "mp4", "264" or "mjp".
inline std::string Flux(const testing_support::TempInstallation& dossier, const std::string& genre,
                        int secondes = 2) {
  std::vector<std::string> options = {"-t", std::to_string(secondes)};
  std::string nom;
  if (genre == "mp4") {
    options.insert(options.end(), {"-c:v", "mpeg4", "-g", "10", "-bf", "0", "-f", "m4v"});
    nom = "f.m4v";
  } else if (genre == "264") {
    options.insert(options.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0",
                                   "-f", "h264"});
    nom = "f.h264";
  } else {
    options.insert(options.end(), {"-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg"});
    nom = "f.mjpeg";
  }
  const auto octets = testing_support::FfmpegStream(KP_FFMPEG, dossier.Dir(), nom,
                                                    "testsrc=size=160x120:rate=25", options);
  return std::string(octets.begin(), octets.end());
}

inline bool Attend(const std::function<bool()>& pred, int ms = testing_support::kLongWaitMs) {
  return testing_support::WaitWithEvents(pred, std::chrono::milliseconds(ms));
}

}  // namespace player_tests
