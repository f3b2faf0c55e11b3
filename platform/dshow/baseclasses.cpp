/*
 * Implements filter state changes, pin connection, sample transport and module registration.
 * Connect tries media types on a peer, and the output pin then settles an allocator with the
 * peer's input pin. Pause activates the connected pins, which for a source stream commits the
 * allocator and starts a thread that loops over getting a buffer, filling it and delivering it;
 * Stop undoes this. State changes and connection calls share the filter's recursive lock, while
 * the stream loop runs without it. Class factories list themselves on construction, and the module
 * functions walk that list to create, register and unregister classes.
 */
#include "platform/dshow/baseclasses.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "platform/com/registry.h"

namespace plat::dshow {

using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOINTERFACE;
using com::E_POINTER;
using com::FAILED;
using com::S_FALSE;
using com::S_OK;
using com::SUCCEEDED;

namespace {

// Cuts a long name to fit: snprintf stores at most 127 characters plus the terminator, so a
// 200-character name keeps its first 127.
void CopyName(char (&dst)[128], const std::string& src) {
  std::snprintf(dst, sizeof dst, "%s", src.c_str());
}

// A null type, or one with either GUID left null, is a wildcard that makes Connect enumerate
// candidates instead of trying the type as given.
bool IsPartial(const AM_MEDIA_TYPE* mt) {
  return mt == nullptr || mt->majortype == com::GUID_NULL || mt->subtype == com::GUID_NULL;
}

// A null GUID in the partial type matches anything. With the major type set and a null subtype,
// each candidate of that major type passes, whatever its subtype.
bool MatchesPartial(const AM_MEDIA_TYPE& candidate, const AM_MEDIA_TYPE* partial) {
  if (partial == nullptr) return true;
  if (partial->majortype != com::GUID_NULL && partial->majortype != candidate.majortype) {
    return false;
  }
  return partial->subtype == com::GUID_NULL || partial->subtype == candidate.subtype;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Filter

TBCBaseFilter::TBCBaseFilter(const std::string& objectName, REFCLSID clsid)
    : objectName_(objectName), clsid_(clsid) {
  com::ModuleObjectCreated();
}

TBCBaseFilter::~TBCBaseFilter() {
  com::ModuleObjectDestroyed();
}

HRESULT TBCBaseFilter::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == com::IID_IUnknown || iid == IID_IBaseFilter) {
    *out = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT TBCBaseFilter::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

// Stops the remaining pins even after one fails, and ends in the stopped state in any case; the
// result is the first failure met. Unconnected pins are skipped, as an output pin without an
// allocator would report VFW_E_NO_ALLOCATOR. The state changes last, so State() still gives the
// old value while the pins wind down.
HRESULT TBCBaseFilter::Stop() {
  std::lock_guard lock(stateLock_);
  HRESULT result = S_OK;
  if (state_ != State_Stopped) {
    for (int i = 0; i < PinCount(); ++i) {
      TBCBasePin* pin = PinAt(i);
      if (pin != nullptr && pin->IsConnected()) {
        const HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  }
  state_ = State_Stopped;
  return result;
}

// Only the step out of stopped activates pins; from running it just changes the state, since the
// streams are already going.
HRESULT TBCBaseFilter::Pause() {
  std::lock_guard lock(stateLock_);
  if (state_ == State_Stopped) {
    for (int i = 0; i < PinCount(); ++i) {
      TBCBasePin* pin = PinAt(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Active();
      if (FAILED(hr)) {
        // Undo the pins activated so far, so that a failed Pause leaves the filter stopped with no
        // earlier pin still streaming. If pin 2 fails, pins 0 and 1 are made inactive; pin 2 has
        // to clean up after itself in its own Active.
        for (int j = 0; j < i; ++j) {
          if (TBCBasePin* p = PinAt(j); p != nullptr && p->IsConnected()) p->Inactive();
        }
        return hr;
      }
    }
  }
  state_ = State_Paused;
  return S_OK;
}

// A stopped filter goes through Pause first, so pins are activated in one place. Pause locks
// stateLock_ again on the same thread, which works only because the mutex is recursive.
HRESULT TBCBaseFilter::Run(REFERENCE_TIME start) {
  std::lock_guard lock(stateLock_);
  if (state_ == State_Stopped) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  start_ = start;
  state_ = State_Running;
  return S_OK;
}

// The timeout is ignored: Stop, Pause and Run finish their transition before they return, so there
// is no pending state to wait for. The state is atomic and is read without the lock.
HRESULT TBCBaseFilter::GetState(std::uint32_t, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = state_;
  return S_OK;
}

HRESULT TBCBaseFilter::GetPin(int index, IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  *pin = nullptr;
  std::lock_guard lock(stateLock_);
  if (index < 0) return E_INVALIDARG;
  // Running past the end gives a success code with a null pin, so callers must compare with S_OK
  // and not just test SUCCEEDED.
  if (index >= PinCount()) return VFW_S_NO_MORE_ITEMS;
  TBCBasePin* p = PinAt(index);
  if (p == nullptr) return VFW_S_NO_MORE_ITEMS;
  // This counts on the filter, because pins forward AddRef and Release to it. A held pin therefore
  // keeps the whole filter alive.
  p->AddRef();
  *pin = p;
  return S_OK;
}

// Matches the exact name; if two pins share one, the pin with the lower index is found. The caller
// gets a reference to release.
HRESULT TBCBaseFilter::FindPin(const char* name, IPin** pin) {
  if (pin == nullptr || name == nullptr) return E_POINTER;
  *pin = nullptr;
  std::lock_guard lock(stateLock_);
  for (int i = 0; i < PinCount(); ++i) {
    TBCBasePin* p = PinAt(i);
    if (p != nullptr && p->Name() == name) {
      p->AddRef();
      *pin = p;
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT TBCBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard lock(stateLock_);
  CopyName(info->achName, name_);
  info->pGraph = graph_;
  // The graph pointer in the result is counted even though the filter's own is not, so the caller
  // must release it when it is not null.
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

// Keeps the graph without a reference, since a counted one would form a cycle with the graph that
// holds the filter. The graph has to call this with null before it goes away, or QueryFilterInfo
// would touch a dead object.
HRESULT TBCBaseFilter::JoinFilterGraph(IFilterGraph* graph, const char* name) {
  std::lock_guard lock(stateLock_);
  graph_ = graph;
  name_ = name != nullptr ? name : "";
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Pin

TBCBasePin::TBCBasePin(const std::string& objectName, TBCBaseFilter* filter,
                       std::recursive_mutex& lock, HRESULT* hr, const std::string& pinName,
                       PIN_DIRECTION dir)
    : lock_(lock), objectName_(objectName), filter_(filter), name_(pinName), dir_(dir) {
  // Writes *hr only on failure, so an error stored by an earlier constructor sharing the same
  // variable survives.
  if (hr != nullptr && filter == nullptr) *hr = E_POINTER;
}

// Drops this side's reference only; the peer is not told. BreakConnect is not called here, because
// a virtual call from a base destructor would not reach the derived override. Derived pins release
// their own interfaces in their destructors.
TBCBasePin::~TBCBasePin() {
  if (connected_ != nullptr) connected_->Release();
  FreeMediaType(mt_);
}

HRESULT TBCBasePin::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == com::IID_IUnknown || iid == IID_IPin) {
    *out = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Forgets the peer and the agreed type. Callers run BreakConnect first, so that its overrides can
// still see the peer through GetConnected.
void TBCBasePin::ClearConnection() {
  if (connected_ != nullptr) {
    connected_->Release();
    connected_ = nullptr;
  }
  FreeMediaType(mt_);
}

// One complete try with one type, leaving the pin unconnected on failure so that Connect can go on
// to the next candidate. The caller holds lock_ and has checked that the pin is free and the
// filter stopped.
HRESULT TBCBasePin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* mt, bool* completing) {
  *completing = false;
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    // CheckConnect may already have acquired something (the output pin keeps the peer's
    // IMemInputPin), so even this early exit has to run BreakConnect. ClearConnection is not
    // needed until connected_ is set.
    BreakConnect();
    return hr;
  }
  // Only S_OK accepts a type. S_FALSE counts as a refusal although SUCCEEDED would let it through.
  if (CheckMediaType(mt) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  // The peer is recorded before SetMediaType and CompleteConnect run, so their overrides already
  // find the pin connected.
  connected_ = receivePin;
  connected_->AddRef();
  hr = SetMediaType(mt);
  if (SUCCEEDED(hr)) hr = receivePin->ReceiveConnection(this, mt);
  if (SUCCEEDED(hr)) {
    *completing = true;
    hr = CompleteConnect(receivePin);
    // The receiver has finished its half by now and would stay connected to this pin, so it must
    // be told to disconnect. When ReceiveConnection itself fails, a TBCBasePin receiver has
    // already undone its own half.
    if (FAILED(hr)) receivePin->Disconnect();
  }
  if (FAILED(hr)) {
    BreakConnect();
    ClearConnection();
    return hr;
  }
  return S_OK;
}

HRESULT TBCBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
  if (receivePin == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  bool completing = false;
  // A complete type gets exactly one attempt, with no fallback to the preferred types of either
  // pin.
  if (!IsPartial(mt)) return AttemptConnection(receivePin, mt, &completing);

  // Own preferred types first, then the receiver's. The reported failure is that of the last
  // attempt that got past the receiver (allocator or pin refusing), else "no type".
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  for (IPin* source : {static_cast<IPin*>(this), receivePin}) {
    for (int i = 0;; ++i) {
      AM_MEDIA_TYPE candidate{};
      // Anything but S_OK ends this pin's list, including the success code VFW_S_NO_MORE_ITEMS.
      // The index has no other bound, so a GetMediaType override must stop returning S_OK at some
      // point.
      if (source->GetMediaTypeAt(i, &candidate) != S_OK) {
        FreeMediaType(candidate);
        break;
      }
      HRESULT hr = VFW_E_TYPE_NOT_ACCEPTED;
      if (MatchesPartial(candidate, mt))
        hr = AttemptConnection(receivePin, &candidate, &completing);
      // The candidate belongs to this loop, whether or not it was tried; SetMediaType keeps its
      // own copy for the connection.
      FreeMediaType(candidate);
      if (SUCCEEDED(hr)) return S_OK;
      if (completing) result = hr;
    }
  }
  return result;
}

// The receiver's half of AttemptConnection, called by the connecting pin while that pin holds its
// own lock. It repeats the checks from this side and undoes its own work on failure, so the
// connector needs to call Disconnect only after this has succeeded.
HRESULT TBCBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (connector == nullptr || mt == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  if (CheckMediaType(mt) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = connector;
  connected_->AddRef();
  hr = SetMediaType(mt);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    ClearConnection();
    return hr;
  }
  return S_OK;
}

// Ends this side only; the peer keeps its reference and its type until its own Disconnect is
// called. An unconnected pin gives S_FALSE, which still passes SUCCEEDED.
HRESULT TBCBasePin::Disconnect() {
  std::lock_guard lock(lock_);
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (connected_ == nullptr) return S_FALSE;
  BreakConnect();
  ClearConnection();
  return S_OK;
}

HRESULT TBCBasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  *pin = connected_;
  if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

// The caller receives a copy and has to free it with FreeMediaType. Without a connection the
// output is reset, so it holds no stale pointers.
HRESULT TBCBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  if (connected_ == nullptr) {
    *mt = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(mt, &mt_);
}

HRESULT TBCBasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = filter_;
  // pFilter is handed out with a reference that the caller must release.
  filter_->AddRef();
  info->dir = dir_;
  CopyName(info->achName, name_);
  return S_OK;
}

HRESULT TBCBasePin::QueryDirection(PIN_DIRECTION* dir) {
  if (dir == nullptr) return E_POINTER;
  *dir = dir_;
  return S_OK;
}

// Folds each refusal or error from CheckMediaType into S_FALSE, so a caller has to compare with
// S_OK.
HRESULT TBCBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  return CheckMediaType(mt) == S_OK ? S_OK : S_FALSE;
}

// Clears the output before asking the override, which lets Connect call FreeMediaType on the
// candidate even when no type was returned.
HRESULT TBCBasePin::GetMediaTypeAt(int index, AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  *mt = AM_MEDIA_TYPE{};
  return GetMediaType(index, mt);
}

HRESULT TBCBasePin::GetMediaType(int index, AM_MEDIA_TYPE*) {
  return index < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// The old type is freed before the copy is made, so mt must not point at this pin's own
// CurrentMediaType(). Overrides that want the type stored have to call this version.
HRESULT TBCBasePin::SetMediaType(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  FreeMediaType(mt_);
  return CopyMediaType(&mt_, mt);
}

// Refuses a peer of the same direction: an output pin connects only to an input pin, and the
// reverse.
HRESULT TBCBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION d;
  const HRESULT hr = pin->QueryDirection(&d);
  if (FAILED(hr)) return hr;
  return d == dir_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT TBCBasePin::CompleteConnect(IPin*) {
  return S_OK;
}
HRESULT TBCBasePin::BreakConnect() {
  return S_OK;
}
HRESULT TBCBasePin::Notify(IBaseFilter*, const Quality&) {
  return com::E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------
// Output pin

TBCBaseOutputPin::TBCBaseOutputPin(const std::string& objectName, TBCBaseFilter* filter,
                                   std::recursive_mutex& lock, HRESULT* hr,
                                   const std::string& pinName)
    : TBCBasePin(objectName, filter, lock, hr, pinName, PINDIR_OUTPUT) {}

// The qualified call names the version that runs here, since derived parts are already gone. After
// a normal Disconnect both pointers are null and it does nothing.
TBCBaseOutputPin::~TBCBaseOutputPin() {
  TBCBaseOutputPin::BreakConnect();
}

// Besides checking the direction, fetches the peer's IMemInputPin and keeps that reference in
// input_ for CompleteConnect and Deliver. A peer without the interface fails the connection here,
// before any type is checked.
HRESULT TBCBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = TBCBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  if (input_ != nullptr) {
    input_->Release();
    input_ = nullptr;
  }
  return pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
}

// Depends on CheckConnect having filled input_. The reference that DecideAllocator returns passes
// straight to allocator_.
HRESULT TBCBaseOutputPin::CompleteConnect(IPin*) {
  if (input_ == nullptr) return VFW_E_NOT_CONNECTED;
  if (allocator_ != nullptr) {
    allocator_->Release();
    allocator_ = nullptr;
  }
  return DecideAllocator(input_, &allocator_);
}

HRESULT TBCBaseOutputPin::BreakConnect() {
  if (allocator_ != nullptr) {
    // Decommit comes before the release because the receiver may hold its own reference to the
    // same allocator, which would otherwise stay committed.
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  if (input_ != nullptr) {
    input_->Release();
    input_ = nullptr;
  }
  return S_OK;
}

// Settles the allocator in order: read the receiver's wishes, take its allocator or create one,
// size it, then announce it. On success the caller owns one reference in *allocator; on failure it
// stays null.
HRESULT TBCBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (pin == nullptr || allocator == nullptr) return E_POINTER;
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES props{};
  // Requirements are optional: the base input pin answers E_NOTIMPL, so the request becomes all
  // zeros, and the next line raises the alignment to 1 before DecideBufferSize sees it.
  if (FAILED(pin->GetAllocatorRequirements(&props))) props = ALLOCATOR_PROPERTIES{};
  if (props.cbAlign == 0) props.cbAlign = 1;
  IMemAllocator* a = nullptr;
  HRESULT hr = pin->GetAllocator(&a);
  if (FAILED(hr) || a == nullptr) {
    a = nullptr;
    hr = CreateMemAllocator(&a);
    if (FAILED(hr)) return hr;
  }
  hr = DecideBufferSize(a, &props);
  // The receiver is told only after the size is settled, and it takes its own reference. False
  // says that the buffers are not read-only.
  if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(a, false);
  if (FAILED(hr)) {
    a->Release();
    return hr;
  }
  *allocator = a;
  return S_OK;
}

HRESULT TBCBaseOutputPin::Active() {
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  return allocator_->Commit();
}

HRESULT TBCBaseOutputPin::Inactive() {
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  return allocator_->Decommit();
}

HRESULT TBCBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                            REFERENCE_TIME* end, std::uint32_t flags) {
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  return allocator_->GetBuffer(sample, start, end, flags);
}

// Runs the receiver's code on the calling thread. The sample stays the caller's to release, so a
// receiver that keeps it needs its own reference.
HRESULT TBCBaseOutputPin::Deliver(IMediaSample* sample) {
  if (input_ == nullptr) return VFW_E_NOT_CONNECTED;
  return input_->Receive(sample);
}

// Goes to the peer's IPin, not to input_, because EndOfStream belongs to the pin interface while
// Receive belongs to IMemInputPin.
HRESULT TBCBaseOutputPin::DeliverEndOfStream() {
  IPin* peer = GetConnected();
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  return peer->EndOfStream();
}

// ---------------------------------------------------------------------------------------
// Input pin

TBCBaseInputPin::TBCBaseInputPin(const std::string& objectName, TBCBaseFilter* filter,
                                 std::recursive_mutex& lock, HRESULT* hr,
                                 const std::string& pinName)
    : TBCBasePin(objectName, filter, lock, hr, pinName, PINDIR_INPUT) {}

TBCBaseInputPin::~TBCBaseInputPin() {
  if (allocator_ != nullptr) allocator_->Release();
}

// Adds IMemInputPin and leaves the rest to the base. This is the query that an output pin's
// CheckConnect relies on.
HRESULT TBCBaseInputPin::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IMemInputPin) {
    *out = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return TBCBasePin::QueryInterface(iid, out);
}

// Creates the allocator on first request and keeps it, so repeated calls return the same one, each
// with a reference for the caller.
HRESULT TBCBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  if (allocator_ == nullptr) {
    const HRESULT hr = CreateMemAllocator(&allocator_);
    if (FAILED(hr)) return hr;
  }
  allocator_->AddRef();
  *allocator = allocator_;
  return S_OK;
}

HRESULT TBCBaseInputPin::NotifyAllocator(IMemAllocator* allocator, bool) {
  if (allocator == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  // AddRef comes before the release because the announced allocator is often the one this pin
  // already holds from GetAllocator; the reverse order could free it in between.
  allocator->AddRef();
  if (allocator_ != nullptr) allocator_->Release();
  allocator_ = allocator;
  return S_OK;
}

HRESULT TBCBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return com::E_NOTIMPL;
}

HRESULT TBCBaseInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  // Reads the atomic state without taking the lock, as this runs on the upstream stream thread for
  // each sample.
  if (Filter()->State() == State_Stopped) return VFW_E_WRONG_STATE;
  return S_OK;
}

HRESULT TBCBaseInputPin::CheckConnect(IPin* pin) {
  return TBCBasePin::CheckConnect(pin);
}

HRESULT TBCBaseInputPin::BreakConnect() {
  if (allocator_ != nullptr) {
    allocator_->Release();
    allocator_ = nullptr;
  }
  return S_OK;
}

// Decommits the allocator it shares with the output pin, so stopping this filter also affects an
// upstream thread that asks for buffers. There is no matching Active here: the output pin does the
// commit.
HRESULT TBCBaseInputPin::Inactive() {
  if (allocator_ != nullptr) allocator_->Decommit();
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Source stream and source filter

TBCSourceStream::TBCSourceStream(const std::string& objectName, HRESULT* hr, TBCSource* filter,
                                 const std::string& pinName)
    : TBCBaseOutputPin(objectName, filter, filter->StateLock(), hr, pinName), source_(filter) {
  // The filter stores the pointer while the derived pin is still under construction, so AddPin
  // must not call into the pin. The order of construction sets the pin indexes.
  filter->AddPin(this);
}

// The derived part is already destroyed, so a loop still running could no longer call its
// FillBuffer. The filter has to be stopped before this point; the join covers a thread that ended
// on its own and is still joinable. RemovePin needs the TBCSource part of the filter to be alive.
TBCSourceStream::~TBCSourceStream() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  source_->RemovePin(this);
}

HRESULT TBCSourceStream::Active() {
  std::lock_guard lock(lock_);
  if (!IsConnected()) return S_OK;
  // Commit before the thread starts, since its first step is to ask the allocator for a buffer.
  HRESULT hr = TBCBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  // Assigning to a std::thread that is still joinable terminates the process, so the old one must
  // be joined first.
  if (thread_.joinable()) thread_.join();  // a loop that ended on its own
  // Has to be cleared before the thread exists, or the loop could see the old stop request and
  // leave at once.
  stop_ = false;
  try {
    thread_ = std::thread([this] {
      // Named so that a profile of the process tells the graphs' stream threads (which
      // also run the filters downstream: decoding) from the others.
      pthread_setname_np(pthread_self(), "TBCSourceStream");
      DoBufferProcessingLoop();
    });
  } catch (const std::system_error&) {
    // Without a thread nothing would use the buffers, so the commit is taken back and the pin is
    // left as before Active.
    TBCBaseOutputPin::Inactive();
    return com::E_FAIL;
  }
  return S_OK;
}

// The order matters: the flag is set first, so that a woken thread sees the stop; then both
// possible waits are ended, for data and for a buffer; only then is the thread joined. The join
// happens with lock_ held, so FillBuffer and the thread hooks must not wait for the filter's state
// lock, or neither side could go on.
HRESULT TBCSourceStream::Inactive() {
  std::lock_guard lock(lock_);
  stop_ = true;
  WakeStream();                                     // a thread waiting for its data
  if (IsConnected()) TBCBaseOutputPin::Inactive();  // wakes a thread waiting for a buffer
  // A thread cannot join itself, so a stop issued from the stream thread leaves it joinable for a
  // later Active, Inactive or the destructor to collect.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return S_OK;
}

HRESULT TBCSourceStream::FillFromPending(std::unique_lock<std::mutex>& lock,
                                         std::condition_variable& pending, std::uint8_t& ready,
                                         const std::uint8_t* const& data,
                                         const std::int32_t& length, IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  // The predicate is checked before the first wait and after each wake, so a frame that is already
  // pending is taken at once. A WakeStream override must notify this condition variable, or a stop
  // would not end the wait.
  pending.wait(lock, [&] { return ready != 0 || StopRequested(); });
  std::uint8_t* dst = nullptr;
  const HRESULT hr = sample->GetPointer(&dst);
  if (FAILED(hr)) return hr;
  std::int32_t delivered = 0;
  if (ready != 0) {
    // The whole frame fits or nothing is copied: with a 4096-byte sample, a length of 4096 is
    // copied, while 4097 gives an empty sample.
    if (data != nullptr && length > 0 && length <= sample->GetSize()) {
      std::memcpy(dst, data, static_cast<std::size_t>(length));
      delivered = length;
    }
    // Cleared for a dropped frame too, otherwise the next call would meet the same unusable frame
    // again.
    ready = 0;
  }
  // Set even when nothing was copied, so a reused sample does not keep the length of its last
  // frame. After a stop without a frame, the loop still delivers this empty sample and then leaves
  // at its stop_ check.
  sample->SetActualDataLength(delivered);
  return S_OK;
}

// Body of the stream thread. OnThreadDestroy runs on each normal way out, even after a failed
// OnThreadCreate, so it must cope with a partial setup.
void TBCSourceStream::DoBufferProcessingLoop() {
  if (FAILED(OnThreadCreate())) {
    OnThreadDestroy();
    return;
  }
  while (!stop_) {
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    // No buffer, for example after a decommit by Inactive, ends the loop without sending end of
    // stream.
    if (FAILED(hr) || sample == nullptr) break;
    hr = FillBuffer(sample);
    if (hr == S_OK) {
      hr = Deliver(sample);
      // The allocator can reuse the buffer only when the references are gone, so the loop drops
      // its own before it looks at the result.
      sample->Release();
      if (hr != S_OK) break;  // downstream refuses more
      continue;
    }
    sample->Release();
    DeliverEndOfStream();  // S_FALSE: end of the stream; a failure ends it as well
    break;
  }
  OnThreadDestroy();
}

TBCSource::TBCSource(const std::string& objectName, REFCLSID clsid)
    : TBCBaseFilter(objectName, clsid) {}

TBCSource::~TBCSource() = default;

// Locks again although Stop, Pause and GetPin already hold the state lock; the recursive mutex
// allows it, and direct callers are covered as well.
int TBCSource::PinCount() {
  std::lock_guard lock(StateLock());
  return static_cast<int>(streams_.size());
}

// Returns a borrowed pointer, or null when the index is out of range; GetPin adds the reference
// for outside callers.
TBCBasePin* TBCSource::PinAt(int index) {
  std::lock_guard lock(StateLock());
  if (index < 0 || index >= static_cast<int>(streams_.size())) return nullptr;
  return streams_[index];
}

void TBCSource::AddPin(TBCSourceStream* pin) {
  std::lock_guard lock(StateLock());
  streams_.push_back(pin);
}

// Later pins move down by one index, so an index does not stay valid across a removal.
void TBCSource::RemovePin(TBCSourceStream* pin) {
  std::lock_guard lock(StateLock());
  std::erase(streams_, pin);
}

// ---------------------------------------------------------------------------------------
// Class factory and module entry points

namespace {
// A function-local static is built on first use, so factories that are static objects in different
// source files can list themselves in any order of initialization. It is complete before the first
// factory's constructor ends and is therefore destroyed after that factory, which keeps the erase
// in the destructors valid.
std::vector<TBCClassFactory*>& Factories() {
  static std::vector<TBCClassFactory*> list;
  return list;
}

// The 0x prefix lets ReadFilterRegistration parse the text with strtoul in base 0: 2097152 is
// written as 0x00200000 and read back as the same number.
std::string Hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}
}  // namespace

TBCClassFactory::TBCClassFactory(const std::string& name, REFCLSID clsid, TBCCreateInstance create,
                                 const TBCRegFilter* filter)
    : name_(name), clsid_(clsid), create_(create), filter_(filter) {
  Factories().push_back(this);
}

TBCClassFactory::~TBCClassFactory() {
  std::erase(Factories(), this);
}

HRESULT TBCClassFactory::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
    *out = static_cast<com::IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// A static object: a reference keeps the module loaded, nothing more.
ULONG TBCClassFactory::AddRef() {
  com::ModuleLock(true);
  return 2;
}
// Returns a constant above zero, since the object is static and no count decides its lifetime.
ULONG TBCClassFactory::Release() {
  com::ModuleLock(false);
  return 1;
}

HRESULT TBCClassFactory::CreateInstance(com::IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
  HRESULT hr = S_OK;
  com::IUnknown* object = create_(nullptr, &hr);
  if (object == nullptr) return FAILED(hr) ? hr : com::E_OUTOFMEMORY;
  // The new object starts at count 0. AddRef makes it 1, a successful QueryInterface makes it 2,
  // and the Release below leaves 1 for the caller. If creation or the query failed, the same
  // Release brings it to 0 and frees it.
  object->AddRef();
  if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
  object->Release();  // frees a failed object, or leaves the caller's reference
  return hr;
}

HRESULT TBCClassFactory::LockServer(bool lock) {
  com::ModuleLock(lock);
  return S_OK;
}

// The first factory listed with the class id wins. The reference it returns holds a module lock
// until the caller releases it.
HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (TBCClassFactory* f : Factories()) {
    if (f->Clsid() == clsid) return f->QueryInterface(iid, out);
  }
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ModuleCanUnloadNow() {
  return com::ModuleInUse() ? S_FALSE : S_OK;
}

// Handles the factories in list order and returns at the first failure; classes already written or
// removed stay that way. An empty module path matters only for registering, as unregistering needs
// just the class id.
HRESULT ModuleRegisterServer(bool doRegister, const void* addressInModule) {
  const std::string path = com::ModuleFileOf(addressInModule);
  if (doRegister && path.empty()) return E_FAIL;
  for (TBCClassFactory* f : Factories()) {
    HRESULT hr;
    if (!doRegister) {
      hr = com::UnregisterClass(f->Clsid());
      if (FAILED(hr)) return hr;
      continue;
    }
    com::RegistryValues v = {{com::kNameKey, f->Name()},
                             {com::kInprocServerKey, path},
                             {com::kThreadingModelKey, "Both"}};
    if (const TBCRegFilter* r = f->Filter()) {
      v.emplace_back("FilterCategory", com::GuidToString(r->category));
      v.emplace_back("Merit", Hex32(r->merit));
      // Counts are stored next to the numbered keys, so the reader knows how far to go: a first
      // pin with two types gives Pin0, Pin0.Types = 2, Pin0.Type0 and Pin0.Type1.
      v.emplace_back("Pins", std::to_string(r->pins.size()));
      for (std::size_t i = 0; i < r->pins.size(); ++i) {
        const auto& p = r->pins[i];
        const std::string k = "Pin" + std::to_string(i);
        v.emplace_back(k, p.name);
        v.emplace_back(k + ".Rendered", p.rendered ? "1" : "0");
        v.emplace_back(k + ".Output", p.output ? "1" : "0");
        v.emplace_back(k + ".Zero", p.zero ? "1" : "0");
        v.emplace_back(k + ".Many", p.many ? "1" : "0");
        v.emplace_back(k + ".ConnectsToFilter", com::GuidToString(p.connectsToFilter));
        v.emplace_back(k + ".ConnectsToPin", p.connectsToPin);
        v.emplace_back(k + ".Types", std::to_string(p.types.size()));
        for (std::size_t t = 0; t < p.types.size(); ++t) {
          v.emplace_back(
              k + ".Type" + std::to_string(t),
              com::GuidToString(p.types[t].major) + " " + com::GuidToString(p.types[t].minor));
        }
      }
    }
    hr = com::RegisterClassValues(f->Clsid(), v);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Builds the result in a local and moves it to *out only at the end, so a failed read leaves the
// caller's data alone. A class without a readable FilterCategory, such as one registered with no
// filter data, gives false.
bool ReadFilterRegistration(REFCLSID clsid, TBCRegFilter* out, std::string* name) {
  if (out == nullptr) return false;
  const auto e = com::FindClass(clsid);
  if (!e) return false;
  TBCRegFilter r;
  if (!com::GuidFromString(e->Value("FilterCategory"), &r.category)) return false;
  r.merit = static_cast<std::uint32_t>(std::strtoul(e->Value("Merit").c_str(), nullptr, 0));
  const int pins = std::atoi(e->Value("Pins").c_str());
  for (int i = 0; i < pins; ++i) {
    const std::string k = "Pin" + std::to_string(i);
    TBCRegFilterPin p;
    p.name = e->Value(k);
    p.rendered = e->Value(k + ".Rendered") == "1";
    p.output = e->Value(k + ".Output") == "1";
    p.zero = e->Value(k + ".Zero") == "1";
    p.many = e->Value(k + ".Many") == "1";
    com::GuidFromString(e->Value(k + ".ConnectsToFilter"), &p.connectsToFilter);
    p.connectsToPin = e->Value(k + ".ConnectsToPin");
    const int types = std::atoi(e->Value(k + ".Types").c_str());
    for (int t = 0; t < types; ++t) {
      const std::string text = e->Value(k + ".Type" + std::to_string(t));
      TBCRegPinType pt{};
      // Each type is two GUID texts of 38 characters, braces included, with one space between: 38
      // + 1 + 38 = 77. The major type starts at 0 and the minor at 39. One malformed entry rejects
      // the whole registration.
      if (text.size() != 77 || !com::GuidFromString(text.substr(0, 38), &pt.major) ||
          !com::GuidFromString(text.substr(39), &pt.minor)) {
        return false;
      }
      p.types.push_back(pt);
    }
    r.pins.push_back(std::move(p));
  }
  *out = std::move(r);
  if (name != nullptr) *name = e->Value(com::kNameKey);
  return true;
}

}  // namespace plat::dshow
