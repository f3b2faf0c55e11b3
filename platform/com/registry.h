// The class registry: one text file listing, per class identifier, the shared library that
// serves it and the values its register entry point wrote. Modules write it from their
// DllRegisterServer/DllUnregisterServer; creation by class identifier reads it.
//
// File layout (LF line ends), one section per class:
//   [{570757C1-D2D8-42D1-BA0C-24E1BED3F62F}]
//   Name=PushH264 QSB
//   InprocServer32=/opt/kp9/libPushH264_QSB.so
//   ThreadingModel=Both
// Updates take an advisory lock on "<file>.lock" and replace the file in one rename.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace plat::com {

// Environment variable naming the registry file. Unset: $XDG_CONFIG_HOME/kp9/com-classes.ini,
// else $HOME/.config/kp9/com-classes.ini.
inline constexpr const char* kClassRegistryEnv = "KP9_COM_REGISTRY";
inline constexpr const char* kNameKey = "Name";
inline constexpr const char* kInprocServerKey = "InprocServer32";
inline constexpr const char* kThreadingModelKey = "ThreadingModel";

using RegistryValues = std::vector<std::pair<std::string, std::string>>;

struct ClassEntry {
  CLSID clsid{};
  RegistryValues values;  // in the order written
  // Empty when the key is absent.
  std::string Value(const std::string& key) const;
};

std::string ClassRegistryPath();

// Replaces the whole entry of the class. SELFREG_E_CLASS when the file cannot be written.
HRESULT RegisterClassValues(REFCLSID clsid, const RegistryValues& values);
// S_OK when removed, S_FALSE when it was not registered, SELFREG_E_CLASS on a write failure.
HRESULT UnregisterClass(REFCLSID clsid);
std::optional<ClassEntry> FindClass(REFCLSID clsid);
std::vector<ClassEntry> RegisteredClasses();

// Absolute path of the shared library (or executable) holding the given code address; empty
// when unknown. A module's register entry point names itself with it.
std::string ModuleFileOf(const void* address);

}  // namespace plat::com
