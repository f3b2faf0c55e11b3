// Creation of objects by class identifier. A class is served either by a class object this
// process registered itself (CoRegisterClassObject) or by the shared library the class
// registry names: the library is loaded once with dlopen and asked for its class object
// through its DllGetClassObject entry point.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace plat::com {

inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr std::uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr std::uint32_t CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

// The entry points an in-process server module exports (extern "C", by these names).
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
inline constexpr const char* kDllGetClassObject = "DllGetClassObject";
inline constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";
inline constexpr const char* kDllRegisterServer = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServer = "DllUnregisterServer";

// REGDB_E_CLASSNOTREG: neither registered here nor in the registry (or no in-process context
// asked); CO_E_DLLNOTFOUND: the library does not load; CO_E_ERRORINDLL: it lacks the entry
// point; otherwise the module's own result.
HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, REFIID iid, void** out);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid,
                         void** out);

// Class objects served from this process (the graph manager and other built-in classes).
// The table holds a reference until revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, std::uint32_t* cookie);
HRESULT CoRevokeClassObject(std::uint32_t cookie);

// Unloads the loaded libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// Loads a library file and runs its DllRegisterServer (or DllUnregisterServer), as an
// installer does. CO_E_DLLNOTFOUND / CO_E_ERRORINDLL as above.
HRESULT RegisterServerModule(const std::string& path, bool unregister = false);

// dlerror() text of the last library that failed to load (diagnostics).
std::string LastModuleLoadError();

}  // namespace plat::com
