#include "platform/videorender/video_surface.h"

#include <pthread.h>

#include <QExposeEvent>
#include <QGenericMatrix>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QResizeEvent>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace plat::video {

// ---------------------------------------------------------------------------------------------
// Exchange

bool TFrameExchange::Show(const TPlanes& picture, dshow::IMediaSample* sample) {
  dshow::IMediaSample* remplace = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!running_ || stop_ || sample == nullptr) return false;
    sample->AddRef();
    remplace = pendingSample_;
    pending_ = picture;
    pendingSample_ = sample;
    cv_.notify_all();
  }
  if (remplace != nullptr) remplace->Release();
  return true;
}

void TFrameExchange::Drop() {
  dshow::IMediaSample* s = nullptr;
  {
    std::lock_guard lock(mutex_);
    s = pendingSample_;
    pendingSample_ = nullptr;
  }
  if (s != nullptr) s->Release();
}

void TFrameExchange::SetDraw(const TDrawState& d) {
  std::lock_guard lock(mutex_);
  draw_ = d;
  redraw_ = true;
  cv_.notify_all();
}

QImage TFrameExchange::Grab(int boundMs) {
  std::unique_lock lock(mutex_);
  if (!running_ || stop_) return {};
  grabWanted_ = true;
  grabDone_ = false;
  cv_.notify_all();
  cv_.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return grabDone_ || !running_; });
  grabWanted_ = false;
  QImage image = grabDone_ ? std::move(grabbed_) : QImage();
  grabbed_ = QImage();
  grabDone_ = false;
  return image;
}

TFrameExchange::TWork TFrameExchange::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] {
    return stop_ || pendingSample_ != nullptr || redraw_ || (grabWanted_ && !grabDone_);
  });
  TWork w;
  w.stop = stop_;
  if (pendingSample_ != nullptr && !stop_) {
    w.picture = true;
    w.planes = pending_;
    w.sample = pendingSample_;
    pendingSample_ = nullptr;
  }
  w.redraw = redraw_;
  redraw_ = false;
  w.grab = grabWanted_ && !grabDone_;
  w.draw = draw_;
  w.width = width_;
  w.height = height_;
  w.exposed = exposed_;
  return w;
}

void TFrameExchange::Grabbed(QImage image) {
  std::lock_guard lock(mutex_);
  if (!grabWanted_) return;  // the caller gave up
  grabbed_ = std::move(image);
  grabDone_ = true;
  cv_.notify_all();
}

void TFrameExchange::Ended() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    cv_.notify_all();
  }
  Drop();
}

bool TFrameExchange::Drawing() {
  std::lock_guard lock(mutex_);
  return running_ && !stop_;
}

void TFrameExchange::SetWindow(std::int32_t width, std::int32_t height, bool exposed) {
  std::lock_guard lock(mutex_);
  width_ = width;
  height_ = height;
  exposed_ = exposed;
  redraw_ = true;
  cv_.notify_all();
}

void TFrameExchange::Stop() {
  std::lock_guard lock(mutex_);
  stop_ = true;
  cv_.notify_all();
}

void TFrameExchange::Restart() {
  std::lock_guard lock(mutex_);
  running_ = true;  // pictures wait for the thread that is about to start
  stop_ = false;
  redraw_ = false;
  grabWanted_ = grabDone_ = false;
  width_ = height_ = 0;
  exposed_ = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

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

// The drawing thread's OpenGL state: the program and the three plane textures of the
// picture last uploaded.
class TDessin : protected QOpenGLFunctions {
 public:
  explicit TDessin(QOpenGLContext& context) : es_(context.isOpenGLES()) {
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
  }
  ~TDessin() {
    glDeleteTextures(3, textures_);
    program_.reset();
  }

  bool HasPicture() const { return ok_ && picture_.width > 0 && picture_.height > 0; }

  // The planes go straight from the caller's memory into the textures (the one copy).
  void Upload(const TPlanes& p) {
    const int w[3] = {p.width, p.chromaWidth, p.chromaWidth};
    const int h[3] = {p.height, p.chromaHeight, p.chromaHeight};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
      if (p.plane[i] == nullptr || w[i] <= 0 || h[i] <= 0) return;
      glBindTexture(GL_TEXTURE_2D, textures_[i]);
      const bool taille = sizes_[i][0] != w[i] || sizes_[i][1] != h[i];
      const bool serre = p.stride[i] == w[i];
      if (taille) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w[i], h[i], 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, nullptr);
        sizes_[i][0] = w[i];
        sizes_[i][1] = h[i];
      }
      if (serre || !es_) {
        if (!serre) glPixelStorei(GL_UNPACK_ROW_LENGTH, p.stride[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w[i], h[i], GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        p.plane[i]);
        if (!serre) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      } else {
        for (int y = 0; y < h[i]; ++y) {
          glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w[i], 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                          p.plane[i] + std::size_t(y) * p.stride[i]);
        }
      }
    }
    picture_ = p;
    for (auto& q : picture_.plane) q = nullptr;  // the memory is the caller's again
  }

  // The picture (or black before the first) in a target of width x height device pixels.
  void Draw(const TDrawState& d, int ww, int wh) {
    glViewport(0, 0, ww, wh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!HasPicture() || ww <= 0 || wh <= 0) return;
    const int W = picture_.width, H = picture_.height;
    int sl = d.sourceLeft, st = d.sourceTop, sw = d.sourceWidth, sh = d.sourceHeight;
    if (sw <= 0 || sh <= 0) {
      sl = st = 0;
      sw = W;
      sh = H;
    }
    const float u0 = float(sl) / W, u1 = float(sl + sw) / W;
    const float v0 = float(st) / H, v1 = float(st + sh) / H;
    int vx = 0, vy = 0, vw = ww, vh = wh;
    if (d.letterBox) {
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
    program_->setUniformValue("offset", picture_.fullRange
                                            ? QVector3D(0.f, -0.5f, -0.5f)
                                            : QVector3D(-16.f / 255.f, -0.5f, -0.5f));
    program_->setUniformValue("yuvToRgb", QMatrix3x3(picture_.fullRange ? kFull : kLimited));
    program_->enableAttributeArray(0);
    program_->enableAttributeArray(1);
    program_->setAttributeArray(0, GL_FLOAT, vertices, 2, 4 * sizeof(GLfloat));
    program_->setAttributeArray(1, GL_FLOAT, vertices + 2, 2, 4 * sizeof(GLfloat));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program_->disableAttributeArray(0);
    program_->disableAttributeArray(1);
    program_->release();
    glActiveTexture(GL_TEXTURE0);
  }

  // The window's picture drawn into an image of its size (off the window, so it needs no
  // exposure).
  QImage Grab(const TDrawState& d, int ww, int wh) {
    if (ww <= 0 || wh <= 0) return {};
    QOpenGLFramebufferObject cible(ww, wh);
    if (!cible.isValid() || !cible.bind()) return {};
    Draw(d, ww, wh);
    QImage image = cible.toImage();
    cible.release();
    return image;
  }

 private:
  const bool es_;
  bool ok_ = false;
  GLuint textures_[3] = {0, 0, 0};
  int sizes_[3][2] = {};
  std::unique_ptr<QOpenGLShaderProgram> program_;
  TPlanes picture_;  // the picture in the textures (its size and range)
};

// The drawing thread of one window: its own context, current on the window for its life.
void DessineFenetre(std::shared_ptr<TFrameExchange> e, QWindow* fenetre, QSurfaceFormat format) {
  pthread_setname_np(pthread_self(), "TVideoWindow");  // told apart in profiles
  {
    QOpenGLContext contexte;
    contexte.setFormat(format);
    if (contexte.create() && contexte.makeCurrent(fenetre)) {
      TDessin dessin(contexte);
      for (;;) {
        const TFrameExchange::TWork w = e->Wait();
        if (w.stop) break;
        if (w.picture) {
          dessin.Upload(w.planes);
          w.sample->Release();  // back to the decoder
        }
        if (w.grab) e->Grabbed(dessin.Grab(w.draw, w.width, w.height));
        if (!w.exposed || !(w.picture || w.redraw)) continue;
        dessin.Draw(w.draw, w.width, w.height);
        contexte.swapBuffers(fenetre);
        if (dessin.HasPicture()) {
          ++e->framesDrawn;
          if (w.picture) ++e->picturesShown;
        }
      }
      contexte.doneCurrent();
    }
  }
  e->Ended();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window

TVideoWindow::TVideoWindow(std::shared_ptr<TFrameExchange> exchange)
    : exchange_(std::move(exchange)) {
  setSurfaceType(QSurface::OpenGLSurface);
  setFlag(Qt::WindowTransparentForInput);
  setFlag(Qt::WindowDoesNotAcceptFocus);
  // Each picture is shown once, as soon as it is drawn: a swap never waits for the screen's
  // refresh (the live stream paces the window, and sixteen of them share one screen).
  QSurfaceFormat format = requestedFormat();
  format.setSwapInterval(0);
  setFormat(format);
  create();
  exchange_->Restart();
  thread_ = std::thread(DessineFenetre, exchange_, this, requestedFormat());
}

TVideoWindow::~TVideoWindow() {
  exchange_->Stop();
  if (thread_.joinable()) thread_.join();
}

void TVideoWindow::Publie() {
  const qreal ratio = devicePixelRatio();
  exchange_->SetWindow(int(width() * ratio), int(height() * ratio), isExposed());
}

void TVideoWindow::exposeEvent(QExposeEvent*) {
  Publie();
}

void TVideoWindow::resizeEvent(QResizeEvent*) {
  Publie();
}

QWidget* CreateVideoWindow(std::shared_ptr<TFrameExchange> exchange, QWidget* parent) {
  QWidget* conteneur = QWidget::createWindowContainer(new TVideoWindow(std::move(exchange)), parent);
  conteneur->setAttribute(Qt::WA_TransparentForMouseEvents);
  conteneur->setFocusPolicy(Qt::NoFocus);
  return conteneur;
}

bool OpenGLAvailable() {
  // Probed once on the main thread; an answer asked elsewhere before that is "no".
  static std::atomic<int> known{-1};
  const int k = known.load();
  if (k >= 0) return k == 1;
  if (QGuiApplication::instance() == nullptr) return false;
  if (QThread::currentThread() != QGuiApplication::instance()->thread()) return false;
  // The video windows are native windows drawn from threads of their own (the offscreen and
  // remote-framebuffer platforms have neither, even where they can make a context).
  const QString plateforme = QGuiApplication::platformName();
  bool ok = false;
  if ((plateforme == "xcb" || plateforme.startsWith("wayland") || plateforme == "eglfs") &&
      QOpenGLContext::supportsThreadedOpenGL()) {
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
