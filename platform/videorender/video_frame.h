// What a renderer's input pin (the stream thread) and its video window's drawing thread
// share: the picture being handed over, what the window draws it with, the window's size and
// exposure, and the counts of what was drawn.
//
// A picture is handed over by its planes, in the memory of the sample that brought it: the
// exchange keeps the sample until the drawing thread has put the planes into its textures,
// so the sample's memory is read once, by the upload, and never copied on the way; the
// stream thread goes on at once (a picture not yet taken when a newer one comes is dropped,
// its sample given back).
#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/com/guid.h"
#include "platform/dshow/interfaces.h"

namespace plat::video {

// One picture in planar YUV, in the memory of its sample.
struct TPlanes {
  com::GUID subtype{};  // I420, I422 or I444
  std::int32_t width = 0, height = 0;
  std::int32_t chromaWidth = 0, chromaHeight = 0;
  bool fullRange = false;  // samples 0..255 (JPEG) rather than 16..235
  const std::uint8_t* plane[3] = {nullptr, nullptr, nullptr};  // Y, U, V
  std::int32_t stride[3] = {0, 0, 0};                          // bytes from row to row
};

// What the window draws the picture with.
struct TDrawState {
  std::int32_t sourceLeft = 0, sourceTop = 0, sourceWidth = 0, sourceHeight = 0;  // 0: whole
  bool letterBox = true;
};

class TFrameExchange {
 public:
  // Stream thread: the picture, in `sample`'s memory, is the next one the drawing thread
  // uploads; the exchange holds a reference on the sample until then. False (nothing held)
  // when no drawing thread takes pictures (no window, or its thread ended).
  bool Show(const TPlanes& picture, dshow::IMediaSample* sample);
  // The picture not yet taken is given up (its sample released).
  void Drop();
  // Any thread: the window draws its picture again with this draw state.
  void SetDraw(const TDrawState& d);
  // Main thread: the window's picture as drawn, of the window's size (null without a window
  // or a picture, or after boundMs).
  QImage Grab(int boundMs);

  // ---- The drawing thread's side -----------------------------------------------------------
  struct TWork {
    bool stop = false;
    bool picture = false;  // `planes` holds a picture to upload, in `sample`
    TPlanes planes;
    dshow::IMediaSample* sample = nullptr;  // counted: the drawing thread releases it
    bool redraw = false;
    bool grab = false;
    TDrawState draw;
    std::int32_t width = 0, height = 0;  // of the window, in device pixels
    bool exposed = false;
  };
  // Waits for work; the picture's sample, when there is one, is the drawing thread's to
  // release once uploaded.
  TWork Wait();
  // The same, but at `deadline` at the latest: then with no picture, redraw or grab, only the
  // window's state.
  TWork WaitUntil(std::chrono::steady_clock::time_point deadline);
  void Grabbed(QImage image);
  // The drawing thread takes no more pictures (the one pending is given up).
  void Ended();
  // True while a drawing thread takes pictures.
  bool Drawing();
  // Main thread: the window's state; Stop ends the drawing thread's loop.
  void SetWindow(std::int32_t width, std::int32_t height, bool exposed);
  void Stop();
  // Before a new window's drawing thread starts: pictures are taken from now on.
  void Restart();

  std::atomic<std::uint64_t> framesDrawn{0};
  std::atomic<std::uint64_t> picturesShown{0};  // draws of a picture not drawn before

 private:
  bool HasWorkLocked() const;
  TWork TakeLocked();

  std::mutex mutex_;
  std::condition_variable cv_;
  bool running_ = false;  // a drawing thread takes pictures
  bool stop_ = false;
  TPlanes pending_;
  dshow::IMediaSample* pendingSample_ = nullptr;  // counted; null: no picture pending
  bool redraw_ = false;
  bool grabWanted_ = false;
  bool grabDone_ = false;
  QImage grabbed_;
  TDrawState draw_;
  std::int32_t width_ = 0, height_ = 0;
  bool exposed_ = false;
};

}  // namespace plat::video
