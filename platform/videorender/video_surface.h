// The video window of the renderer: a native window of its own (an OpenGL surface, embedded
// in the owner by a window container), drawn by a thread of its own with its own OpenGL
// context (or, where OpenGL is only a software rasterizer, with the processor: see
// DrawsWithProcessor). That thread uploads the three planes of each picture as textures, straight from
// the sample's memory, converts them to colour in its fragment shader (the processor neither
// converts nor scales) and shows each new picture once, at an even pace (presentation_pace.h:
// pictures bunched on their way are spread out again); it draws again only when the window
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

// True when the video windows draw with the processor instead: on an X server whose OpenGL is
// only a software rasterizer (no graphics processor), which draws every window of the
// process under one lock. Each window's thread then converts and scales its picture itself
// (libswscale, BT.601 as the shader) and puts it into its X window over a connection of its
// own. KP9_VIDEO_OPENGL=1 keeps OpenGL all the same. Main thread, after OpenGLAvailable.
bool DrawsWithProcessor();

}  // namespace plat::video
