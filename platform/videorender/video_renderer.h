// The system's default video renderer (CLSID_Video), served from this process: a filter with
// one input pin that takes planar YUV pictures (I420, I422, I444; a picture whose size
// changes carries its new type on the sample) and shows them in its video window, an OpenGL
// widget made a child of the window given as owner (video_surface.h). It offers the video
// window, the source rectangle and native size, the renderer configuration and the aspect-
// ratio mode of the filter-graph layer (platform/dshow/video.h).
//
// Each picture is copied once out of its sample on the stream thread and drawn by the main
// thread at its next paint; a picture that a newer one replaces before the paint is never
// drawn (the window shows the newest). Without an OpenGL context the renderer takes the
// pictures all the same and has no window.
#pragma once

#include <cstdint>

#include "platform/dshow/interfaces.h"
#include "platform/dshow/video.h"

namespace plat::video {

inline constexpr com::CLSID CLSID_Video = com::Guid("{6BC1CFFA-8FC1-4261-AC22-CFB4CC38DB50}");

struct TRendererStats {
  std::uint64_t framesReceived = 0;  // pictures taken from the input pin
  std::uint64_t framesDrawn = 0;     // paints of the video window that drew a picture
  std::uint64_t picturesShown = 0;   // of those, the paints of a picture new to the window
  std::int32_t width = 0, height = 0;  // of the last picture
  bool hasWindow = false;
};

// What the renderer has done so far (tests and benchmarks).
struct IVideoRendererStats : com::IUnknown {
  virtual com::HRESULT GetStats(TRendererStats* stats) = 0;

 protected:
  ~IVideoRendererStats() = default;
};
inline constexpr com::IID IID_IVideoRendererStats =
    com::Guid("{3E1C6A52-8B07-4D3A-9E0F-5A2B71C4D8E6}");

// A new renderer with one reference in *out.
com::HRESULT CreateVideoRenderer(com::REFIID iid, void** out);
// Serves CLSID_Video through CoCreateInstance in this process. Idempotent.
com::HRESULT RegisterVideoRendererClass();

}  // namespace plat::video
