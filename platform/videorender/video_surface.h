// The video window of the renderer: a native window of its own (an OpenGL surface, embedded
// in the owner by a window container), drawn by a thread of its own with its own OpenGL
// context. That thread uploads the three planes of each picture as textures, straight from
// the sample's memory, converts them to colour in its fragment shader (the processor neither
// converts nor scales) and shows each new picture once; it draws again only when the window
// is exposed or resized or the draw state changes. Its window being native, a picture drawn
// costs the tile's own area, not a composition of the whole top-level window.
//
// It draws the source rectangle of the picture, letter-boxed (proportions kept, black bars)
// or stretched to the window. Mouse input passes through it to its parent (the message drain
// of the video window).
#pragma once

#include <QWindow>
#include <memory>
#include <thread>

#include "platform/videorender/video_frame.h"

class QWidget;

namespace plat::video {

class TVideoWindow final : public QWindow {
 public:
  explicit TVideoWindow(std::shared_ptr<TFrameExchange> exchange);
  // The drawing thread ends (its context with it) before the native window goes.
  ~TVideoWindow() override;

 protected:
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Publie();

  std::shared_ptr<TFrameExchange> exchange_;
  std::thread thread_;
};

// A video window made a child of `parent`: the container widget that holds it (and deletes
// it with itself). Main thread.
QWidget* CreateVideoWindow(std::shared_ptr<TFrameExchange> exchange, QWidget* parent);

// True when the platform has native windows that OpenGL can draw into from a thread of their
// own (xcb, Wayland, EGLFS) and an OpenGL context can be created and made current here
// (probed once, on the main thread, with a Qt application). The renderer draws nothing
// without it.
bool OpenGLAvailable();

}  // namespace plat::video
