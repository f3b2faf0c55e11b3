// A sink filter for graph tests: one input pin that records every sample it receives (its
// bytes, sizes and flags) and lets the test wait, with a bound, for a number of samples.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dshow/baseclasses.h"
#include "tests/support/wait.h"

namespace kptest {

struct ReceivedSample {
  std::vector<std::uint8_t> bytes;  // the actual data
  std::int32_t size = 0;            // the buffer's size
  bool hasTime = false;
  bool hasMediaTime = false;
  bool sync = false;
  bool preroll = false;
  bool discontinuity = false;
};

class TestSink;

class TestSinkPin final : public plat::dshow::TBCBaseInputPin {
 public:
  TestSinkPin(plat::dshow::TBCBaseFilter* filter, std::recursive_mutex& lock,
              plat::com::HRESULT* hr)
      : TBCBaseInputPin("TestSinkPin", filter, lock, hr, "In") {}

  plat::com::HRESULT CheckMediaType(const plat::dshow::AM_MEDIA_TYPE* mt) override {
    if (mt == nullptr) return plat::com::E_POINTER;
    if (accept && !accept(*mt)) return plat::com::S_FALSE;
    return plat::com::S_OK;
  }

  plat::com::HRESULT GetAllocator(plat::dshow::IMemAllocator** allocator) override {
    if (!ownAllocator) return TBCBaseInputPin::GetAllocator(allocator);
    return plat::dshow::CreateMemAllocator(allocator, limits);
  }

  plat::com::HRESULT Receive(plat::dshow::IMediaSample* sample) override;

  std::function<bool(const plat::dshow::AM_MEDIA_TYPE&)> accept;
  bool ownAllocator = false;  // offer an allocator with `limits`
  bool holdSamples = false;   // keep the samples received (the source runs out of buffers)
  std::vector<plat::com::ComPtr<plat::dshow::IMediaSample>> held;
  plat::dshow::AllocatorLimits limits;
};

class TestSink final : public plat::dshow::TBCBaseFilter {
 public:
  static constexpr plat::com::CLSID kClsid =
      plat::com::Guid("{6B0D1C7E-2F43-4E55-9A61-0C9E7B1A2D3F}");

  TestSink() : TBCBaseFilter("TestSink", kClsid), pin_(this, StateLock(), nullptr) {}

  int PinCount() override { return 1; }
  plat::dshow::TBCBasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  TestSinkPin& Pin() { return pin_; }

  // Samples with data (empty samples are only counted).
  std::vector<ReceivedSample> Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  long EmptyCount() {
    std::lock_guard lock(mutex_);
    return empty_;
  }
  long TotalCount() {
    std::lock_guard lock(mutex_);
    return total_;
  }
  // Waits until `count` samples with data (or `total` samples of any kind) have arrived.
  bool WaitForData(std::size_t count, std::chrono::milliseconds bound = testing_support::kLongWait) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, bound, [&] { return samples_.size() >= count; });
  }
  bool WaitForTotal(long total, std::chrono::milliseconds bound = testing_support::kLongWait) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, bound, [&] { return total_ >= total; });
  }
  void Record(plat::dshow::IMediaSample* s) {
    ReceivedSample r;
    std::uint8_t* p = nullptr;
    s->GetPointer(&p);
    r.size = s->GetSize();
    const std::int32_t n = s->GetActualDataLength();
    plat::dshow::REFERENCE_TIME a, b;
    std::int64_t c, d;
    r.hasTime = s->GetTime(&a, &b) == plat::com::S_OK;
    r.hasMediaTime = s->GetMediaTime(&c, &d) == plat::com::S_OK;
    r.sync = s->IsSyncPoint() == plat::com::S_OK;
    r.preroll = s->IsPreroll() == plat::com::S_OK;
    r.discontinuity = s->IsDiscontinuity() == plat::com::S_OK;
    std::lock_guard lock(mutex_);
    ++total_;
    if (n > 0) {
      r.bytes.assign(p, p + n);
      samples_.push_back(std::move(r));
    } else {
      ++empty_;
      lastEmpty_ = r;
    }
    cv_.notify_all();
  }
  ReceivedSample LastEmpty() {
    std::lock_guard lock(mutex_);
    return lastEmpty_;
  }

 private:
  TestSinkPin pin_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<ReceivedSample> samples_;
  ReceivedSample lastEmpty_;
  long empty_ = 0;
  long total_ = 0;
};

inline plat::com::HRESULT TestSinkPin::Receive(plat::dshow::IMediaSample* sample) {
  const plat::com::HRESULT hr = TBCBaseInputPin::Receive(sample);
  if (hr != plat::com::S_OK) return hr;
  static_cast<TestSink*>(Filter())->Record(sample);
  if (holdSamples) held.emplace_back(sample);
  return plat::com::S_OK;
}

// First pin of a filter with the given direction (counted reference), or nullptr.
inline plat::com::ComPtr<plat::dshow::IPin> FirstPin(plat::dshow::IBaseFilter* f,
                                                     plat::dshow::PIN_DIRECTION dir) {
  for (int i = 0;; ++i) {
    plat::com::ComPtr<plat::dshow::IPin> pin;
    if (f->GetPin(i, pin.Put()) != plat::com::S_OK) return {};
    plat::dshow::PIN_DIRECTION d;
    if (pin->QueryDirection(&d) == plat::com::S_OK && d == dir) return pin;
  }
}

}  // namespace kptest
