/*
 * Takes compressed pictures from a client by address and delivers them through the one output pin
 * of a DirectShow source filter. The client obtains the custom interface from the filter's
 * QueryInterface, and its calls are forwarded to the pin, which keeps the address, length, ready
 * byte and offered size under FBufferLock. SetBuffer has to come before SetReady, since the
 * non-zero ready byte announces the stored pair to the stream thread in FillBuffer. Format and
 * buffer negotiation runs under the pin's other lock, lock_.
 */
#include "pushfilter/push_source.h"

#include <limits>
#include <new>

using namespace plat::com;
using namespace plat::dshow;

namespace {

struct OfferedType {
  GUID subtype;
  // FOURCC with its first character in the lowest byte: 0x34363248 lies in memory as 48 32 36 34,
  // which reads "H264".
  std::uint32_t compression;
};

// In the order of GetMediaType's index.
constexpr OfferedType kOffered[] = {
    {MEDIASUBTYPE_H264, 0x31435641},      // "AVC1"
    {MEDIASUBTYPE_H264, 0x34363248},      // "H264"
    {MEDIASUBTYPE_H264_Alt, 0x69323634},  // bytes "462i"
    {MEDIASUBTYPE_h264, 0x34363268},      // "h264"
};
constexpr int kOfferedCount = static_cast<int>(std::size(kOffered));

}  // namespace

// ---------------------------------------------------------------------------------------
// Output pin

TBCPushPinDesktop::TBCPushPinDesktop(HRESULT* hr, TBCPushSourceDesktop* filter)
    : TBCSourceStream("H264SourceFilter", hr, filter, "Out") {}

// Pictures leave when the client hands them over, so the pin has no rate of its own to adapt to a
// quality message.
HRESULT TBCPushPinDesktop::Notify(IBaseFilter*, const Quality&) {
  return E_FAIL;
}

// The types GetMediaType lists are proposals only: the connection may settle on any type that is
// not null.
HRESULT TBCPushPinDesktop::CheckMediaType(const AM_MEDIA_TYPE* mt) {
  return mt == nullptr ? E_POINTER : S_OK;
}

HRESULT TBCPushPinDesktop::SetMediaType(const AM_MEDIA_TYPE* mt) {
  std::lock_guard lock(lock_);
  const HRESULT hr = TBCSourceStream::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  if (mt->pbFormat == nullptr) return E_UNEXPECTED;
  return S_OK;
}

HRESULT TBCPushPinDesktop::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  std::lock_guard lock(lock_);
  if (mt == nullptr) return E_POINTER;
  if (index < 0) return E_INVALIDARG;
  // Indexes 0 to 3 are valid and 4 ends the enumeration. This is a success code, so a caller has
  // to compare with S_OK rather than test for failure.
  if (index >= kOfferedCount) return VFW_S_NO_MORE_ITEMS;

  std::int32_t width, height;
  {
    // The size is the client's (SetSize), so it is read under the client's lock.
    std::lock_guard buffer(FBufferLock);
    width = FWidth;
    height = FHeight;
  }
  auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(AllocFormatBlock(*mt, sizeof(VIDEOINFOHEADER2)));
  if (vih == nullptr) return E_OUTOFMEMORY;
  vih->dwBitRate = 512;
  vih->dwBitErrorRate = 1;
  // The unit is 100 ns, so 400,000 announces 25 pictures a second; the real pace is that of the
  // hand-offs.
  vih->AvgTimePerFrame = 400000;  // 40 ms
  BITMAPINFOHEADER& bi = vih->bmiHeader;
  bi.biSize = sizeof(BITMAPINFOHEADER);
  bi.biWidth = width;
  bi.biHeight = height;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = kOffered[index].compression;
  bi.biSizeImage = static_cast<std::uint32_t>(DibImageSize(width, height, 24));

  mt->majortype = MEDIATYPE_Video;
  mt->subtype = kOffered[index].subtype;
  mt->formattype = FORMAT_VideoInfo2;
  mt->bFixedSizeSamples = false;
  mt->bTemporalCompression = false;
  mt->lSampleSize = bi.biSizeImage;
  return S_OK;
}

HRESULT TBCPushPinDesktop::DecideBufferSize(IMemAllocator* allocator,
                                            ALLOCATOR_PROPERTIES* request) {
  std::lock_guard lock(lock_);
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  request->cBuffers = 1;
  request->cbBuffer = kPushSampleSize;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  // The allocator may grant other values than those requested, so the size is checked on what it
  // reports back.
  if (FAILED(hr)) return hr;
  // More buffers than asked do no harm: each sample is filled on its own.
  if (actual.cbBuffer < kPushSampleSize) return E_FAIL;
  return S_OK;
}

HRESULT TBCPushPinDesktop::FillBuffer(IMediaSample* sample) {
  // A frame that does not fit the sample is taken and dropped: a cut picture would only feed
  // the decoder garbage.
  std::unique_lock lock(FBufferLock);
  // The lock is passed on already held, as a unique_lock, because waiting on FFramePending has to
  // release it and take it again.
  return FillFromPending(lock, FFramePending, FReady, FData, FDataLength, sample);
}

void TBCPushPinDesktop::WakeStream() {
  { std::lock_guard lock(FBufferLock); }  // a waiter between its look and its wait sees it
  FFramePending.notify_all();
}

// Only the address and length are stored and FReady stays as it was, so this call alone wakes
// nobody.
HRESULT TBCPushPinDesktop::SetBuffer(const void* data, const std::int32_t* length) {
  if (length == nullptr) return E_POINTER;
  std::lock_guard lock(FBufferLock);
  FData = static_cast<const std::uint8_t*>(data);
  FDataLength = *length;
  return S_OK;
}

HRESULT TBCPushPinDesktop::GetReady(std::uint8_t* ready) {
  if (ready == nullptr) return E_POINTER;
  std::lock_guard lock(FBufferLock);
  *ready = FReady;
  return S_OK;
}

HRESULT TBCPushPinDesktop::SetReady(const std::uint8_t* ready) {
  if (ready == nullptr) return E_POINTER;
  {
    std::lock_guard lock(FBufferLock);
    FReady = *ready;
  }
  // Notified after the lock is released, so the woken thread can take it at once; a withdrawal
  // gives the stream nothing to do and wakes nobody.
  if (*ready != 0) FFramePending.notify_all();
  return S_OK;
}

// A negative height passes, as DIB headers use it for top-down pictures, but the smallest 32-bit
// value is refused because it has no positive counterpart. Types already handed out keep their old
// size.
HRESULT TBCPushPinDesktop::SetSize(const std::int32_t* height, const std::int32_t* width) {
  if (height == nullptr || width == nullptr) return E_POINTER;
  // A size whose picture does not fit the format's 32-bit image size would be offered with a
  // wrapped biSizeImage.
  if (*width <= 0 || *height == 0 || *height == std::numeric_limits<std::int32_t>::min() ||
      DibImageSize(*width, *height, 24) > std::numeric_limits<std::uint32_t>::max()) {
    return E_INVALIDARG;
  }
  std::lock_guard lock(FBufferLock);
  FHeight = *height;
  FWidth = *width;
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Filter

TBCPushSourceDesktop::TBCPushSourceDesktop(HRESULT* hr)
    : TBCSource(kPush264FriendlyName, CLSID_Push264) {
  pin_ = new (std::nothrow) TBCPushPinDesktop(hr, this);
  if (pin_ == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
}

TBCPushSourceDesktop::~TBCPushSourceDesktop() {
  Stop();  // the stream thread calls into the pin
  delete pin_;
}

// A non-null result is not enough to go by: when the pin could not be allocated, the filter is
// still returned and the failure is only in *hr.
IUnknown* TBCPushSourceDesktop::CreateInstance(IUnknown*, HRESULT* hr) {
  auto* filter = new (std::nothrow) TBCPushSourceDesktop(hr);
  if (filter == nullptr) {
    if (hr != nullptr) *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  // IUnknown is also a base of IMyInterfacePush, so the conversion names the branch to go through.
  return static_cast<IBaseFilter*>(filter);
}

HRESULT TBCPushSourceDesktop::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IMyInterfacePush) {
    *out = static_cast<IMyInterfacePush*>(this);
    AddRef();
    return S_OK;
  }
  return TBCSource::QueryInterface(iid, out);
}

// This call and the three below go straight to the pin, because it owns the state its stream
// thread reads and the lock protecting it.
HRESULT TBCPushSourceDesktop::SetBuffer(const void* data, const std::int32_t* length) {
  return pin_->SetBuffer(data, length);
}
HRESULT TBCPushSourceDesktop::GetReady(std::uint8_t* ready) {
  return pin_->GetReady(ready);
}
HRESULT TBCPushSourceDesktop::SetReady(const std::uint8_t* ready) {
  return pin_->SetReady(ready);
}
HRESULT TBCPushSourceDesktop::SetSize(const std::int32_t* height, const std::int32_t* width) {
  return pin_->SetSize(height, width);
}
