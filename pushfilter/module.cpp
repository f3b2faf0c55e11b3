// Entry points of the filter module: its one class factory, created when the module loads,
// and the registration of the filter (class, friendly name, category, merit, pin template).
#include "platform/dshow/baseclasses.h"
#include "pushfilter/push_source.h"

using namespace plat::com;
using namespace plat::dshow;

namespace {

const TBCRegFilter kPushFilterTemplate = {
    CLSID_LegacyAmFilterCategory,
    MERIT_DO_NOT_USE,  // never picked by intelligent connect
    {{"Output", false, true, false, false, GUID_NULL, "", {{MEDIATYPE_Video, MEDIASUBTYPE_NULL}}}},
};

TBCClassFactory g_factory(kPush264FriendlyName, CLSID_Push264,
                          &TBCPushSourceDesktop::CreateInstance, &kPushFilterTemplate);

}  // namespace

#define KP_EXPORT extern "C" __attribute__((visibility("default")))

KP_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return ModuleGetClassObject(clsid, iid, out);
}

KP_EXPORT HRESULT DllCanUnloadNow() {
  return ModuleCanUnloadNow();
}

KP_EXPORT HRESULT DllRegisterServer() {
  return ModuleRegisterServer(true, reinterpret_cast<const void*>(&DllRegisterServer));
}

KP_EXPORT HRESULT DllUnregisterServer() {
  return ModuleRegisterServer(false, reinterpret_cast<const void*>(&DllRegisterServer));
}
