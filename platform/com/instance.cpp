/*
 * Finds the class object for a class identifier and creates instances through it. A request looks
 * first among the class objects registered by this process, then in the class registry, whose
 * library path is loaded and asked through its exported entry point. One process-wide state,
 * guarded by one mutex, holds the class object table, the loaded library handles and the last load
 * error. Handles stay cached until CoFreeUnusedLibraries finds a library willing to go.
 */
#include "platform/com/instance.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/registry.h"

namespace plat::com {

namespace {

struct ClassObjectEntry {
  std::uint32_t cookie;
  CLSID clsid;
  IUnknown* object;
};

struct State {
  std::mutex mutex;
  std::vector<ClassObjectEntry> classObjects;
  std::uint32_t nextCookie = 1;
  std::map<std::string, void*> modules;  // path -> dlopen handle
  std::string lastError;
};

State& S() {
  static State s;
  return s;
}

void* LoadModule(const std::string& path) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (auto it = s.modules.find(path); it != s.modules.end()) return it->second;
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
  // keeps the modules' equally named entry points out of each other's symbol lookup.
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    // dlerror clears its text once read, so it is kept for LastModuleLoadError.
    const char* e = ::dlerror();
    s.lastError = e != nullptr ? e : "dlopen failed";
    return nullptr;
  }
  s.modules.emplace(path, h);
  return h;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    for (const auto& e : s.classObjects) {
      if (e.clsid == clsid) return e.object->QueryInterface(iid, out);
    }
  }
  // The context only limits the library route; a class object found in the table above is served
  // whatever the context.
  if ((context & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;
  const auto entry = FindClass(clsid);
  if (!entry) return REGDB_E_CLASSNOTREG;
  const std::string path = entry->Value(kInprocServerKey);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  void* h = LoadModule(path);
  if (h == nullptr) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(h, kDllGetClassObject));
  if (fn == nullptr) return CO_E_ERRORINDLL;
  return fn(clsid, iid, out);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid,
                         void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr =
      CoGetClassObject(clsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, iid, out);
  // The factory was needed for this one call, so its reference goes whether or not the creation
  // succeeded.
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, std::uint32_t* cookie) {
  if (classObject == nullptr || cookie == nullptr) return E_POINTER;
  State& s = S();
  std::lock_guard lock(s.mutex);
  classObject->AddRef();
  *cookie = s.nextCookie++;
  s.classObjects.push_back({*cookie, clsid, classObject});
  return S_OK;
}

HRESULT CoRevokeClassObject(std::uint32_t cookie) {
  IUnknown* object = nullptr;
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    for (auto it = s.classObjects.begin(); it != s.classObjects.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        s.classObjects.erase(it);
        break;
      }
    }
  }
  // No entry has this cookie: it was never handed out or is already revoked.
  if (object == nullptr) return E_INVALIDARG;
  object->Release();  // outside the table's lock: the object may run arbitrary code
  return S_OK;
}

void CoFreeUnusedLibraries() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (auto it = s.modules.begin(); it != s.modules.end();) {
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(it->second, kDllCanUnloadNow));
    // A library without the entry point, or answering anything but S_OK, stays loaded.
    if (fn != nullptr && fn() == S_OK) {
      ::dlclose(it->second);
      it = s.modules.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT RegisterServerModule(const std::string& path, bool unregister) {
  void* h = LoadModule(path);
  if (h == nullptr) return CO_E_DLLNOTFOUND;
  // Both entry points have the same signature, so one function type serves either name.
  auto fn = reinterpret_cast<DllRegisterServerFn>(
      ::dlsym(h, unregister ? kDllUnregisterServer : kDllRegisterServer));
  if (fn == nullptr) return CO_E_ERRORINDLL;
  return fn();
}

std::string LastModuleLoadError() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.lastError;
}

}  // namespace plat::com
