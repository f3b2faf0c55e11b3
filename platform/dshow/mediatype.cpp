/*
 * Manages the memory behind media type records and computes picture sizes in bytes. Format blocks
 * come from the task allocator and have one owning record each, so copying duplicates the block
 * and freeing empties the record. PlanarImageSize builds on ChromaSize, which answers 0 for
 * subtypes it does not know.
 */
#include <cstring>

#include "platform/com/taskmem.h"
#include "platform/dshow/types.h"
#include "platform/dshow/video.h"

namespace plat::dshow {

void FreeMediaType(AM_MEDIA_TYPE& mt) {
  if (mt.pbFormat != nullptr) com::CoTaskMemFree(mt.pbFormat);
  if (mt.pUnk != nullptr) mt.pUnk->Release();
  mt = AM_MEDIA_TYPE{};
}

// Whatever *dst held is overwritten without being released, so pass an empty or already freed
// record. A source with a size but no block, or the reverse, yields a copy with neither.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
  if (dst == nullptr || src == nullptr) return com::E_POINTER;
  AM_MEDIA_TYPE copy = *src;
  copy.pbFormat = nullptr;
  copy.cbFormat = 0;
  if (src->cbFormat != 0 && src->pbFormat != nullptr) {
    copy.pbFormat = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(src->cbFormat));
    if (copy.pbFormat == nullptr) {
      *dst = AM_MEDIA_TYPE{};
      return com::E_OUTOFMEMORY;
    }
    std::memcpy(copy.pbFormat, src->pbFormat, src->cbFormat);
    copy.cbFormat = src->cbFormat;
  }
  // Counted only after the allocation has succeeded, so the out-of-memory return leaves no extra
  // reference.
  if (copy.pUnk != nullptr) copy.pUnk->AddRef();
  *dst = copy;
  return com::S_OK;
}

std::uint8_t* AllocFormatBlock(AM_MEDIA_TYPE& mt, std::uint32_t size) {
  auto* p = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(size));
  if (p == nullptr) return nullptr;
  std::memset(p, 0, size);
  // The old block is freed only once the new one exists; on failure mt is unchanged.
  if (mt.pbFormat != nullptr) com::CoTaskMemFree(mt.pbFormat);
  mt.pbFormat = p;
  mt.cbFormat = size;
  return p;
}

std::uint64_t DibImageSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  const std::int64_t w = width < 0 ? -std::int64_t{width} : width;
  const std::int64_t h = height < 0 ? -std::int64_t{height} : height;
  // Five pixels at 24 bits are 120 bits, rounded up to 128, so 16 bytes a row; a height of -2
  // counts as 2 rows and gives 32.
  const std::int64_t stride = ((w * bitCount + 31) & ~std::int64_t{31}) / 8;
  return static_cast<std::uint64_t>(stride * h);
}

void ChromaSize(const GUID& subtype, std::int32_t width, std::int32_t height, std::int32_t* cw,
                std::int32_t* ch) {
  std::int32_t w = 0, h = 0;
  if (width > 0 && height > 0) {
    if (subtype == MEDIASUBTYPE_I420) {
      // Halves round up so that an odd last column or row keeps its chroma: 5x3 gives 3x2 here.
      w = (width + 1) / 2;
      h = (height + 1) / 2;
    } else if (subtype == MEDIASUBTYPE_I422) {
      w = (width + 1) / 2;
      h = height;
    } else if (subtype == MEDIASUBTYPE_I444) {
      w = width;
      h = height;
    }
  }
  if (cw != nullptr) *cw = w;
  if (ch != nullptr) *ch = h;
}

std::uint64_t PlanarImageSize(const GUID& subtype, std::int32_t width, std::int32_t height) {
  std::int32_t cw = 0, ch = 0;
  ChromaSize(subtype, width, height, &cw, &ch);
  if (cw == 0) return 0;
  // One full-size plane plus two chroma planes: 5x3 in I420 is 15 + 2 * 6 = 27 bytes.
  return static_cast<std::uint64_t>(width) * height + 2 * static_cast<std::uint64_t>(cw) * ch;
}

}  // namespace plat::dshow
