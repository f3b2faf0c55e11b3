// kp9_regsvr [-u] MODULE...: the installation step of component modules. Loads each module
// and runs its register entry point (its unregister entry point with -u), which records its
// classes in the class registry (KP9_COM_REGISTRY, else the user's configuration folder).
// Exit status 0 when every module answered S_OK, 1 otherwise (each failure is reported).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/instance.h"
#include "platform/com/registry.h"

int main(int argc, char** argv) {
  bool unregister = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
    unregister = true;
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: kp9_regsvr [-u] MODULE...\n");
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    const plat::com::HRESULT hr = plat::com::RegisterServerModule(argv[i], unregister);
    if (hr != plat::com::S_OK) {
      std::fprintf(stderr, "kp9_regsvr: %s: 0x%08X %s\n", argv[i], static_cast<unsigned>(hr),
                   hr == plat::com::CO_E_DLLNOTFOUND ? plat::com::LastModuleLoadError().c_str()
                                                     : "");
      status = 1;
    }
  }
  if (status == 0) {
    std::printf("%s %d module(s) in %s\n", unregister ? "unregistered" : "registered",
                argc - first, plat::com::ClassRegistryPath().c_str());
  }
  return status;
}
