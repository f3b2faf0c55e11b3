// The video window of the renderer: an OpenGL widget that uploads the three planes of each
// picture as textures and converts them to colour in its fragment shader, so the processor
// neither converts nor scales. It draws the source rectangle of the picture, letter-boxed
// (proportions kept, black bars) or stretched to the widget.
//
// Mouse input passes through it to its parent (the message drain of the video window).
#pragma once

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <memory>

#include "platform/videorender/video_frame.h"

namespace plat::video {

class TVideoSurface : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  TVideoSurface(std::shared_ptr<TFrameExchange> exchange, QWidget* parent);
  ~TVideoSurface() override;

  // The picture last drawn (its size; 0 before the first).
  int DrawnWidth() const { return front_.width; }
  int DrawnHeight() const { return front_.height; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void Upload();
  void ReleaseGL();

  std::shared_ptr<TFrameExchange> exchange_;
  TVideoFrame front_;
  std::uint64_t uploaded_ = 0;  // sequence of the picture in the textures
  bool ok_ = false;             // shaders built
  GLuint textures_[3] = {0, 0, 0};
  int texSizes_[3][2] = {};
  std::unique_ptr<QOpenGLShaderProgram> program_;
};

// True when the platform composes OpenGL widgets (xcb, Wayland, EGLFS) and an OpenGL context
// can be created and made current here (probed once, on the main thread, with a Qt
// application). The renderer draws nothing without it.
bool OpenGLAvailable();

}  // namespace plat::video
