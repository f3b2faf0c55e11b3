// Base classes for filters: a filter with its state and state lock, pins with the connection
// protocol, an output pin that agrees on an allocator, an input pin that receives samples, a
// source filter whose output streams each run a stream thread calling FillBuffer for every
// sample, and the class factory and register entry points of a filter module.
//
// Pins are owned by their filter and share its reference count. A filter stops its streams
// (Stop) before it frees its pins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/instance.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/interfaces.h"

namespace plat::dshow {

using com::CLSID;
using com::REFCLSID;

class TBCBasePin;

class TBCBaseFilter : public IBaseFilter, public com::RefCounted {
 public:
  TBCBaseFilter(const std::string& objectName, REFCLSID clsid);
  ~TBCBaseFilter() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(std::uint32_t timeoutMs, FILTER_STATE* state) override;
  HRESULT GetPin(int index, IPin** pin) override;
  HRESULT FindPin(const char* name, IPin** pin) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) override;

  virtual int PinCount() = 0;
  virtual TBCBasePin* PinAt(int index) = 0;

  // The filter's state lock: state changes, connection and format negotiation.
  std::recursive_mutex& StateLock() { return stateLock_; }
  FILTER_STATE State() const { return state_; }
  IFilterGraph* Graph() const { return graph_; }
  const std::string& ObjectName() const { return objectName_; }

 private:
  std::string objectName_;
  CLSID clsid_;
  std::recursive_mutex stateLock_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  REFERENCE_TIME start_ = 0;
  IFilterGraph* graph_ = nullptr;  // not counted: the graph holds the filter
  std::string name_;
};

class TBCBasePin : public IPin {
 public:
  TBCBasePin(const std::string& objectName, TBCBaseFilter* filter, std::recursive_mutex& lock,
             HRESULT* hr, const std::string& pinName, PIN_DIRECTION dir);
  virtual ~TBCBasePin();
  TBCBasePin(const TBCBasePin&) = delete;
  TBCBasePin& operator=(const TBCBasePin&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return filter_->AddRef(); }
  ULONG Release() override { return filter_->Release(); }

  HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* dir) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT GetMediaTypeAt(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT EndOfStream() override { return com::S_OK; }

  // Negotiation, overridden by concrete pins.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) = 0;
  // Default: no preferred type (VFW_S_NO_MORE_ITEMS).
  virtual HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt);
  // Default: keeps a copy of the type as the connection's type.
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* mt);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT BreakConnect();
  // Entering paused/running from stopped, and back to stopped.
  virtual HRESULT Active() { return com::S_OK; }
  virtual HRESULT Inactive() { return com::S_OK; }
  // Quality messages from downstream; default: not handled.
  virtual HRESULT Notify(IBaseFilter* sender, const Quality& q);

  bool IsConnected() const { return connected_ != nullptr; }
  IPin* GetConnected() const { return connected_; }  // not counted
  const AM_MEDIA_TYPE& CurrentMediaType() const { return mt_; }
  const std::string& Name() const { return name_; }
  const std::string& ObjectName() const { return objectName_; }
  TBCBaseFilter* Filter() const { return filter_; }
  PIN_DIRECTION Direction() const { return dir_; }

 protected:
  std::recursive_mutex& lock_;

 private:
  // S_OK, or a failure; *completing tells whether the receiver took the type (a failure
  // after that point is the allocator's or the pin's own and is the one reported).
  HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* mt, bool* completing);
  void ClearConnection();

  std::string objectName_;
  TBCBaseFilter* filter_;
  std::string name_;
  PIN_DIRECTION dir_;
  IPin* connected_ = nullptr;  // counted
  AM_MEDIA_TYPE mt_{};
};

class TBCBaseOutputPin : public TBCBasePin {
 public:
  TBCBaseOutputPin(const std::string& objectName, TBCBaseFilter* filter, std::recursive_mutex& lock,
                   HRESULT* hr, const std::string& pinName);
  ~TBCBaseOutputPin() override;

  HRESULT EndOfStream() override { return com::E_UNEXPECTED; }
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // The allocator is the receiving pin's when it offers one, else one of this layer's.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  // Sets the allocator's properties from the receiver's requirements in *request.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                            std::uint32_t flags);
  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  IMemAllocator* Allocator() const { return allocator_; }

 private:
  IMemAllocator* allocator_ = nullptr;  // counted
  IMemInputPin* input_ = nullptr;       // counted
};

class TBCBaseInputPin : public TBCBasePin, public IMemInputPin {
 public:
  TBCBaseInputPin(const std::string& objectName, TBCBaseFilter* filter, std::recursive_mutex& lock,
                  HRESULT* hr, const std::string& pinName);
  ~TBCBaseInputPin() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return TBCBasePin::AddRef(); }
  ULONG Release() override { return TBCBasePin::Release(); }

  HRESULT GetAllocator(IMemAllocator** allocator) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, bool readOnly) override;
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
  // Default: VFW_E_WRONG_STATE while stopped, else S_OK; derived pins call it first.
  HRESULT Receive(IMediaSample* sample) override;

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT Inactive() override;

 private:
  IMemAllocator* allocator_ = nullptr;  // counted
};

class TBCSource;

// Output pin of a source filter with its stream thread: while the filter is paused or running
// the thread takes a sample from the allocator, has FillBuffer fill it and delivers it;
// FillBuffer S_FALSE ends the stream (end of stream is sent), a failure ends the thread.
// A FillBuffer that waits for its data returns once StopRequested() holds: Inactive sets it,
// then calls WakeStream, which a waiting pin overrides to wake its thread.
class TBCSourceStream : public TBCBaseOutputPin {
 public:
  TBCSourceStream(const std::string& objectName, HRESULT* hr, TBCSource* filter,
                  const std::string& pinName);
  ~TBCSourceStream() override;

  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
  virtual HRESULT OnThreadCreate() { return com::S_OK; }
  virtual HRESULT OnThreadDestroy() { return com::S_OK; }

  HRESULT Active() override;
  HRESULT Inactive() override;

  bool ThreadExists() const { return thread_.joinable(); }

 protected:
  bool StopRequested() const { return stop_.load(); }
  // Called after the stop was asked for, before the thread is joined.
  virtual void WakeStream() {}

  // FillBuffer of a push source, under the lock of its hand-off (held by `lock`; the frame's
  // fields are read after the wait): waits on `pending` while the stream runs and no frame
  // is pending, then copies the pending frame
  // into the sample and clears `ready` (a frame that does not fit the sample, or has no
  // bytes, is taken and dropped: never cut, never written past the sample's end); without a
  // pending frame the sample is empty.
  HRESULT FillFromPending(std::unique_lock<std::mutex>& lock, std::condition_variable& pending,
                          std::uint8_t& ready, const std::uint8_t* const& data,
                          const std::int32_t& length,
                          IMediaSample* sample);

  TBCSource* source_;

 private:
  void DoBufferProcessingLoop();

  std::thread thread_;
  std::atomic<bool> stop_{true};  // no stream before the first Active
};

class TBCSource : public TBCBaseFilter {
 public:
  TBCSource(const std::string& objectName, REFCLSID clsid);
  ~TBCSource() override;

  int PinCount() override;
  TBCBasePin* PinAt(int index) override;

  // Called by the streams' constructor and destructor.
  void AddPin(TBCSourceStream* pin);
  void RemovePin(TBCSourceStream* pin);

 private:
  std::vector<TBCSourceStream*> streams_;
};

// Registration data of a filter class (written by the module's register entry point).
struct TBCRegPinType {
  com::GUID major;
  com::GUID minor;
};
struct TBCRegFilterPin {
  std::string name;
  bool rendered = false;
  bool output = false;
  bool zero = false;
  bool many = false;
  com::CLSID connectsToFilter{};
  std::string connectsToPin;
  std::vector<TBCRegPinType> types;
};
struct TBCRegFilter {
  com::CLSID category{};
  std::uint32_t merit = MERIT_DO_NOT_USE;
  std::vector<TBCRegFilterPin> pins;
};

// Makes a new object (reference count 0); a failure in *hr makes the factory free it.
using TBCCreateInstance = com::IUnknown* (*)(com::IUnknown* outer, HRESULT* hr);

// Class factory of one class of this module. Factories are static objects of the module
// (their references only lock the server); constructing one lists it for the module entry
// points below.
class TBCClassFactory final : public com::IClassFactory {
 public:
  TBCClassFactory(const std::string& name, REFCLSID clsid, TBCCreateInstance create,
                  const TBCRegFilter* filter = nullptr);
  ~TBCClassFactory();
  TBCClassFactory(const TBCClassFactory&) = delete;
  TBCClassFactory& operator=(const TBCClassFactory&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(com::IUnknown* outer, REFIID iid, void** out) override;
  HRESULT LockServer(bool lock) override;

  const std::string& Name() const { return name_; }
  const com::CLSID& Clsid() const { return clsid_; }
  const TBCRegFilter* Filter() const { return filter_; }

 private:
  std::string name_;
  com::CLSID clsid_;
  TBCCreateInstance create_;
  const TBCRegFilter* filter_;
};

// Bodies of a filter module's four entry points, over the factories of this module.
HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT ModuleCanUnloadNow();
// addressInModule: any function of the module (names the module file in the registry).
HRESULT ModuleRegisterServer(bool doRegister, const void* addressInModule);

// Reads back what ModuleRegisterServer wrote for a filter class.
bool ReadFilterRegistration(REFCLSID clsid, TBCRegFilter* out, std::string* name = nullptr);

}  // namespace plat::dshow
