// A minimal in-process server for the creation tests.
#include <new>

#include "platform/com/com.h"
#include "tests/platform/com/test_module_api.h"

using namespace plat::com;

namespace {

class Counter final : public ITestCounter, public RefCounted {
 public:
  Counter() { ModuleObjectCreated(); }
  ~Counter() override { ModuleObjectDestroyed(); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // Both ids yield the same ITestCounter pointer, so clients can compare IUnknown pointers for
    // identity.
    if (iid == IID_IUnknown || iid == IID_ITestCounter) {
      *out = static_cast<ITestCounter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  int Next() override { return ++n_; }

 private:
  int n_ = 0;
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object that no count ever frees. Each reference locks the module
  // instead, and the constants 2 and 1 only tell callers that the object still exists.
  ULONG AddRef() override {
    ModuleLock(true);
    return 2;
  }
  ULONG Release() override {
    ModuleLock(false);
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* c = new (std::nothrow) Counter;
    if (c == nullptr) return E_OUTOFMEMORY;
    // Holds the object during QueryInterface, which takes the caller's own reference on success.
    // The Release below drops only this temporary one, also when iid is refused.
    c->AddRef();
    const HRESULT hr = c->QueryInterface(iid, out);
    c->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    ModuleLock(lock);
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

// The out pointer is cleared before the class check, so an unknown class leaves null behind.
// Success goes through Factory::AddRef and therefore also locks the module.
EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

EXPORT HRESULT DllCanUnloadNow() {
  // S_FALSE is a success code too, so callers must compare with S_OK instead of using SUCCEEDED.
  return ModuleInUse() ? S_FALSE : S_OK;
}

EXPORT HRESULT DllRegisterServer() {
  return RegisterClassValues(
      CLSID_TestCounter,
      {{kNameKey, "Test counter"},
       {kInprocServerKey, ModuleFileOf(reinterpret_cast<const void*>(&DllRegisterServer))},
       {kThreadingModelKey, "Both"}});
}

EXPORT HRESULT DllUnregisterServer() {
  return UnregisterClass(CLSID_TestCounter);
}
