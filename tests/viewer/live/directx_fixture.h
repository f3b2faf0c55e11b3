// Shared pieces of the accelerated display tests: a class registry of the test's own with the
// push source and filter modules registered as the installation does, the classes the
// process serves, small real streams cut into pictures, and a look at the renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/dshow/graph.h"
#include "platform/videorender/video_renderer.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "viewer/live/picture_cutting.h"
#include "viewer/live/qs_directx2.h"

namespace dxtest {

using Octets = std::vector<std::uint8_t>;

#ifdef KP_FFMPEG
inline constexpr const char* kFfmpeg = KP_FFMPEG;
#else
inline constexpr const char* kFfmpeg = "";
#endif

// The registry of the test, with both modules registered (the installation step).
class Registre {
 public:
  explicit Registre(const testing_support::TempInstallation& inst) {
    ::setenv(plat::com::kClassRegistryEnv, inst.Path("com-classes.ini").c_str(), 1);
    ok = plat::com::RegisterServerModule(PUSH_MODULE_FILE) == plat::com::S_OK &&
         plat::com::RegisterServerModule(FILTRES_MODULE_FILE) == plat::com::S_OK &&
         plat::dshow::RegisterFilterGraphClass() == plat::com::S_OK &&
         plat::video::RegisterVideoRendererClass() == plat::com::S_OK;
  }
  ~Registre() { ::unsetenv(plat::com::kClassRegistryEnv); }
  bool ok = false;
};

// What the renderer of a control has taken and drawn.
inline plat::video::TRendererStats Stats(TQSDirectX2& c) {
  plat::video::TRendererStats s;
  plat::com::ComPtr<plat::video::IVideoRendererStats> stats;
  if (c.Renderer() != nullptr &&
      c.Renderer()->QueryInterface(plat::video::IID_IVideoRendererStats, stats.PutVoid()) ==
          plat::com::S_OK) {
    stats->GetStats(&s);
  }
  return s;
}

// A stream encoded by ffmpeg from a lavfi source.
inline Octets Flux(const testing_support::TempInstallation& inst, const std::string& nom,
                   const std::string& source, const std::vector<std::string>& options) {
  return testing_support::FfmpegStream(kFfmpeg, inst.Dir(), nom, source, options);
}

// The whole pictures of a stream, cut as the decoding thread cuts them (the first one a key
// picture).
inline std::vector<Octets> Images(const Octets& flux, int codecCamera) {
  std::vector<Octets> images;
  std::size_t pos = 0;
  bool cle = true;
  while (pos < flux.size()) {
    std::int32_t fin = 0;
    const auto* d = flux.data() + pos;
    const auto n = static_cast<std::int32_t>(flux.size() - pos);
    std::int32_t debut = -1;
    if (codecCamera == 2) debut = TrouveImageH264(d, n, cle, fin, 0);
    if (codecCamera == 0) debut = TrouveImageMPEG4(d, n, cle, fin);
    if (codecCamera == 1) debut = TrouveImageJPEG(d, n, fin);
    if (debut < 0) {
      // The last picture has no next start code: it runs to the end.
      if (!images.empty() || pos == 0) images.emplace_back(d, d + n);
      break;
    }
    images.emplace_back(d + debut, d + fin);
    pos += static_cast<std::size_t>(fin);
    cle = false;
  }
  return images;
}

}  // namespace dxtest
