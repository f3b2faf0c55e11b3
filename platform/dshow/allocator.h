// Memory allocator: a fixed set of buffers (the filters here ask for one) and one sample per
// buffer. Each buffer is exactly cbPrefix + cbBuffer bytes on the heap, so a write past a
// sample's end is caught by the sanitizers.
#pragma once

#include "platform/dshow/interfaces.h"

namespace plat::dshow {

struct AllocatorLimits {
  std::int32_t maxBuffers = 0;     // 0: as many as asked
  std::int32_t maxBufferSize = 0;  // 0: as large as asked (a smaller grant is reported in actual)
};

// New allocator with one reference in *out.
HRESULT CreateMemAllocator(IMemAllocator** out, const AllocatorLimits& limits = {});

}  // namespace plat::dshow
