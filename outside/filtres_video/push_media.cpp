// The MPEG-4 and motion-JPEG push sources: one output pin whose stream thread copies the
// picture a client handed over into its one sample of 1,000,000 bytes, sleeping while none
// is pending (the hand-off of the H.264 push source, for another subtype).
#include "outside/filtres_video/push_media.h"

#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>

#include "platform/dshow/video.h"

using namespace plat::com;
using namespace plat::dshow;

namespace {

// Serves compressed pictures from a client's memory to a stream thread. The client reaches the
// filter through IMyInterfacePushMedia, and the filter forwards each call to its pin, which keeps
// the size, pointer, length and ready flag under bufferLock_. A hand-off is SetBuffer, then
// SetReady with a nonzero value, which wakes the thread waiting in FillBuffer. SetSize matters
// earlier, when GetMediaType describes the stream for a connection.
constexpr std::int32_t kTailleEchantillon = 1000000;

class TPushSourceMedia;

class TPushPinMedia final : public TBCSourceStream {
 public:
  TPushPinMedia(HRESULT* hr, TPushSourceMedia* filter, const GUID& subtype,
                std::uint32_t compression);

  HRESULT Notify(IBaseFilter*, const Quality&) override { return E_FAIL; }
  // Any non-null type passes; the subtype appears only in the type that GetMediaType offers.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override { return mt == nullptr ? E_POINTER : S_OK; }
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT FillBuffer(IMediaSample* sample) override;

  // Only the pointer is kept, so the client's bytes must stay valid and unchanged until the stream
  // thread has copied them. Nothing is woken here: calling SetReady first could let the thread
  // take the previous pointer and length.
  HRESULT SetBuffer(const void* data, const std::int32_t* length) {
    if (length == nullptr) return E_POINTER;
    std::lock_guard lock(bufferLock_);
    data_ = static_cast<const std::uint8_t*>(data);
    length_ = *length;
    return S_OK;
  }
  HRESULT GetReady(std::uint8_t* ready) {
    if (ready == nullptr) return E_POINTER;
    std::lock_guard lock(bufferLock_);
    *ready = ready_;
    return S_OK;
  }
  // The flag changes under the lock, so a thread about to wait cannot miss it; the notification
  // follows the unlock, so the woken thread does not block on the mutex at once. Zero wakes
  // nobody.
  HRESULT SetReady(const std::uint8_t* ready) {
    if (ready == nullptr) return E_POINTER;
    {
      std::lock_guard lock(bufferLock_);
      ready_ = *ready;
    }
    if (*ready != 0) pending_.notify_all();
    return S_OK;
  }
  // Height comes before width. The bound keeps the 24-bit image size within 32 bits: 16384 x 16384
  // x 3 is 805,306,368 bytes. A new size shows in the next GetMediaType and does not alter a type
  // already agreed.
  HRESULT SetSize(const std::int32_t* height, const std::int32_t* width) {
    if (height == nullptr || width == nullptr) return E_POINTER;
    if (*width <= 0 || *height <= 0 || *width > 16384 || *height > 16384) return E_INVALIDARG;
    std::lock_guard lock(bufferLock_);
    height_ = *height;
    width_ = *width;
    return S_OK;
  }

 protected:
  // The empty locked block matters: a stream thread that has tested its condition but is not yet
  // asleep still holds the mutex, so passing through it first keeps the notification from being
  // lost.
  void WakeStream() override {
    { std::lock_guard lock(bufferLock_); }
    pending_.notify_all();
  }

 private:
  const GUID subtype_;
  const std::uint32_t compression_;
  // Guards the size, flag, length and pointer below, shared by client calls and the stream thread.
  // Where lock_ is needed too, lock_ is taken first.
  std::mutex bufferLock_;
  std::condition_variable pending_;  // a hand-off, or the stop of the stream
  std::int32_t width_ = 1280, height_ = 960;
  std::uint8_t ready_ = 0;
  std::int32_t length_ = 0;
  // Borrowed from the client and not freed here.
  const std::uint8_t* data_ = nullptr;
};

class TPushSourceMedia final : public TBCSource, public IMyInterfacePushMedia {
 public:
  TPushSourceMedia(HRESULT* hr, const char* name, const CLSID& clsid, const IID& iid,
                   const GUID& subtype, std::uint32_t compression)
      : TBCSource(name, clsid), iid_(iid) {
    // A constructor cannot return a failure, so a missing pin is reported through hr while the
    // object itself is still handed back.
    pin_ = new (std::nothrow) TPushPinMedia(hr, this, subtype, compression);
    if (pin_ == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  }
  ~TPushSourceMedia() override {
    // The stream thread runs inside the pin and uses its lock and fields, so it has to end before
    // the pin is deleted.
    Stop();
    delete pin_;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // Each source answers to its own interface identifier only, MPEG-4 or JPEG; the cast selects
    // the base whose method table the client expects.
    if (iid == iid_) {
      *out = static_cast<IMyInterfacePushMedia*>(this);
      AddRef();
      return S_OK;
    }
    return TBCSource::QueryInterface(iid, out);
  }
  // Both bases declare the reference methods; these overrides lead them to one count, so a pointer
  // to either interface keeps the filter alive.
  ULONG AddRef() override { return TBCSource::AddRef(); }
  ULONG Release() override { return TBCSource::Release(); }

  HRESULT SetBuffer(const void* data, const std::int32_t* length) override {
    return pin_->SetBuffer(data, length);
  }
  HRESULT GetReady(std::uint8_t* ready) override { return pin_->GetReady(ready); }
  HRESULT SetReady(const std::uint8_t* ready) override { return pin_->SetReady(ready); }
  HRESULT SetSize(const std::int32_t* height, const std::int32_t* width) override {
    return pin_->SetSize(height, width);
  }

 private:
  const IID iid_;
  TPushPinMedia* pin_ = nullptr;
};

TPushPinMedia::TPushPinMedia(HRESULT* hr, TPushSourceMedia* filter, const GUID& subtype,
                             std::uint32_t compression)
    : TBCSourceStream("MediaSourceFilter", hr, filter, "Out"),
      subtype_(subtype),
      compression_(compression) {}

HRESULT TPushPinMedia::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  std::lock_guard lock(lock_);
  if (mt == nullptr) return E_POINTER;
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  std::int32_t width, height;
  {
    // Width and height are copied together, so a concurrent SetSize cannot give a mixed pair.
    std::lock_guard buffer(bufferLock_);
    width = width_;
    height = height_;
  }
  auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(AllocFormatBlock(*mt, sizeof(VIDEOINFOHEADER2)));
  if (vih == nullptr) return E_OUTOFMEMORY;
  // In units of 100 ns: 40 ms, or 25 pictures a second.
  vih->AvgTimePerFrame = 400000;
  BITMAPINFOHEADER& bi = vih->bmiHeader;
  bi.biSize = sizeof(BITMAPINFOHEADER);
  bi.biWidth = width;
  bi.biHeight = height;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = compression_;
  // The size of the uncompressed picture, 3,686,400 bytes for 1280 x 960, not that of a sample;
  // compressed pictures vary in length, hence bFixedSizeSamples is false.
  bi.biSizeImage = static_cast<std::uint32_t>(DibImageSize(width, height, 24));
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = subtype_;
  mt->formattype = FORMAT_VideoInfo2;
  mt->bFixedSizeSamples = false;
  mt->bTemporalCompression = true;
  mt->lSampleSize = bi.biSizeImage;
  return S_OK;
}

HRESULT TPushPinMedia::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  std::lock_guard lock(lock_);
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  request->cBuffers = 1;
  request->cbBuffer = kTailleEchantillon;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // The allocator may grant other values than requested, and a smaller buffer is refused.
  return actual.cbBuffer < kTailleEchantillon ? E_FAIL : S_OK;
}

HRESULT TPushPinMedia::FillBuffer(IMediaSample* sample) {
  // Handed on locked, so that the wait on pending_ can release the mutex and let clients in.
  std::unique_lock lock(bufferLock_);
  return FillFromPending(lock, pending_, ready_, data_, length_, sample);
}

}  // namespace

IUnknown* CreePushMPG4(IUnknown*, HRESULT* hr) {
  auto* f = new (std::nothrow) TPushSourceMedia(hr, "Push MPEG4", CLSID_PushMPG4,
                                                IID_IMyInterfacePushMP4, MEDIASUBTYPE_MP4V,
                                                0x5634504D /* "MP4V" */);
  if (f == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  // The filter inherits IUnknown along two paths, so the cast through IBaseFilter says which one
  // to return.
  return f == nullptr ? nullptr : static_cast<IBaseFilter*>(f);
}

IUnknown* CreePushMJPG(IUnknown*, HRESULT* hr) {
  auto* f = new (std::nothrow) TPushSourceMedia(hr, "Push MJPEG", CLSID_PushMJPG,
                                                IID_IMyInterfacePushJPEG, MEDIASUBTYPE_MJPG,
                                                0x47504A4D /* "MJPG" */);
  if (f == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return f == nullptr ? nullptr : static_cast<IBaseFilter*>(f);
}
