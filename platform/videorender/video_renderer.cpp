/*
 * Shows planar YUV video in a window inside a Qt widget, as a DirectShow-style filter with one
 * input pin. The pin's media type sets the picture format; a sample then goes from the pin's
 * Receive through Render into the shared TFrameExchange, from which the window's drawing thread
 * takes it. Calls that change the source rectangle or aspect mode do so under mutex_ and publish
 * the result to the exchange, while window calls run on the main thread. No window exists until
 * put_Owner names a parent. RegisterVideoRendererClass makes the filter creatable by its class id.
 */
#include "platform/videorender/video_renderer.h"

#include <QPointer>
#include <QWidget>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/com/instance.h"
#include "platform/dshow/baseclasses.h"
#include "platform/thread/thread.h"
#include "platform/videorender/video_surface.h"

namespace plat::video {

using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using com::ULONG;
using namespace plat::dshow;

namespace {

// How long a grab of the video window waits for its drawing thread. Without a graphics
// processor that thread rasterizes on the processors, and a machine kept busy by others can
// hold it off for seconds: a grab given up too early would hand back the control without its
// picture.
constexpr int kGrabBoundMs = 10000;

// The part of a media type that drawing needs. A width of 0 means that no format has been set yet,
// and the size and source methods then answer VFW_E_NOT_CONNECTED.
struct TFormat {
  com::GUID subtype{};
  std::int32_t width = 0, height = 0;
  bool fullRange = false;
};

// Accepts uncompressed planar video described by either format block. *f is written only on
// success, so a refused type leaves the caller's value as it was.
bool ReadFormat(const AM_MEDIA_TYPE& mt, TFormat* f) {
  if (mt.majortype != MEDIATYPE_Video) return false;
  if (mt.subtype != MEDIASUBTYPE_I420 && mt.subtype != MEDIASUBTYPE_I422 &&
      mt.subtype != MEDIASUBTYPE_I444) {
    return false;
  }
  const BITMAPINFOHEADER* bi = nullptr;
  bool full = false;
  // The block's size and pointer are checked before the cast, since a short block would be read
  // past its end.
  if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2) &&
      mt.pbFormat != nullptr) {
    const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
    bi = &v->bmiHeader;
    // The range bits count only when the colour-information flag is set; without it, and for the
    // older VIDEOINFOHEADER, the picture is taken as limited range.
    full = (v->dwControlFlags & AMCONTROL_COLORINFO_PRESENT) != 0 &&
           ((v->dwControlFlags >> kNominalRangeShift) & 7) == kNominalRange_0_255;
  } else if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER) &&
             mt.pbFormat != nullptr) {
    bi = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
  }
  if (bi == nullptr) return false;
  const std::int64_t w = bi->biWidth;
  // A negative height marks top-down rows, so -1080 becomes 1080. Widening to 64 bits first
  // matters because the smallest 32-bit value has no positive counterpart.
  const std::int64_t h = bi->biHeight < 0 ? -std::int64_t{bi->biHeight} : bi->biHeight;
  // The limit also keeps later size arithmetic small: three full planes of 16384 x 16384 are
  // 805306368 bytes, which still fits the signed 32-bit sample length.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  f->subtype = mt.subtype;
  f->width = static_cast<std::int32_t>(w);
  f->height = static_cast<std::int32_t>(h);
  f->fullRange = full;
  return true;
}

class TVideoRenderer;

// The input pin lives inside its renderer, so the plain back pointer stays valid for the pin's
// whole life.
class TRendererPin final : public TBCBaseInputPin {
 public:
  TRendererPin(TVideoRenderer* renderer, std::recursive_mutex& lock);
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // The caller gets the plain IPin pointer: the answer itself tells it that this pin can take
    // planes, which Render fetches from the sample through IPlanarSample.
    if (iid == IID_IPlanarSampleReader) {  // planes read where the decoder left them
      *out = static_cast<IPin*>(this);
      AddRef();
      return S_OK;
    }
    return TBCBaseInputPin::QueryInterface(iid, out);
  }
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override { return S_OK; }

 private:
  TVideoRenderer* renderer_;
};

// Three kinds of thread meet here: the stream thread in Render, the main thread for the window,
// and the callers of the control interfaces. mutex_ guards the format, source rectangle, aspect
// mode and received count; hand-over to the drawing thread goes through exchange_.
class TVideoRenderer final : public TBCBaseFilter,
                             public IVideoWindow,
                             public IBasicVideo2,
                             public IVMRFilterConfig,
                             public IVMRAspectRatioControl,
                             public IVideoRendererStats,
                             public IVideoWindowImage {
 public:
  TVideoRenderer()
      : TBCBaseFilter("Video Renderer", CLSID_Video),
        exchange_(std::make_shared<TFrameExchange>()),
        pin_(this, StateLock()) {}

  ~TVideoRenderer() override {
    // Stopping first gives back a pending sample before the window is taken down.
    Stop();
    DestroySurface();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    void* p = nullptr;
    if (iid == IID_IVideoWindow) {
      // Each interface is a separate base subobject with its own address, so the pointer must be
      // cast to the exact interface before it becomes void*.
      p = static_cast<IVideoWindow*>(this);
    } else if (iid == IID_IBasicVideo) {
      p = static_cast<IBasicVideo*>(this);
    } else if (iid == IID_IBasicVideo2) {
      p = static_cast<IBasicVideo2*>(this);
    } else if (iid == IID_IVMRFilterConfig) {
      p = static_cast<IVMRFilterConfig*>(this);
    } else if (iid == IID_IVMRAspectRatioControl) {
      p = static_cast<IVMRAspectRatioControl*>(this);
    } else if (iid == IID_IVideoRendererStats) {
      p = static_cast<IVideoRendererStats*>(this);
    } else if (iid == IID_IVideoWindowImage) {
      p = static_cast<IVideoWindowImage*>(this);
    } else {
      return TBCBaseFilter::QueryInterface(iid, out);
    }
    AddRef();
    *out = p;
    return S_OK;
  }
  // The interface bases all declare these two methods; this one pair overrides them together, so
  // every interface pointer shares the filter's single count.
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  int PinCount() override { return 1; }
  TBCBasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

  // A stopped graph gets back the sample of the picture not yet drawn.
  HRESULT Stop() override {
    // The drop comes after the base has stopped, so a picture handed over in the meantime is given
    // up as well.
    const HRESULT hr = TBCBaseFilter::Stop();
    exchange_->Drop();
    return hr;
  }

  // ---- Input (stream thread) -------------------------------------------------------------

  void SetFormat(const TFormat& f) {
    std::lock_guard lock(mutex_);
    // Only a new size resets the source rectangle. With a source of 480, 270, 960, 540 in a 1920 x
    // 1080 picture, a change of subtype or range keeps it, while a change to 1280 x 720 sets 0, 0,
    // 1280, 720.
    if (f.width != format_.width || f.height != format_.height) ResetSourceLocked(f);
    format_ = f;
  }

  // Turns one sample into plane pointers and hands them on without copying pixels. Samples with
  // nothing usable in them return S_OK so that the stream continues; only an unsupported format is
  // reported as an error.
  HRESULT Render(IMediaSample* sample) {
    AM_MEDIA_TYPE mt{};
    // A sample carries a media type only when the format changes at that sample. The type is freed
    // before the result is tested, so the refusing path releases it too.
    if (sample->GetMediaType(&mt) == S_OK) {
      TFormat f;
      const bool ok = ReadFormat(mt, &f);
      FreeMediaType(mt);
      if (!ok) return VFW_E_TYPE_NOT_ACCEPTED;
      SetFormat(f);
    }
    TFormat f;
    {
      // A copy is taken so that the rest of the method works on one consistent format without
      // holding the lock.
      std::lock_guard lock(mutex_);
      f = format_;
    }
    const std::uint64_t size = PlanarImageSize(f.subtype, f.width, f.height);
    const std::int32_t length = sample->GetActualDataLength();
    if (length <= 0) return S_OK;  // nothing to show
    // The planes below are laid out from the format alone, so a shorter buffer would be read past
    // its end. An I420 picture of 640 x 480 needs 460800 bytes.
    if (size == 0 || static_cast<std::uint64_t>(length) < size) return S_OK;  // a cut picture
    TPlanes p;
    p.subtype = f.subtype;
    p.width = f.width;
    p.height = f.height;
    ChromaSize(f.subtype, f.width, f.height, &p.chromaWidth, &p.chromaHeight);
    p.fullRange = f.fullRange;
    com::ComPtr<IPlanarSample> planar;
    if (sample->QueryInterface(IID_IPlanarSample, planar.PutVoid()) == S_OK) {
      // The decoder's own frame: no packed copy exists.
      if (planar->GetPlanes(p.plane, p.stride) != S_OK) return S_OK;
    } else {
      // A packed sample holds Y, U and V one after the other without row padding. For I420 at 640
      // x 480, U starts at 307200, V at 307200 + 76800 = 384000, and the strides are 640, 320,
      // 320.
      std::uint8_t* data = nullptr;
      if (sample->GetPointer(&data) != S_OK || data == nullptr) return S_OK;
      p.plane[0] = data;
      p.plane[1] = data + std::size_t(f.width) * f.height;
      p.plane[2] = p.plane[1] + std::size_t(p.chromaWidth) * p.chromaHeight;
      p.stride[0] = f.width;
      p.stride[1] = p.stride[2] = p.chromaWidth;
    }
    {
      std::lock_guard lock(mutex_);
      // Cut or empty samples have returned before this point and are not counted.
      ++received_;
    }
    // The drawing thread uploads straight from the sample, which goes back to its allocator
    // once that is done.
    exchange_->Show(p, sample);
    // The result of Show is not passed on: without a window the picture is dropped, yet the stream
    // keeps running.
    return S_OK;
  }

  // ---- IVideoWindow ----------------------------------------------------------------------

  HRESULT put_Owner(OAHWND owner) override {
    // RunOnMainThread waits for the lambda, so capturing by reference is valid. The old window
    // goes first; owner 0 ends there, and without OpenGL the owner is kept but no window is made.
    RunOnMainThread([&] {
      DestroySurface();
      owner_ = owner;
      if (owner == 0 || !OpenGLAvailable()) return;
      auto* parent = reinterpret_cast<QWidget*>(owner);
      QWidget* s = CreateVideoWindow(exchange_, parent);
      // Position and visibility may have been set before there was a window; the stored values are
      // applied to the new one here.
      s->setGeometry(left_, top_, width_, height_);
      s->setVisible(visible_);
      exchange_->SetDraw(DrawStateLocked());
      surface_ = s;
    });
    return S_OK;
  }
  HRESULT get_Owner(OAHWND* owner) override {
    if (owner == nullptr) return E_POINTER;
    *owner = owner_;
    return S_OK;
  }
  HRESULT put_WindowStyle(std::int32_t style) override {
    // Stored only, for get_WindowStyle to return; it does not change the window.
    style_ = style;
    return S_OK;
  }
  HRESULT get_WindowStyle(std::int32_t* style) override {
    if (style == nullptr) return E_POINTER;
    *style = style_;
    return S_OK;
  }
  HRESULT put_MessageDrain(OAHWND drain) override {
    // Stored only, like the style: no messages are forwarded to it.
    drain_ = drain;
    return S_OK;
  }
  HRESULT get_MessageDrain(OAHWND* drain) override {
    if (drain == nullptr) return E_POINTER;
    *drain = drain_;
    return S_OK;
  }
  HRESULT put_Visible(bool visible) override {
    // Kept even without a window, because put_Owner applies it to the next one.
    visible_ = visible;
    RunOnMainThread([&] {
      if (surface_) surface_->setVisible(visible);
    });
    return S_OK;
  }
  HRESULT get_Visible(bool* visible) override {
    if (visible == nullptr) return E_POINTER;
    *visible = visible_;
    return S_OK;
  }
  HRESULT SetWindowPosition(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) override {
    // Zero sizes are accepted. The position is relative to the owner widget, as for any child
    // widget.
    if (width < 0 || height < 0) return com::E_INVALIDARG;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    RunOnMainThread([&] {
      if (surface_) surface_->setGeometry(left, top, width, height);
    });
    return S_OK;
  }
  HRESULT GetWindowPosition(std::int32_t* left, std::int32_t* top, std::int32_t* width,
                            std::int32_t* height) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
      return E_POINTER;
    *left = left_;
    *top = top_;
    *width = width_;
    *height = height_;
    return S_OK;
  }

  // ---- IBasicVideo2 ----------------------------------------------------------------------

  HRESULT GetVideoSize(std::int32_t* width, std::int32_t* height) override {
    if (width == nullptr || height == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (format_.width <= 0) return VFW_E_NOT_CONNECTED;
    *width = format_.width;
    *height = format_.height;
    return S_OK;
  }
  // The index follows the order of source_: left, top, width, height.
  HRESULT put_SourceLeft(std::int32_t v) override { return SetSourceField(0, v); }
  HRESULT put_SourceTop(std::int32_t v) override { return SetSourceField(1, v); }
  HRESULT put_SourceWidth(std::int32_t v) override { return SetSourceField(2, v); }
  HRESULT put_SourceHeight(std::int32_t v) override { return SetSourceField(3, v); }
  HRESULT GetSourcePosition(std::int32_t* left, std::int32_t* top, std::int32_t* width,
                            std::int32_t* height) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    if (format_.width <= 0) return VFW_E_NOT_CONNECTED;
    *left = source_[0];
    *top = source_[1];
    *width = source_[2];
    *height = source_[3];
    return S_OK;
  }
  HRESULT SetSourcePosition(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) override {
    {
      std::lock_guard lock(mutex_);
      if (format_.width <= 0) return VFW_E_NOT_CONNECTED;
      // The whole rectangle is checked before any field is stored, so a refused call leaves the
      // old one in force.
      if (!ValidSource(left, top, width, height)) return com::E_INVALIDARG;
      source_[0] = left;
      source_[1] = top;
      source_[2] = width;
      source_[3] = height;
      PublishDrawLocked();
    }
    return S_OK;
  }
  HRESULT SetDefaultSourcePosition() override {
    {
      std::lock_guard lock(mutex_);
      if (format_.width <= 0) return VFW_E_NOT_CONNECTED;
      ResetSourceLocked(format_);
    }
    return S_OK;
  }
  HRESULT GetPreferredAspectRatio(std::int32_t* x, std::int32_t* y) override {
    // The ratio is the picture size itself, not reduced: 640 x 480 answers 640 and 480 rather than
    // 4 and 3.
    return GetVideoSize(x, y);
  }

  // ---- Renderer configuration and aspect ratio -------------------------------------------

  HRESULT SetRenderingMode(std::uint32_t mode) override {
    // The mode, like the preferences below, is only remembered for its getter and has no effect on
    // drawing.
    mode_ = mode;
    return S_OK;
  }
  HRESULT GetRenderingMode(std::uint32_t* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = mode_;
    return S_OK;
  }
  HRESULT SetRenderingPrefs(std::uint32_t prefs) override {
    prefs_ = prefs;
    return S_OK;
  }
  HRESULT GetRenderingPrefs(std::uint32_t* prefs) override {
    if (prefs == nullptr) return E_POINTER;
    *prefs = prefs_;
    return S_OK;
  }
  HRESULT GetAspectRatioMode(std::uint32_t* mode) override {
    if (mode == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *mode = letterBox_ ? VMR_ARMODE_LETTER_BOX : VMR_ARMODE_NONE;
    return S_OK;
  }
  HRESULT SetAspectRatioMode(std::uint32_t mode) override {
    if (mode != VMR_ARMODE_NONE && mode != VMR_ARMODE_LETTER_BOX) return com::E_INVALIDARG;
    {
      std::lock_guard lock(mutex_);
      letterBox_ = mode == VMR_ARMODE_LETTER_BOX;
      PublishDrawLocked();
    }
    return S_OK;
  }

  HRESULT GetStats(TRendererStats* stats) override {
    if (stats == nullptr) return E_POINTER;
    // The lock covers the received count and the size. The drawn counts are separate atomics that
    // the lock does not hold still, so they may belong to a slightly later moment.
    std::lock_guard lock(mutex_);
    stats->framesReceived = received_;
    stats->framesDrawn = exchange_->framesDrawn;
    stats->picturesShown = exchange_->picturesShown;
    stats->width = format_.width;
    stats->height = format_.height;
    stats->hasWindow = exchange_->Drawing();
    return S_OK;
  }

  HRESULT GetWindowImage(QImage* image) override {
    if (image == nullptr) return E_POINTER;
    *image = exchange_->Grab(kGrabBoundMs);
    return image->isNull() ? S_FALSE : S_OK;
  }

 private:
  bool ValidSource(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) const {
    // The sums are made in 64 bits: a left of 2147483647 with a width of 1 would overflow 32 bits
    // instead of being refused.
    return l >= 0 && t >= 0 && w > 0 && h > 0 && std::int64_t(l) + w <= format_.width &&
           std::int64_t(t) + h <= format_.height;
  }

  HRESULT SetSourceField(int i, std::int32_t v) {
    {
      std::lock_guard lock(mutex_);
      if (format_.width <= 0) return VFW_E_NOT_CONNECTED;
      // The new value is tried together with the three others, so the order of single calls
      // matters. From a full 1920 x 1080 source, a left of 480 is refused (480 + 1920 > 1920)
      // until the width has been lowered to 1440 or less.
      std::int32_t r[4] = {source_[0], source_[1], source_[2], source_[3]};
      r[i] = v;
      if (!ValidSource(r[0], r[1], r[2], r[3])) return com::E_INVALIDARG;
      source_[i] = v;
      PublishDrawLocked();
    }
    return S_OK;
  }

  // Takes the format as a parameter because SetFormat calls it before format_ holds the new size.
  // The caller holds mutex_.
  void ResetSourceLocked(const TFormat& f) {
    source_[0] = source_[1] = 0;
    source_[2] = f.width;
    source_[3] = f.height;
    PublishDrawLocked();
  }

  TDrawState DrawStateLocked() const {
    TDrawState d;
    d.sourceLeft = source_[0];
    d.sourceTop = source_[1];
    d.sourceWidth = source_[2];
    d.sourceHeight = source_[3];
    d.letterBox = letterBox_;
    return d;
  }
  // Called with mutex_ held, so that two concurrent changes reach the exchange in the order in
  // which they were stored.
  void PublishDrawLocked() { exchange_->SetDraw(DrawStateLocked()); }

  // Main thread. Deleting the window container ends the window's drawing thread.
  void DestroySurface() {
    // surface_ is a QPointer: if the owner widget was deleted first and took its child along, it
    // reads null here and nothing is deleted twice.
    QWidget* s = surface_.data();
    surface_.clear();
    if (s == nullptr) return;
    if (IsMainThread()) {
      delete s;
    } else {
      // A widget may be deleted only on its own thread. When the last Release comes from another
      // thread, the deletion is left to the main thread's event loop.
      s->deleteLater();
    }
  }

  // Shared ownership, since a window whose deletion was deferred can outlive this filter.
  std::shared_ptr<TFrameExchange> exchange_;
  TRendererPin pin_;
  std::mutex mutex_;  // format, source rectangle, aspect mode, counts
  TFormat format_;
  std::int32_t source_[4] = {0, 0, 0, 0};
  bool letterBox_ = true;
  std::uint64_t received_ = 0;

  // Video window (main thread): the container of the native window.
  QPointer<QWidget> surface_;
  // owner_ is the parent QWidget pointer held as an integer, 0 for none.
  OAHWND owner_ = 0, drain_ = 0;
  std::int32_t style_ = 0;
  std::atomic<bool> visible_{false};
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::uint32_t mode_ = 0, prefs_ = 0;
};

TRendererPin::TRendererPin(TVideoRenderer* renderer, std::recursive_mutex& lock)
    : TBCBaseInputPin("Video Renderer Input", renderer, lock, nullptr, "VMR Input0"),
      renderer_(renderer) {}

HRESULT TRendererPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  TFormat f;
  // S_FALSE means refused although it is not a failure code, so a caller has to compare with S_OK.
  return ReadFormat(*mt, &f) ? S_OK : S_FALSE;
}

HRESULT TRendererPin::SetMediaType(const AM_MEDIA_TYPE* mt) {
  const HRESULT hr = TBCBaseInputPin::SetMediaType(mt);
  if (com::FAILED(hr)) return hr;
  TFormat f;
  if (!ReadFormat(*mt, &f)) return VFW_E_TYPE_NOT_ACCEPTED;
  renderer_->SetFormat(f);
  return S_OK;
}

HRESULT TRendererPin::Receive(IMediaSample* sample) {
  // Anything other than S_OK from the base, S_FALSE included, goes back to the sender and the
  // sample is not drawn.
  const HRESULT hr = TBCBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return renderer_->Render(sample);
}

// The one instance is a static object that is never deleted through its count, so AddRef and
// Release return fixed numbers and QueryInterface counts nothing.
class RendererFactory final : public com::IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
      *out = static_cast<com::IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(com::IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
    return CreateVideoRenderer(iid, out);
  }
  HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace

HRESULT CreateVideoRenderer(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* r = new (std::nothrow) TVideoRenderer;
  if (r == nullptr) return com::E_OUTOFMEMORY;
  // This reference holds the object through QueryInterface. On success the caller's own reference
  // keeps it alive after the Release; on failure the Release lets it go.
  r->AddRef();
  const HRESULT hr = r->QueryInterface(iid, out);
  r->Release();
  return hr;
}

HRESULT RegisterVideoRendererClass() {
  static std::once_flag once;
  static HRESULT result = S_OK;
  // Registration happens once, on the first call; later calls, also from other threads, return
  // that first result, even a failure. The factory is static because the registration refers to it
  // after this function has returned.
  std::call_once(once, [] {
    static RendererFactory factory;
    std::uint32_t cookie = 0;
    result = com::CoRegisterClassObject(CLSID_Video, &factory, &cookie);
  });
  return result;
}

}  // namespace plat::video
