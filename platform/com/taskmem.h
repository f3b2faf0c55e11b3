// The task allocator: memory that one module allocates and another frees (format blocks of
// media types). It is the C heap, so every module's copy agrees with every other.
#pragma once

#include <cstddef>

namespace plat::com {

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* p);

// Test hook of this module's copy: the next `count` allocations fail (0 turns it off).
void SetTaskMemFailures(int count);

}  // namespace plat::com
