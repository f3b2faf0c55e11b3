/*
 * Hands out media samples from a fixed pool of buffers and takes each back when its last reference
 * goes. SetProperties must come before Commit, which builds the pool; GetBuffer then lends
 * samples, waiting while none is free, until Decommit stops it. A sample's Release leads to the
 * allocator's Return, which puts it back in the pool or, after Decommit, deletes it. Each lent
 * sample holds a reference on the allocator, so the allocator outlives them, and one mutex guards
 * the pool's state.
 */
#include "platform/dshow/allocator.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace plat::dshow {

namespace {

class MemAllocator;

bool Same(const ALLOCATOR_PROPERTIES& a, const ALLOCATOR_PROPERTIES& b) {
  return a.cBuffers == b.cBuffers && a.cbBuffer == b.cbBuffer && a.cbAlign == b.cbAlign &&
         a.cbPrefix == b.cbPrefix;
}

// One buffer with its times, flags and media type. It belongs to the allocator for its whole life:
// a count of zero means idle in the pool, not destroyed.
class MediaSample final : public IMediaSample {
 public:
  // The prefix lies ahead of the data and is not counted in the size: with prefix 8 and size 100,
  // 108 bytes are allocated and GetPointer gives byte 8.
  MediaSample(MemAllocator* owner, std::int32_t prefix, std::int32_t size)
      : owner_(owner),
        memory_(new std::uint8_t[static_cast<std::size_t>(prefix) + size]),
        data_(memory_.get() + prefix),
        size_(size) {}

  // Called as the sample leaves the pool, so that nothing set by the previous holder shows
  // through. The actual length starts at the full size, and the count at 1 is the reference
  // GetBuffer gives its caller.
  void Reset() {
    actual_ = size_;
    hasTime_ = hasMediaTime_ = false;
    sync_ = preroll_ = discontinuity_ = false;
    start_ = end_ = mediaStart_ = mediaEnd_ = 0;
    FreeMediaType(type_);
    hasType_ = false;
    refs_ = 1;
  }
  ~MediaSample() { FreeMediaType(type_); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == IID_IMediaSample) {
      *out = static_cast<IMediaSample*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT GetPointer(std::uint8_t** buffer) override {
    if (buffer == nullptr) return com::E_POINTER;
    *buffer = data_;
    return com::S_OK;
  }
  std::int32_t GetSize() override { return size_; }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (start == nullptr || end == nullptr) return com::E_POINTER;
    if (!hasTime_) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *end = end_;
    return com::S_OK;
  }
  // A null start clears the time; a null end makes the end equal to the start, so a start of 100
  // alone reads back as 100 to 100. SetMediaTime follows the same rule.
  HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) override {
    hasTime_ = start != nullptr;
    start_ = start != nullptr ? *start : 0;
    end_ = end != nullptr ? *end : start_;
    return com::S_OK;
  }
  HRESULT IsSyncPoint() override { return sync_ ? com::S_OK : com::S_FALSE; }
  HRESULT SetSyncPoint(bool v) override {
    sync_ = v;
    return com::S_OK;
  }
  HRESULT IsPreroll() override { return preroll_ ? com::S_OK : com::S_FALSE; }
  HRESULT SetPreroll(bool v) override {
    preroll_ = v;
    return com::S_OK;
  }
  HRESULT IsDiscontinuity() override { return discontinuity_ ? com::S_OK : com::S_FALSE; }
  HRESULT SetDiscontinuity(bool v) override {
    discontinuity_ = v;
    return com::S_OK;
  }
  std::int32_t GetActualDataLength() override { return actual_; }
  HRESULT SetActualDataLength(std::int32_t length) override {
    if (length < 0) return com::E_INVALIDARG;
    if (length > size_) return VFW_E_BUFFER_OVERFLOW;
    actual_ = length;
    return com::S_OK;
  }
  HRESULT GetMediaTime(std::int64_t* start, std::int64_t* end) override {
    if (start == nullptr || end == nullptr) return com::E_POINTER;
    if (!hasMediaTime_) return VFW_E_MEDIA_TIME_NOT_SET;
    *start = mediaStart_;
    *end = mediaEnd_;
    return com::S_OK;
  }
  HRESULT SetMediaTime(const std::int64_t* start, const std::int64_t* end) override {
    hasMediaTime_ = start != nullptr;
    mediaStart_ = start != nullptr ? *start : 0;
    mediaEnd_ = end != nullptr ? *end : mediaStart_;
    return com::S_OK;
  }
  // Overwrites the caller's structure without freeing what it held; with no type set it is left
  // cleared and the result is S_FALSE.
  HRESULT GetMediaType(AM_MEDIA_TYPE* mt) override {
    if (mt == nullptr) return com::E_POINTER;
    *mt = AM_MEDIA_TYPE{};
    if (!hasType_) return com::S_FALSE;
    return CopyMediaType(mt, &type_);
  }
  HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) override {
    // The old type goes before the copy is tried, so a failed copy leaves the sample with no type
    // rather than the former one.
    FreeMediaType(type_);
    hasType_ = false;
    if (mt == nullptr) return com::S_OK;
    const HRESULT hr = CopyMediaType(&type_, mt);
    hasType_ = com::SUCCEEDED(hr);
    return hr;
  }

 private:
  MemAllocator* owner_;
  // Must stay declared before data_, whose initialiser reads it.
  std::unique_ptr<std::uint8_t[]> memory_;
  std::uint8_t* data_;
  std::int32_t size_;
  std::int32_t actual_ = 0;
  bool hasTime_ = false, hasMediaTime_ = false;
  bool sync_ = false, preroll_ = false, discontinuity_ = false;
  REFERENCE_TIME start_ = 0, end_ = 0;
  std::int64_t mediaStart_ = 0, mediaEnd_ = 0;
  AM_MEDIA_TYPE type_{};
  bool hasType_ = false;
  std::atomic<ULONG> refs_{0};
};

// The pool. Outside Commit and Decommit the free list is empty, since Decommit deletes the idle
// samples and Return deletes the late ones.
class MemAllocator final : public IMemAllocator, public com::RefCounted {
 public:
  explicit MemAllocator(const AllocatorLimits& limits) : limits_(limits) {}
  ~MemAllocator() override {
    // Every sample out holds a reference on the allocator, so all are back here.
    for (MediaSample* s : free_) delete s;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == IID_IMemAllocator) {
      *out = static_cast<IMemAllocator*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT SetProperties(const ALLOCATOR_PROPERTIES* request,
                        ALLOCATOR_PROPERTIES* actual) override {
    if (request == nullptr || actual == nullptr) return com::E_POINTER;
    std::lock_guard lock(mutex_);
    if (committed_) return VFW_E_ALREADY_COMMITTED;
    if (outstanding_ > 0) return VFW_E_BUFFERS_OUTSTANDING;
    // Zero counts as 1. A power of two shares no bit with the number below it: 16 & 15 is 0 and
    // passes, 12 & 11 is 8 and is refused.
    const std::int32_t align = request->cbAlign == 0 ? 1 : request->cbAlign;
    if (align < 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0) {
      return com::E_INVALIDARG;
    }
    ALLOCATOR_PROPERTIES p = *request;
    p.cbAlign = align;
    // A request above a limit is lowered, not refused: 8 buffers under a limit of 4 give 4, which
    // the caller learns from actual. A limit of zero or less does not apply.
    if (limits_.maxBuffers > 0 && p.cBuffers > limits_.maxBuffers) p.cBuffers = limits_.maxBuffers;
    if (limits_.maxBufferSize > 0 && p.cbBuffer > limits_.maxBufferSize) {
      p.cbBuffer = limits_.maxBufferSize;
    }
    if (!Same(p, props_)) DropFreeSamples();
    props_ = p;
    set_ = true;
    *actual = p;
    return com::S_OK;
  }
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override {
    if (props == nullptr) return com::E_POINTER;
    std::lock_guard lock(mutex_);
    *props = props_;
    return com::S_OK;
  }
  HRESULT Commit() override {
    std::lock_guard lock(mutex_);
    if (!set_) return VFW_E_SIZENOTSET;
    if (committed_) return com::S_OK;
    try {
      // Samples still out from before a Decommit count towards the total: with 4 buffers and 1
      // still out, 3 are made and the fourth joins on its return. Its size fits because
      // SetProperties refuses changes while a sample is out.
      while (static_cast<std::int32_t>(free_.size()) + outstanding_ < props_.cBuffers) {
        free_.push_back(new MediaSample(this, props_.cbPrefix, props_.cbBuffer));
      }
    } catch (const std::bad_alloc&) {
      // The flag is still false here, so a partly built pool is dropped and Commit can be tried
      // again.
      DropFreeSamples();
      return com::E_OUTOFMEMORY;
    }
    committed_ = true;
    return com::S_OK;
  }
  HRESULT Decommit() override {
    std::lock_guard lock(mutex_);
    committed_ = false;
    DropFreeSamples();
    // Wakes the threads waiting in GetBuffer, which find the allocator decommitted and return an
    // error instead of waiting for good.
    cv_.notify_all();
    return com::S_OK;
  }
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*,
                    std::uint32_t flags) override {
    if (sample == nullptr) return com::E_POINTER;
    *sample = nullptr;
    std::unique_lock lock(mutex_);
    // The state is tested again after every wake, as another thread may have taken the sample or
    // Decommit may have run. Without AM_GBF_NOWAIT the wait has no time limit.
    for (;;) {
      if (!committed_) return VFW_E_NOT_COMMITTED;
      if (!free_.empty()) break;
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      cv_.wait(lock);
    }
    MediaSample* s = free_.back();
    free_.pop_back();
    ++outstanding_;
    s->Reset();
    // Paired with the ReleaseImpl at the end of Return.
    AddRefImpl();
    *sample = s;
    return com::S_OK;
  }

  // Last reference of a sample gone.
  void Return(MediaSample* s) {
    {
      std::lock_guard lock(mutex_);
      --outstanding_;
      if (committed_) {
        free_.push_back(s);
        cv_.notify_one();
      } else {
        delete s;
      }
    }
    // Done after the lock is released: this may be the last reference, and the mutex would be
    // destroyed with the allocator while still held.
    ReleaseImpl();
  }

 private:
  void DropFreeSamples() {
    for (MediaSample* s : free_) delete s;
    free_.clear();
  }

  AllocatorLimits limits_;
  std::mutex mutex_;
  std::condition_variable cv_;
  ALLOCATOR_PROPERTIES props_{};
  bool set_ = false;
  bool committed_ = false;
  // Samples lent and not yet returned; Decommit does not reset it.
  std::int32_t outstanding_ = 0;
  std::vector<MediaSample*> free_;
};

// Defined here because it needs the full MemAllocator. After Return the sample may be deleted or
// already lent again, so only the local count is read.
ULONG MediaSample::Release() {
  const ULONG n = --refs_;
  if (n == 0) owner_->Return(this);
  return n;
}

}  // namespace

HRESULT CreateMemAllocator(IMemAllocator** out, const AllocatorLimits& limits) {
  if (out == nullptr) return com::E_POINTER;
  auto* a = new (std::nothrow) MemAllocator(limits);
  if (a == nullptr) return com::E_OUTOFMEMORY;
  // The caller receives this first reference and must release it.
  a->AddRef();
  *out = a;
  return com::S_OK;
}

}  // namespace plat::dshow
