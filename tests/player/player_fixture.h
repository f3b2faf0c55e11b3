// Film sets for the player's tests: a main file written by hand (frame count, duration in ms,
// then a real elementary stream encoded by the ffmpeg command line) and its side files.
#pragma once

#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "player/lecteur.h"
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

// Every write of the process past `octets` bytes of a file fails, as on a full disk, while
// the object lives (the signal such a write raises is ignored, so the write returns an
// error).
class DisquePlein {
 public:
  explicit DisquePlein(rlim_t octets) {
    getrlimit(RLIMIT_FSIZE, &avant_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = avant_;
    l.rlim_cur = octets;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~DisquePlein() {
    setrlimit(RLIMIT_FSIZE, &avant_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit avant_{};
  void (*signal_)(int) = nullptr;
};

// Names in a folder (no temporary file left behind by an export).
inline std::vector<std::string> Fichiers(const std::string& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(dossier)) {
    if (e.is_regular_file()) noms.push_back(e.path().filename().string());
  }
  std::sort(noms.begin(), noms.end());
  return noms;
}

}  // namespace player_tests
