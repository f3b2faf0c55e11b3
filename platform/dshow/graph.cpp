/*
 * Keeps a list of filters, joins their pins and drives them together between stopped, paused and
 * running. CreateFilterGraph builds the object directly, while RegisterFilterGraphClass puts a
 * factory that ends in the same function behind the class identifier. State changes pass through
 * ChangeAll or StopAll, which take their order from DownstreamFirst, worked out afresh from the
 * live pin connections at each call. The interface methods that touch the member list or the state
 * take one recursive lock; the private helpers take none themselves.
 */
#include "platform/dshow/graph.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/instance.h"
#include "platform/dshow/video.h"

namespace plat::dshow {

using com::E_POINTER;
using com::FAILED;
using com::S_OK;
using com::SUCCEEDED;

namespace {

struct Member {
  IBaseFilter* filter;  // counted
  std::string name;
};

class FilterGraph final : public IGraphBuilder, public IMediaControl, public com::RefCounted {
 public:
  FilterGraph() { com::ModuleObjectCreated(); }
  ~FilterGraph() override {
    // Stops the whole graph while its pins are still connected, because the stop order is read
    // from those connections. RemoveFilter then takes members off the back until the list is
    // empty, which releases each counted reference.
    StopAll();
    while (!members_.empty()) RemoveFilter(members_.back().filter);
    com::ModuleObjectDestroyed();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == com::IID_IUnknown || iid == IID_IFilterGraph || iid == IID_IGraphBuilder) {
      *out = static_cast<IGraphBuilder*>(this);
    } else if (iid == IID_IMediaControl) {
      *out = static_cast<IMediaControl*>(this);
    } else if (iid == IID_IVideoWindow || iid == IID_IBasicVideo || iid == IID_IBasicVideo2) {
      // The graph's video window and picture are those of its renderer.
      *out = nullptr;
      std::lock_guard lock(mutex_);
      // The first member, in order of adding, that answers S_OK supplies the pointer. The
      // reference belongs to that filter, so this path returns before the graph's own AddRef
      // below.
      for (const auto& m : members_) {
        if (m.filter->QueryInterface(iid, out) == S_OK) return S_OK;
      }
      *out = nullptr;
      return com::E_NOINTERFACE;
    } else {
      *out = nullptr;
      return com::E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, const char* name) override {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (Find(filter) != members_.end()) return com::E_INVALIDARG;
    std::string n = name != nullptr ? name : "";
    if (n.empty()) {
      // Tries "Filter 1", "Filter 2" and so on until a name is free: with "Filter 1" taken, the
      // second pass settles on "Filter 2". The empty test only forces the first pass.
      for (int i = 1; n.empty() || ByName(n) != members_.end(); ++i) {
        n = "Filter " + std::to_string(i);
      }
    } else if (ByName(n) != members_.end()) {
      return VFW_E_DUPLICATE_NAME;
    }
    HRESULT hr = filter->JoinFilterGraph(this, n.c_str());
    if (FAILED(hr)) return hr;
    if (state_ != State_Stopped) {
      // A filter joins in the graph's state.
      hr = state_ == State_Running ? filter->Run(0) : filter->Pause();
      if (FAILED(hr)) {
        filter->JoinFilterGraph(nullptr, nullptr);
        return hr;
      }
    }
    // The graph takes its reference only once joining and any state change have succeeded, so the
    // failure returns above have nothing to release.
    filter->AddRef();
    members_.push_back({filter, n});
    return S_OK;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    auto it = Find(filter);
    if (it == members_.end()) return VFW_E_NOT_FOUND;
    // Stopping comes before the pin loop because a pin refuses Disconnect with VFW_E_NOT_STOPPED
    // while its filter runs.
    filter->Stop();
    for (int i = 0;; ++i) {
      IPin* pin = nullptr;
      // The end of the pins is reported by VFW_S_NO_MORE_ITEMS, which is a success code, so the
      // test must be against S_OK; SUCCEEDED would carry on with a null pin.
      if (filter->GetPin(i, &pin) != S_OK) break;
      IPin* peer = nullptr;
      if (pin->ConnectedTo(&peer) == S_OK) {
        peer->Disconnect();
        peer->Release();
      }
      pin->Disconnect();
      pin->Release();
    }
    filter->JoinFilterGraph(nullptr, nullptr);
    members_.erase(it);
    // This may be the last reference, so it goes after the final call on the filter and after the
    // list entry is gone.
    filter->Release();
    return S_OK;
  }

  HRESULT FindFilterByName(const char* name, IBaseFilter** filter) override {
    if (name == nullptr || filter == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *filter = nullptr;
    auto it = ByName(name);
    if (it == members_.end()) return VFW_E_NOT_FOUND;
    *filter = it->filter;
    (*filter)->AddRef();
    return S_OK;
  }

  HRESULT GetFilter(int index, IBaseFilter** filter) override {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *filter = nullptr;
    if (index < 0) return com::E_INVALIDARG;
    if (index >= static_cast<int>(members_.size())) return VFW_S_NO_MORE_ITEMS;
    *filter = members_[index].filter;
    (*filter)->AddRef();
    return S_OK;
  }

  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
    if (out == nullptr || in == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    // Connections are made only while the graph is stopped; paused counts as not stopped.
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    PIN_DIRECTION d;
    if (FAILED(out->QueryDirection(&d)) || d != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (FAILED(in->QueryDirection(&d)) || d != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    return out->Connect(in, mt);
  }

  HRESULT Disconnect(IPin* pin) override {
    if (pin == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    // Calls only the pin it is given. To break both ends of a connection the caller has to pass
    // the peer as well, as RemoveFilter does for itself.
    return pin->Disconnect();
  }

  // IGraphBuilder
  HRESULT Connect(IPin* out, IPin* in) override { return ConnectDirect(out, in, nullptr); }
  HRESULT Abort() override { return S_OK; }

  // IMediaControl
  HRESULT Run() override {
    std::lock_guard lock(mutex_);
    if (state_ == State_Running) return S_OK;
    // A stopped graph goes through paused first, so every filter has accepted Pause before any is
    // told to run. If pausing fails, ChangeAll has already stopped the graph again.
    if (state_ == State_Stopped) {
      const HRESULT hr = ChangeAll(State_Paused);
      if (FAILED(hr)) return hr;
    }
    return ChangeAll(State_Running);
  }
  HRESULT Pause() override {
    std::lock_guard lock(mutex_);
    return ChangeAll(State_Paused);
  }
  HRESULT Stop() override {
    std::lock_guard lock(mutex_);
    StopAll();
    return S_OK;
  }
  // Answers with the state the graph last recorded; the timeout is not used and no filter is
  // asked.
  HRESULT GetState(std::int32_t, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *state = state_;
    return S_OK;
  }

 private:
  std::vector<Member>::iterator Find(IBaseFilter* f) {
    return std::find_if(members_.begin(), members_.end(),
                        [&](const Member& m) { return m.filter == f; });
  }
  std::vector<Member>::iterator ByName(const std::string& n) {
    return std::find_if(members_.begin(), members_.end(),
                        [&](const Member& m) { return m.name == n; });
  }

  // Filters ordered from the end of the stream to its start: a filter comes after every
  // filter its output pins feed.
  std::vector<IBaseFilter*> DownstreamFirst() {
    std::vector<IBaseFilter*> order;
    std::vector<IBaseFilter*> visiting;
    // Depth-first walk that appends a filter after everything its output pins lead to. For source
    // to decoder to renderer, visiting the source recurses to the renderer and gives renderer,
    // decoder, source, whichever was added first.
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* f) {
      if (std::find(order.begin(), order.end(), f) != order.end()) return;
      // Entries are never taken out of this list, so a loop of connections ends here instead of
      // recursing forever.
      if (std::find(visiting.begin(), visiting.end(), f) != visiting.end()) return;
      visiting.push_back(f);
      for (int i = 0;; ++i) {
        IPin* pin = nullptr;
        if (f->GetPin(i, &pin) != S_OK) break;
        PIN_DIRECTION d;
        IPin* peer = nullptr;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == PINDIR_OUTPUT &&
            pin->ConnectedTo(&peer) == S_OK) {
          PIN_INFO info{};
          if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter != nullptr) {
            // A connected filter that was not added to this graph is left out, and the walk does
            // not continue through it. QueryPinInfo returned a counted pFilter, so it is released
            // either way.
            if (Find(info.pFilter) != members_.end()) visit(info.pFilter);
            info.pFilter->Release();
          }
          peer->Release();
        }
        pin->Release();
      }
      order.push_back(f);
    };
    for (const auto& m : members_) visit(m.filter);
    return order;
  }

  // Moves every member to paused or running; stopping goes through StopAll. The new state is
  // recorded only after all filters accept it. One failure stops all of them, including those
  // already moved, and the graph ends up stopped rather than in its earlier state.
  HRESULT ChangeAll(FILTER_STATE target) {
    const auto order = DownstreamFirst();
    for (IBaseFilter* f : order) {
      const HRESULT hr = target == State_Running ? f->Run(0) : f->Pause();
      if (FAILED(hr)) {
        StopAll();
        return hr;
      }
    }
    state_ = target;
    return S_OK;
  }

  void StopAll() {
    auto order = DownstreamFirst();
    std::reverse(order.begin(), order.end());
    for (IBaseFilter* f : order) f->Stop();
    state_ = State_Stopped;
  }

  // Recursive because filters are called with the lock held, and one that calls back into the
  // graph on the same thread would otherwise deadlock.
  std::recursive_mutex mutex_;
  std::vector<Member> members_;
  FILTER_STATE state_ = State_Stopped;
};

// Lives as a static object in RegisterFilterGraphClass, so its reference counts are fixed numbers
// and Release never deletes it.
class GraphFactory final : public com::IClassFactory {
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
    return CreateFilterGraph(iid, out);
  }
  HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace

HRESULT CreateFilterGraph(com::REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* g = new (std::nothrow) FilterGraph;
  if (g == nullptr) return com::E_OUTOFMEMORY;
  // This reference holds the graph during QueryInterface. After the Release below, only the one
  // handed out in *out remains.
  g->AddRef();
  const HRESULT hr = g->QueryInterface(iid, out);
  g->Release();
  return hr;
}

HRESULT RegisterFilterGraphClass() {
  static std::once_flag once;
  static HRESULT result = S_OK;
  // Registration runs once even with concurrent callers, and every later call returns the stored
  // result, a failure included.
  std::call_once(once, [] {
    static GraphFactory factory;
    std::uint32_t cookie = 0;
    result = com::CoRegisterClassObject(CLSID_FilterGraph, &factory, &cookie);
  });
  return result;
}

}  // namespace plat::dshow
