#include "platform/videorender/video_surface.h"

#include <QGenericMatrix>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace plat::video {

// ---------------------------------------------------------------------------------------------
// Exchange

bool TFrameExchange::Publish(TVideoFrame& back) {
  {
    std::lock_guard lock(mutex_);
    std::swap(pending_, back);
    hasNew_ = true;
  }
  return !repaintPending.exchange(true);
}

bool TFrameExchange::Take(TVideoFrame& front) {
  std::lock_guard lock(mutex_);
  if (!hasNew_) return false;
  std::swap(front, pending_);
  hasNew_ = false;
  return true;
}

void TFrameExchange::ClearPending() {
  std::lock_guard lock(mutex_);
  hasNew_ = false;
}

TDrawState TFrameExchange::Draw() const {
  std::lock_guard lock(mutex_);
  return draw_;
}

void TFrameExchange::SetDraw(const TDrawState& d) {
  std::lock_guard lock(mutex_);
  draw_ = d;
}

// ---------------------------------------------------------------------------------------------
// Surface

namespace {

constexpr const char* kVertex = R"(
attribute vec2 position;
attribute vec2 texcoord;
varying vec2 v_tex;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
  v_tex = texcoord;
}
)";

// Colour from the three planes: an offset, then a matrix (BT.601, of the range of the
// samples).
constexpr const char* kFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_tex;
uniform sampler2D texY;
uniform sampler2D texU;
uniform sampler2D texV;
uniform vec3 offset;
uniform mat3 yuvToRgb;
void main() {
  vec3 yuv = vec3(texture2D(texY, v_tex).r, texture2D(texU, v_tex).r, texture2D(texV, v_tex).r);
  gl_FragColor = vec4(clamp(yuvToRgb * (yuv + offset), 0.0, 1.0), 1.0);
}
)";

// Row-major, rgb = M * (yuv + offset).
constexpr float kLimited[9] = {1.164f, 0.0f, 1.596f, 1.164f, -0.392f, -0.813f, 1.164f, 2.017f, 0.0f};
constexpr float kFull[9] = {1.0f, 0.0f, 1.402f, 1.0f, -0.344f, -0.714f, 1.0f, 1.772f, 0.0f};

}  // namespace

TVideoSurface::TVideoSurface(std::shared_ptr<TFrameExchange> exchange, QWidget* parent)
    : QOpenGLWidget(parent), exchange_(std::move(exchange)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAutoFillBackground(false);
}

TVideoSurface::~TVideoSurface() {
  ReleaseGL();
}

void TVideoSurface::ReleaseGL() {
  if (context() == nullptr || !ok_) return;
  makeCurrent();
  glDeleteTextures(3, textures_);
  program_.reset();
  doneCurrent();
  ok_ = false;
}

void TVideoSurface::initializeGL() {
  initializeOpenGLFunctions();
  program_ = std::make_unique<QOpenGLShaderProgram>();
  ok_ = program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex) &&
        program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
  if (ok_) {
    program_->bindAttributeLocation("position", 0);
    program_->bindAttributeLocation("texcoord", 1);
    ok_ = program_->link();
  }
  glGenTextures(3, textures_);
  for (GLuint t : textures_) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  std::fill(&texSizes_[0][0], &texSizes_[0][0] + 6, 0);
  uploaded_ = 0;
}

void TVideoSurface::Upload() {
  const int w[3] = {front_.width, front_.chromaWidth, front_.chromaWidth};
  const int h[3] = {front_.height, front_.chromaHeight, front_.chromaHeight};
  const std::uint8_t* p[3] = {front_.Y(), front_.U(), front_.V()};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 3; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
    if (texSizes_[i][0] != w[i] || texSizes_[i][1] != h[i]) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w[i], h[i], 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                   p[i]);
      texSizes_[i][0] = w[i];
      texSizes_[i][1] = h[i];
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w[i], h[i], GL_LUMINANCE, GL_UNSIGNED_BYTE, p[i]);
    }
  }
  uploaded_ = front_.sequence;
}

void TVideoSurface::paintGL() {
  exchange_->repaintPending = false;
  exchange_->Take(front_);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!ok_ || front_.width <= 0 || front_.height <= 0 || front_.data.empty()) return;
  const bool nouvelle = uploaded_ != front_.sequence;
  if (nouvelle) Upload();

  const TDrawState d = exchange_->Draw();
  const int W = front_.width, H = front_.height;
  int sl = d.sourceLeft, st = d.sourceTop, sw = d.sourceWidth, sh = d.sourceHeight;
  if (sw <= 0 || sh <= 0) {
    sl = st = 0;
    sw = W;
    sh = H;
  }
  const float u0 = float(sl) / W, u1 = float(sl + sw) / W;
  const float v0 = float(st) / H, v1 = float(st + sh) / H;

  // Where the picture goes in the widget, in device pixels.
  const qreal ratio = devicePixelRatioF();
  const int ww = int(width() * ratio), wh = int(height() * ratio);
  int vx = 0, vy = 0, vw = ww, vh = wh;
  if (d.letterBox && ww > 0 && wh > 0) {
    if (std::int64_t(ww) * sh > std::int64_t(wh) * sw) {
      vw = int(std::int64_t(wh) * sw / sh);
      vx = (ww - vw) / 2;
    } else {
      vh = int(std::int64_t(ww) * sh / sw);
      vy = (wh - vh) / 2;
    }
  }
  glViewport(vx, vy, vw, vh);

  const GLfloat vertices[] = {-1.f, 1.f, u0, v0, 1.f, 1.f, u1, v0,
                              -1.f, -1.f, u0, v1, 1.f, -1.f, u1, v1};
  program_->bind();
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
  }
  program_->setUniformValue("texY", 0);
  program_->setUniformValue("texU", 1);
  program_->setUniformValue("texV", 2);
  program_->setUniformValue("offset", front_.fullRange ? QVector3D(0.f, -0.5f, -0.5f)
                                                       : QVector3D(-16.f / 255.f, -0.5f, -0.5f));
  program_->setUniformValue("yuvToRgb", QMatrix3x3(front_.fullRange ? kFull : kLimited));
  program_->enableAttributeArray(0);
  program_->enableAttributeArray(1);
  program_->setAttributeArray(0, GL_FLOAT, vertices, 2, 4 * sizeof(GLfloat));
  program_->setAttributeArray(1, GL_FLOAT, vertices + 2, 2, 4 * sizeof(GLfloat));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  program_->disableAttributeArray(0);
  program_->disableAttributeArray(1);
  program_->release();
  glActiveTexture(GL_TEXTURE0);
  ++exchange_->framesDrawn;
  if (nouvelle) ++exchange_->picturesShown;
}

bool OpenGLAvailable() {
  // Probed once on the main thread; an answer asked elsewhere before that is "no".
  static std::atomic<int> known{-1};
  const int k = known.load();
  if (k >= 0) return k == 1;
  if (QGuiApplication::instance() == nullptr) return false;
  if (QThread::currentThread() != QGuiApplication::instance()->thread()) return false;
  // OpenGL widgets need a platform that composes them into their window (the offscreen and
  // remote-framebuffer platforms do not, even where they can make a context).
  const QString plateforme = QGuiApplication::platformName();
  bool ok = false;
  if (plateforme == "xcb" || plateforme.startsWith("wayland") || plateforme == "eglfs") {
    QOpenGLContext context;
    if (context.create()) {
      QOffscreenSurface surface;
      surface.setFormat(context.format());
      surface.create();
      if (surface.isValid() && context.makeCurrent(&surface)) {
        ok = true;
        context.doneCurrent();
      }
    }
  }
  known = ok ? 1 : 0;
  return ok;
}

}  // namespace plat::video
