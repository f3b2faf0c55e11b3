// The pictures a renderer passes from its input pin (the stream thread) to its video window
// (the main thread): planar YUV with packed rows, plus what the window needs to draw them
// (the source rectangle, the aspect-ratio mode).
//
// Three pictures take turns: the stream thread fills its own, publishes it by swapping it
// with the pending one, and the window takes the pending one by swapping it with the one it
// draws. The buffers keep their capacity, so a stream of pictures of one size allocates
// nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com/guid.h"

namespace plat::video {

struct TVideoFrame {
  com::GUID subtype{};  // I420, I422 or I444
  std::int32_t width = 0, height = 0;
  std::int32_t chromaWidth = 0, chromaHeight = 0;
  bool fullRange = false;  // samples 0..255 (JPEG) rather than 16..235
  std::uint64_t sequence = 0;
  std::vector<std::uint8_t> data;  // Y, then U, then V

  const std::uint8_t* Y() const { return data.data(); }
  const std::uint8_t* U() const { return data.data() + std::size_t(width) * height; }
  const std::uint8_t* V() const { return U() + std::size_t(chromaWidth) * chromaHeight; }
};

// What the window draws the picture with, copied at each paint.
struct TDrawState {
  std::int32_t sourceLeft = 0, sourceTop = 0, sourceWidth = 0, sourceHeight = 0;  // 0: whole
  bool letterBox = true;
};

class TVideoSurface;

class TFrameExchange {
 public:
  // Stream thread: the filled picture becomes the pending one; `back` gets a buffer to fill
  // next. True when the window should be asked to repaint (no request is pending yet).
  bool Publish(TVideoFrame& back);
  // Main thread: takes the pending picture when a newer one than `front` was published.
  bool Take(TVideoFrame& front);
  void ClearPending();

  TDrawState Draw() const;
  void SetDraw(const TDrawState& d);

  // The window, or null; set and cleared on the main thread under the exchange's lock, read
  // by the stream thread under it when it asks for a repaint.
  std::mutex& Lock() const { return mutex_; }
  TVideoSurface* surface = nullptr;
  std::atomic<bool> repaintPending{false};
  std::atomic<std::uint64_t> framesDrawn{0};
  std::atomic<std::uint64_t> picturesShown{0};  // paints that drew a picture not drawn before

 private:
  mutable std::mutex mutex_;
  TVideoFrame pending_;
  bool hasNew_ = false;
  TDrawState draw_;
};

}  // namespace plat::video
