// Interfaces of the filter-graph layer. Filters may live in other modules (created by class
// identifier), so everything between graph, filters, pins, allocators and samples goes
// through these interfaces and their reference counts.
#pragma once

#include <cstdint>

#include "platform/dshow/types.h"

namespace plat::dshow {

using com::IUnknown;
using com::REFIID;
using com::ULONG;

struct IBaseFilter;
struct IFilterGraph;

struct IMediaSample : IUnknown {
  virtual HRESULT GetPointer(std::uint8_t** buffer) = 0;
  virtual std::int32_t GetSize() = 0;
  // VFW_E_SAMPLE_TIME_NOT_SET when no time was set; SetTime(nullptr, ...) clears the times.
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  virtual HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) = 0;
  // The Is* queries answer S_OK (set) or S_FALSE.
  virtual HRESULT IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(bool value) = 0;
  virtual HRESULT IsPreroll() = 0;
  virtual HRESULT SetPreroll(bool value) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(bool value) = 0;
  virtual std::int32_t GetActualDataLength() = 0;
  // VFW_E_BUFFER_OVERFLOW above GetSize(), E_INVALIDARG below 0.
  virtual HRESULT SetActualDataLength(std::int32_t length) = 0;
  virtual HRESULT GetMediaTime(std::int64_t* start, std::int64_t* end) = 0;
  virtual HRESULT SetMediaTime(const std::int64_t* start, const std::int64_t* end) = 0;
  // A type change carried by the sample (its data is of this type from this sample on):
  // S_OK with a copy in *mt (freed by the caller with FreeMediaType), S_FALSE when the sample
  // carries none. SetMediaType(nullptr) removes it; a sample comes from its allocator without.
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) = 0;

 protected:
  ~IMediaSample() = default;
};

struct IMemAllocator : IUnknown {
  virtual HRESULT SetProperties(const ALLOCATOR_PROPERTIES* request,
                                ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
  virtual HRESULT Commit() = 0;
  // Wakes every GetBuffer waiting; buffers still out are freed when they come back.
  virtual HRESULT Decommit() = 0;
  // Waits for a free buffer (VFW_E_TIMEOUT at once with AM_GBF_NOWAIT); VFW_E_NOT_COMMITTED
  // when the allocator is or becomes decommitted. The sample comes back to the allocator
  // when its last reference is released.
  virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                            std::uint32_t flags) = 0;

 protected:
  ~IMemAllocator() = default;
};

struct PIN_INFO {
  IBaseFilter* pFilter;  // counted reference
  PIN_DIRECTION dir;
  char achName[128];
};

struct IPin : IUnknown {
  // Output pins: connect to an input pin, with the given type or (nullptr, or a type with a
  // null major type or subtype) the first type of this pin's list, then of the receiver's,
  // that both accept and that completes.
  virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
  // S_FALSE when not connected; VFW_E_NOT_STOPPED while the filter runs.
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
  // S_OK when the type would be accepted, S_FALSE otherwise.
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  // The pin's preferred types, by index: S_OK, VFW_S_NO_MORE_ITEMS past the end. The caller
  // frees *mt with FreeMediaType.
  virtual HRESULT GetMediaTypeAt(int index, AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT EndOfStream() = 0;

 protected:
  ~IPin() = default;
};

struct IMemInputPin : IUnknown {
  virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, bool readOnly) = 0;
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
  virtual HRESULT Receive(IMediaSample* sample) = 0;

 protected:
  ~IMemInputPin() = default;
};

struct FILTER_INFO {
  char achName[128];
  IFilterGraph* pGraph;  // counted reference, or nullptr
};

struct IBaseFilter : IUnknown {
  virtual HRESULT GetClassID(com::CLSID* clsid) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(std::uint32_t timeoutMs, FILTER_STATE* state) = 0;
  // The pins in their order (counted reference); VFW_S_NO_MORE_ITEMS past the end.
  virtual HRESULT GetPin(int index, IPin** pin) = 0;
  virtual HRESULT FindPin(const char* name, IPin** pin) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  // The graph does not hold a reference through this call (the graph holds the filter).
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) = 0;

 protected:
  ~IBaseFilter() = default;
};

struct IFilterGraph : IUnknown {
  // VFW_E_DUPLICATE_NAME when the name is taken; a null or empty name gets one made up.
  virtual HRESULT AddFilter(IBaseFilter* filter, const char* name) = 0;
  // Stops the filter and disconnects its pins (and their peers) first.
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT FindFilterByName(const char* name, IBaseFilter** filter) = 0;
  // Filters in the order they were added; VFW_S_NO_MORE_ITEMS past the end.
  virtual HRESULT GetFilter(int index, IBaseFilter** filter) = 0;
  virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;

 protected:
  ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
  // Connects an output pin to an input pin with any type both agree on.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
  virtual HRESULT Abort() = 0;

 protected:
  ~IGraphBuilder() = default;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(std::int32_t timeoutMs, FILTER_STATE* state) = 0;

 protected:
  ~IMediaControl() = default;
};

inline constexpr com::IID IID_IMediaSample = com::Guid("{56A8689A-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IMemAllocator = com::Guid("{56A8689C-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IPin = com::Guid("{56A86891-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IMemInputPin = com::Guid("{56A8689D-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IBaseFilter = com::Guid("{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IFilterGraph = com::Guid("{56A8689F-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IGraphBuilder = com::Guid("{56A868A9-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IMediaControl = com::Guid("{56A868B1-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::CLSID CLSID_FilterGraph = com::Guid("{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
inline constexpr com::CLSID CLSID_MemoryAllocator =
    com::Guid("{1E651CC0-B199-11D0-8212-00C04FC32C45}");

}  // namespace plat::dshow
