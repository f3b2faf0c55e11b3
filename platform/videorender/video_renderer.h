// The system's default video renderer (CLSID_Video), served from this process: a filter with
// one input pin that takes planar YUV pictures (I420, I422, I444; a picture whose size
// changes carries its new type on the sample) and shows them in its video window, a native
// OpenGL window made a child of the window given as owner (video_surface.h). It offers the video
// window, the source rectangle and native size, the renderer configuration and the aspect-
// ratio mode of the filter-graph layer (platform/dshow/video.h).
//
// Each picture is uploaded by the window's drawing thread straight from its sample while the
// stream thread waits, then drawn once; the window draws again only when exposed, resized or
// given another source rectangle or aspect mode. Without an OpenGL context the renderer takes
// the pictures all the same and has no window.
#pragma once

#include <QImage>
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

// The video window's picture as it is drawn, of the window's size (its window being native,
// a grab of the owner does not hold it): S_OK, or S_FALSE with a null image when there is no
// window or it does not answer in time. Main thread.
struct IVideoWindowImage : com::IUnknown {
  virtual com::HRESULT GetWindowImage(QImage* image) = 0;

 protected:
  ~IVideoWindowImage() = default;
};
inline constexpr com::IID IID_IVideoWindowImage =
    com::Guid("{9B4E2D17-6C3A-4F58-A1D0-7E5C2B8F3A64}");

// A new renderer with one reference in *out.
com::HRESULT CreateVideoRenderer(com::REFIID iid, void** out);
// Serves CLSID_Video through CoCreateInstance in this process. Idempotent.
com::HRESULT RegisterVideoRendererClass();

}  // namespace plat::video
