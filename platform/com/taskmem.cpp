/*
 * Wraps the C heap with a countdown of forced failures, and counts the module's live objects and
 * locks in atomics that threads share.
 */
#include "platform/com/taskmem.h"

#include <atomic>
#include <cstdlib>

#include "platform/com/unknown.h"

namespace plat::com {

namespace {
std::atomic<int> g_failures{0};
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
}  // namespace

void* CoTaskMemAlloc(std::size_t size) {
  int n = g_failures.load();
  while (n > 0) {
    // A failed exchange reloads n, so concurrent callers use up exactly the set number of
    // failures.
    if (g_failures.compare_exchange_weak(n, n - 1)) return nullptr;
  }
  // malloc(0) may return null, which would read as a failure.
  return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* p) {
  std::free(p);
}

void SetTaskMemFailures(int count) {
  g_failures = count < 0 ? 0 : count;
}

void ModuleObjectCreated() {
  ++g_objects;
}
void ModuleObjectDestroyed() {
  --g_objects;
}
void ModuleLock(bool lock) {
  if (lock) {
    ++g_locks;
  } else {
    --g_locks;
  }
}
bool ModuleInUse() {
  return g_objects > 0 || g_locks > 0;
}

}  // namespace plat::com
