#include "platform/videorender/video_surface.h"

#include <pthread.h>
#include <xcb/xcb.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QExposeEvent>
#include <QGenericMatrix>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QResizeEvent>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/dshow/video.h"
#include "platform/videorender/presentation_pace.h"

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

bool TFrameExchange::HasWorkLocked() const {
  return stop_ || pendingSample_ != nullptr || redraw_ || (grabWanted_ && !grabDone_);
}

TFrameExchange::TWork TFrameExchange::TakeLocked() {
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

TFrameExchange::TWork TFrameExchange::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return HasWorkLocked(); });
  return TakeLocked();
}

TFrameExchange::TWork TFrameExchange::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  cv_.wait_until(lock, deadline, [&] { return HasWorkLocked(); });
  return TakeLocked();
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

// Where the source rectangle goes in a target of ww x wh: all of it, or letter-boxed.
struct TPlace {
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // the source, in parts of the picture
  int sl = 0, st = 0, sw = 0, sh = 0;    // the same in pixels
  int vx = 0, vy = 0, vw = 0, vh = 0;    // the target
};

TPlace Place(const TDrawState& d, int W, int H, int ww, int wh) {
  TPlace p;
  p.sl = d.sourceLeft;
  p.st = d.sourceTop;
  p.sw = d.sourceWidth;
  p.sh = d.sourceHeight;
  if (p.sw <= 0 || p.sh <= 0 || p.sl < 0 || p.st < 0 || p.sl + p.sw > W || p.st + p.sh > H) {
    p.sl = p.st = 0;
    p.sw = W;
    p.sh = H;
  }
  p.u0 = float(p.sl) / W;
  p.u1 = float(p.sl + p.sw) / W;
  p.v0 = float(p.st) / H;
  p.v1 = float(p.st + p.sh) / H;
  p.vw = ww;
  p.vh = wh;
  if (d.letterBox) {
    if (std::int64_t(ww) * p.sh > std::int64_t(wh) * p.sw) {
      p.vw = int(std::int64_t(wh) * p.sw / p.sh);
      p.vx = (ww - p.vw) / 2;
    } else {
      p.vh = int(std::int64_t(ww) * p.sh / p.sw);
      p.vy = (wh - p.vh) / 2;
    }
  }
  return p;
}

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
    const TPlace pl = Place(d, picture_.width, picture_.height, ww, wh);
    const float u0 = pl.u0, u1 = pl.u1, v0 = pl.v0, v1 = pl.v1;
    glViewport(pl.vx, pl.vy, pl.vw, pl.vh);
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

// What a window's drawing thread draws with.
class TPeintre {
 public:
  virtual ~TPeintre() = default;
  virtual bool HasPicture() const = 0;
  // The picture is the painter's own once this returns (its sample goes back at once).
  virtual void Upload(const TPlanes& p) = 0;
  virtual QImage Grab(const TDrawState& d, int ww, int wh) = 0;
  // Draws and shows the picture in the window.
  virtual void Present(const TDrawState& d, int ww, int wh) = 0;
};

class TPeintreGL final : public TPeintre {
 public:
  TPeintreGL(QOpenGLContext& contexte, QWindow* fenetre)
      : contexte_(contexte), fenetre_(fenetre), dessin_(contexte) {}
  bool HasPicture() const override { return dessin_.HasPicture(); }
  void Upload(const TPlanes& p) override { dessin_.Upload(p); }
  QImage Grab(const TDrawState& d, int ww, int wh) override { return dessin_.Grab(d, ww, wh); }
  void Present(const TDrawState& d, int ww, int wh) override {
    dessin_.Draw(d, ww, wh);
    contexte_.swapBuffers(fenetre_);
  }

 private:
  QOpenGLContext& contexte_;
  QWindow* fenetre_;
  TDessin dessin_;
};

// Drawing with the processor, for an X server whose OpenGL is only a software rasterizer:
// that rasterizer draws every context of the process under one lock, with all its threads
// woken for each picture, so sixteen windows wait on each other (and, on a busy machine, on
// the slowest of its threads). Here each window's thread converts and scales its own
// picture (the source rectangle straight to the window's size, BT.601 as the shader does)
// and puts it into its window over a connection of its own; no window waits on another.
class TPeintreX final : public TPeintre {
 public:
  TPeintreX(xcb_connection_t* c, xcb_window_t fenetre, std::uint8_t profondeur)
      : c_(c), fenetre_(fenetre), profondeur_(profondeur) {
    gc_ = xcb_generate_id(c_);
    xcb_create_gc(c_, gc_, fenetre_, 0, nullptr);
    // Longest request, in bytes (the big-requests extension raises it when the server has it).
    maxOctets_ = std::size_t(xcb_get_maximum_request_length(c_)) * 4;
  }
  ~TPeintreX() override {
    xcb_free_gc(c_, gc_);
    xcb_flush(c_);
    sws_freeContext(echelle_);
  }

  bool HasPicture() const override { return picture_.width > 0 && picture_.height > 0; }

  void Upload(const TPlanes& p) override {
    const int w[3] = {p.width, p.chromaWidth, p.chromaWidth};
    const int h[3] = {p.height, p.chromaHeight, p.chromaHeight};
    for (int i = 0; i < 3; ++i) {
      if (p.plane[i] == nullptr || w[i] <= 0 || h[i] <= 0 || p.stride[i] < w[i]) return;
    }
    picture_ = p;
    for (int i = 0; i < 3; ++i) {
      planes_[i].resize(std::size_t(w[i]) * h[i] + kMarge);
      for (int y = 0; y < h[i]; ++y) {
        std::memcpy(planes_[i].data() + std::size_t(y) * w[i],
                    p.plane[i] + std::size_t(y) * p.stride[i], std::size_t(w[i]));
      }
      picture_.plane[i] = planes_[i].data();
      picture_.stride[i] = w[i];
    }
  }

  QImage Grab(const TDrawState& d, int ww, int wh) override {
    if (ww <= 0 || wh <= 0) return {};
    Convertit(d, ww, wh);
    return image_.copy();
  }

  void Present(const TDrawState& d, int ww, int wh) override {
    if (ww <= 0 || wh <= 0) return;
    Convertit(d, ww, wh);
    // In bands of rows that each fit one request.
    const std::size_t ligne = std::size_t(image_.bytesPerLine());
    const int bande = std::max(1, int((maxOctets_ - 64) / ligne));
    for (int y = 0; y < wh; y += bande) {
      const int n = std::min(bande, wh - y);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, fenetre_, gc_, std::uint16_t(ww),
                    std::uint16_t(n), 0, std::int16_t(y), 0, profondeur_, std::uint32_t(ligne * n),
                    image_.constScanLine(y));
    }
    xcb_flush(c_);
    // The errors and events of this connection (none is asked for) are not kept.
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) std::free(ev);
  }

 private:
  // The scaler's vector paths read and write whole groups of pixels: at a width that is not a
  // multiple of the group they go on past the end of a row (by up to 48 bytes on this machine's
  // library), into the next row or past the end of the buffer. The planes and the picture
  // keep this much room after their last row...
  static constexpr std::size_t kMarge = 256;
  // ... and the pixels a row's conversion may have written past the picture's right edge are
  // made black again where they are no part of the picture (the bars).
  static constexpr int kDebordPixels = 32;

  // The picture (or black before the first) in image_, of ww x wh.
  void Convertit(const TDrawState& d, int ww, int wh) {
    if (image_.width() != ww || image_.height() != wh) {
      pixels_.assign(std::size_t(ww) * 4 * wh + kMarge, 0);
      image_ = QImage(pixels_.data(), ww, wh, ww * 4, QImage::Format_RGB32);
      vx_ = vy_ = vw_ = vh_ = -1;  // its bars are still to be drawn
    }
    if (!HasPicture()) {
      image_.fill(Qt::black);
      return;
    }
    const TPlace pl = Place(d, picture_.width, picture_.height, ww, wh);
    if (pl.vx != vx_ || pl.vy != vy_ || pl.vw != vw_ || pl.vh != vh_) {
      image_.fill(Qt::black);  // the bars
      vx_ = pl.vx;
      vy_ = pl.vy;
      vw_ = pl.vw;
      vh_ = pl.vh;
    }
    if (pl.vw <= 0 || pl.vh <= 0) return;
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    if (picture_.subtype == dshow::MEDIASUBTYPE_I422) format = AV_PIX_FMT_YUV422P;
    if (picture_.subtype == dshow::MEDIASUBTYPE_I444) format = AV_PIX_FMT_YUV444P;
    // The conversion is made again (and its colour tables) only when what it converts changes.
    const std::array<int, 6> cle = {pl.sw, pl.sh, int(format), pl.vw, pl.vh,
                                    picture_.fullRange ? 1 : 0};
    if (echelle_ == nullptr || cle != cle_) {
      echelle_ = sws_getCachedContext(echelle_, pl.sw, pl.sh, format, pl.vw, pl.vh,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (echelle_ == nullptr) return;
      const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
      sws_setColorspaceDetails(echelle_, bt601, cle[5], bt601, 1, 0, 1 << 16, 1 << 16);
      cle_ = cle;
    }
    // The source rectangle: its corner in each plane (the chroma planes at their own scale).
    const int cl = int(std::int64_t(pl.sl) * picture_.chromaWidth / picture_.width);
    const int ct = int(std::int64_t(pl.st) * picture_.chromaHeight / picture_.height);
    const std::uint8_t* src[4] = {
        picture_.plane[0] + std::size_t(pl.st) * picture_.stride[0] + pl.sl,
        picture_.plane[1] + std::size_t(ct) * picture_.stride[1] + cl,
        picture_.plane[2] + std::size_t(ct) * picture_.stride[2] + cl, nullptr};
    const int srcStride[4] = {picture_.stride[0], picture_.stride[1], picture_.stride[2], 0};
    std::uint8_t* dst[4] = {image_.scanLine(pl.vy) + std::size_t(pl.vx) * 4, nullptr, nullptr,
                            nullptr};
    const int dstStride[4] = {int(image_.bytesPerLine()), 0, 0, 0};
    sws_scale(echelle_, src, srcStride, 0, pl.sh, dst, dstStride);
    RetablitBarres(pl, ww, wh);
  }

  void RetablitBarres(const TPlace& pl, int ww, int wh) {
    if (pl.vx == 0 && pl.vy == 0 && pl.vw == ww && pl.vh == wh) return;  // no bars
    constexpr std::uint32_t kNoir = 0xFF000000u;
    const std::int64_t fin = std::int64_t(ww) * wh;
    for (int y = pl.vy; y < pl.vy + pl.vh; ++y) {
      const std::int64_t debut = std::int64_t(y) * ww + pl.vx + pl.vw;
      for (std::int64_t p = debut; p < debut + kDebordPixels && p < fin; ++p) {
        const std::int64_t px = p % ww, py = p / ww;
        const bool image = px >= pl.vx && px < pl.vx + pl.vw && py >= pl.vy && py < pl.vy + pl.vh;
        if (!image) std::memcpy(pixels_.data() + p * 4, &kNoir, 4);
      }
    }
  }

  xcb_connection_t* c_;
  xcb_window_t fenetre_;
  std::uint8_t profondeur_;  // of the window: 24 or 32, four bytes a pixel either way
  xcb_gcontext_t gc_ = 0;
  std::size_t maxOctets_ = 0;
  TPlanes picture_;  // in planes_
  std::vector<std::uint8_t> planes_[3];
  SwsContext* echelle_ = nullptr;
  std::array<int, 6> cle_{};  // what echelle_ converts: source, format, target, range
  std::vector<std::uint8_t> pixels_;  // image_'s pixels, rows of ww x 4 bytes, then kMarge
  QImage image_;
  int vx_ = -1, vy_ = -1, vw_ = -1, vh_ = -1;  // where the picture went last in image_
};

// The drawing loop of one window, whatever it draws with. A picture is taken (uploaded, its
// sample given back) as soon as it comes and shown when the pace allows; one that is still
// waiting when a newer one comes is shown first, so that no picture is lost to the pace. A
// redraw is made at once.
void Boucle(TFrameExchange& e, TPeintre& peintre) {
  using Clock = TPresentationPace::Clock;
  TPresentationPace pace;
  bool enAttente = false;  // something is to be shown, at `echeance`
  bool nouvelle = false;   // the painter's picture has not been shown yet
  Clock::time_point echeance{};
  auto montre = [&](const TFrameExchange::TWork& w) {
    enAttente = false;
    if (!w.exposed) return;
    peintre.Present(w.draw, w.width, w.height);
    pace.Presented(Clock::now());
    if (peintre.HasPicture()) {
      ++e.framesDrawn;
      if (nouvelle) ++e.picturesShown;
    }
    nouvelle = false;
  };
  for (;;) {
    const TFrameExchange::TWork w = enAttente ? e.WaitUntil(echeance) : e.Wait();
    if (w.stop) break;
    if (w.picture) {
      if (enAttente && nouvelle) montre(w);
      peintre.Upload(w.planes);
      w.sample->Release();  // back to the decoder
      const Clock::time_point venue = Clock::now();
      pace.Arrived(venue);
      nouvelle = true;
      enAttente = true;
      echeance = pace.Due(venue);
    }
    if (w.grab) e.Grabbed(peintre.Grab(w.draw, w.width, w.height));
    if (w.redraw) {
      enAttente = true;
      echeance = Clock::now();
    }
    if (enAttente && Clock::now() >= echeance) montre(w);
  }
}

// The drawing thread of one window: its own context, current on the window for its life.
void DessineFenetre(std::shared_ptr<TFrameExchange> e, QWindow* fenetre, QSurfaceFormat format) {
  pthread_setname_np(pthread_self(), "TVideoWindow");  // told apart in profiles
  {
    QOpenGLContext contexte;
    contexte.setFormat(format);
    if (contexte.create() && contexte.makeCurrent(fenetre)) {
      {
        TPeintreGL peintre(contexte, fenetre);
        Boucle(*e, peintre);
      }
      contexte.doneCurrent();
    }
  }
  e->Ended();
}

// The same, drawing with the processor into the X window `id` over the connection `c`, which
// the thread owns.
void DessineFenetreX(std::shared_ptr<TFrameExchange> e, xcb_connection_t* c, xcb_window_t id,
                     std::uint8_t profondeur) {
  pthread_setname_np(pthread_self(), "TVideoWindow");
  {
    TPeintreX peintre(c, id, profondeur);
    Boucle(*e, peintre);
  }
  xcb_disconnect(c);
  e->Ended();
}

// A connection of the window's own to the program's X server, or null.
xcb_connection_t* ConnexionX() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);  // DISPLAY, as the program's own
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window

TVideoWindow::TVideoWindow(std::shared_ptr<TFrameExchange> exchange)
    : exchange_(std::move(exchange)) {
  setFlag(Qt::WindowTransparentForInput);
  setFlag(Qt::WindowDoesNotAcceptFocus);
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                 : nullptr;
  xcb_connection_t* propre = nullptr;
  if (DrawsWithProcessor() && x11 != nullptr && x11->connection() != nullptr &&
      (propre = ConnexionX()) != nullptr) {
    setSurfaceType(QSurface::RasterSurface);
    create();
    // A round trip on the program's connection: the window exists on the server before the
    // drawing thread's connection names it.
    xcb_connection_t* c = x11->connection();
    const xcb_window_t id = xcb_window_t(winId());
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    const std::uint8_t profondeur = g != nullptr ? g->depth : 0;
    std::free(g);
    exchange_->Restart();
    if (profondeur == 24 || profondeur == 32) {
      thread_ = std::thread(DessineFenetreX, exchange_, propre, id, profondeur);
    } else {
      xcb_disconnect(propre);
      exchange_->Ended();  // no picture is taken: the renderer goes on without a window
    }
    return;
  }
  setSurfaceType(QSurface::OpenGLSurface);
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

namespace {
// 1: OpenGL here is a software rasterizer (probed with the context of OpenGLAvailable).
std::atomic<int> logiciel{0};
}  // namespace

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
        const auto* r = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        const QByteArray renderer = r != nullptr ? QByteArray(r) : QByteArray();
        logiciel = renderer.contains("llvmpipe") || renderer.contains("softpipe") ||
                           renderer.contains("Software Rasterizer")
                       ? 1
                       : 0;
        context.doneCurrent();
      }
    }
  }
  known = ok ? 1 : 0;
  return ok;
}

bool DrawsWithProcessor() {
  if (!OpenGLAvailable() || QGuiApplication::platformName() != "xcb") return false;
  return logiciel.load() == 1 && qEnvironmentVariable("KP9_VIDEO_OPENGL") != "1";
}

}  // namespace plat::video
