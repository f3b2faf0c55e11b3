// The H.264 push source filter: one output pin whose stream thread copies the frame a client
// handed over (IMyInterfacePush) into the pin's one output sample of 1,000,000 bytes. While
// the graph runs, the stream thread sleeps until a frame is handed over or the graph stops
// (an idle graph costs nothing); FillBuffer called without a running stream, or woken by the
// stop, gives an empty sample when no frame is pending.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/dshow/baseclasses.h"
#include "pushfilter/push_interface.h"

inline constexpr std::int32_t kPushSampleSize = 1000000;
// Subtype of the third offered type (no FOURCC of its own).
inline constexpr plat::com::GUID MEDIASUBTYPE_H264_Alt =
    plat::com::Guid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");

class TBCPushSourceDesktop;

class TBCPushPinDesktop final : public plat::dshow::TBCSourceStream {
 public:
  TBCPushPinDesktop(plat::com::HRESULT* hr, TBCPushSourceDesktop* filter);

  plat::com::HRESULT Notify(plat::dshow::IBaseFilter* sender,
                            const plat::dshow::Quality& q) override;
  plat::com::HRESULT CheckMediaType(const plat::dshow::AM_MEDIA_TYPE* mt) override;
  plat::com::HRESULT SetMediaType(const plat::dshow::AM_MEDIA_TYPE* mt) override;
  plat::com::HRESULT GetMediaType(int index, plat::dshow::AM_MEDIA_TYPE* mt) override;
  plat::com::HRESULT DecideBufferSize(plat::dshow::IMemAllocator* allocator,
                                      plat::dshow::ALLOCATOR_PROPERTIES* request) override;
  plat::com::HRESULT FillBuffer(plat::dshow::IMediaSample* sample) override;

  // The client's calls (IMyInterfacePush), each under FBufferLock.
  plat::com::HRESULT SetBuffer(const void* data, const std::int32_t* length);
  plat::com::HRESULT GetReady(std::uint8_t* ready);
  plat::com::HRESULT SetReady(const std::uint8_t* ready);
  plat::com::HRESULT SetSize(const std::int32_t* height, const std::int32_t* width);

 protected:
  void WakeStream() override;

 private:
  std::mutex FBufferLock;
  std::condition_variable FFramePending;  // a hand-off, or the stop of the stream
  std::int32_t FWidth = 1280;
  std::int32_t FHeight = 960;
  std::uint8_t FReady = 0;
  std::int32_t FDataLength = 0;
  const std::uint8_t* FData = nullptr;
};

class TBCPushSourceDesktop final : public plat::dshow::TBCSource, public IMyInterfacePush {
 public:
  explicit TBCPushSourceDesktop(plat::com::HRESULT* hr);
  ~TBCPushSourceDesktop() override;

  // Creation function of the class factory.
  static plat::com::IUnknown* CreateInstance(plat::com::IUnknown* outer, plat::com::HRESULT* hr);

  plat::com::HRESULT QueryInterface(plat::com::REFIID iid, void** out) override;
  plat::com::ULONG AddRef() override { return TBCSource::AddRef(); }
  plat::com::ULONG Release() override { return TBCSource::Release(); }

  plat::com::HRESULT SetBuffer(const void* data, const std::int32_t* length) override;
  plat::com::HRESULT GetReady(std::uint8_t* ready) override;
  plat::com::HRESULT SetReady(const std::uint8_t* ready) override;
  plat::com::HRESULT SetSize(const std::int32_t* height, const std::int32_t* width) override;

  TBCPushPinDesktop* Pin() const { return pin_; }

 private:
  TBCPushPinDesktop* pin_ = nullptr;
};
