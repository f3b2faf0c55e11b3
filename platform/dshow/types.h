// Data types of the filter-graph layer: media types with their format blocks, the video
// format blocks in the platform's byte layout, allocator properties, states and the
// filter-graph HRESULTs with their platform values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace plat::dshow {

using com::GUID;
using com::HRESULT;

using REFERENCE_TIME = std::int64_t;  // units of 100 ns

inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = com::MakeHresult(0x80040200u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = com::MakeHresult(0x80040204u);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = com::MakeHresult(0x80040207u);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = com::MakeHresult(0x80040208u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = com::MakeHresult(0x80040209u);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = com::MakeHresult(0x8004020Au);
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = com::MakeHresult(0x8004020Du);
inline constexpr HRESULT VFW_E_BADALIGN = com::MakeHresult(0x8004020Eu);
inline constexpr HRESULT VFW_E_ALREADY_COMMITTED = com::MakeHresult(0x8004020Fu);
inline constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = com::MakeHresult(0x80040210u);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = com::MakeHresult(0x80040211u);
inline constexpr HRESULT VFW_E_SIZENOTSET = com::MakeHresult(0x80040212u);
inline constexpr HRESULT VFW_E_NOT_FOUND = com::MakeHresult(0x80040216u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = com::MakeHresult(0x80040217u);
inline constexpr HRESULT VFW_E_NOT_STOPPED = com::MakeHresult(0x80040224u);
inline constexpr HRESULT VFW_E_WRONG_STATE = com::MakeHresult(0x80040227u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = com::MakeHresult(0x8004022Au);
inline constexpr HRESULT VFW_E_DUPLICATE_NAME = com::MakeHresult(0x8004022Du);
inline constexpr HRESULT VFW_E_TIMEOUT = com::MakeHresult(0x8004022Eu);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = com::MakeHresult(0x80040249u);
inline constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = com::MakeHresult(0x80040251u);

inline constexpr GUID MEDIATYPE_Video = com::Guid("{73646976-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_NULL = com::GUID_NULL;
inline constexpr GUID MEDIASUBTYPE_H264 = com::Guid("{34363248-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_h264 = com::Guid("{34363268-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_AVC1 = com::Guid("{31435641-0000-0010-8000-00AA00389B71}");
inline constexpr GUID FORMAT_VideoInfo = com::Guid("{05589F80-C356-11CE-BF01-00AA0055595A}");
inline constexpr GUID FORMAT_VideoInfo2 = com::Guid("{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}");
inline constexpr GUID CLSID_LegacyAmFilterCategory =
    com::Guid("{083863F1-70DE-11D0-BD40-00A0C911CE86}");

inline constexpr std::uint32_t MERIT_PREFERRED = 0x800000;
inline constexpr std::uint32_t MERIT_NORMAL = 0x600000;
inline constexpr std::uint32_t MERIT_UNLIKELY = 0x400000;
inline constexpr std::uint32_t MERIT_DO_NOT_USE = 0x200000;

// A media type. The format block is allocated with the task allocator and belongs to the
// record; FreeMediaType releases it.
struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  bool bFixedSizeSamples;
  bool bTemporalCompression;
  std::uint32_t lSampleSize;
  GUID formattype;
  com::IUnknown* pUnk;
  std::uint32_t cbFormat;
  std::uint8_t* pbFormat;
};

// Releases the format block (and pUnk) and leaves an empty record.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// Deep copy; E_OUTOFMEMORY (and *dst left empty) when the format block cannot be allocated.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
// A type with a format block of `size` zero bytes (task allocator); nullptr when out of memory.
std::uint8_t* AllocFormatBlock(AM_MEDIA_TYPE& mt, std::uint32_t size);

#pragma pack(push, 1)
struct RECT {
  std::int32_t left, top, right, bottom;
};
static_assert(sizeof(RECT) == 16);

struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  std::uint32_t dwBitRate;
  std::uint32_t dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);

struct VIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  std::uint32_t dwBitRate;
  std::uint32_t dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  std::uint32_t dwInterlaceFlags;
  std::uint32_t dwCopyProtectFlags;
  std::uint32_t dwPictAspectRatioX;
  std::uint32_t dwPictAspectRatioY;
  std::uint32_t dwControlFlags;  // shares its place with dwReserved1
  std::uint32_t dwReserved2;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER2) == 112);
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);
#pragma pack(pop)

// Bytes of one picture of 'bitCount' bits per pixel, rows rounded up to 32 bits.
std::uint64_t DibImageSize(std::int32_t width, std::int32_t height, std::int32_t bitCount);

struct ALLOCATOR_PROPERTIES {
  std::int32_t cBuffers;
  std::int32_t cbBuffer;
  std::int32_t cbAlign;
  std::int32_t cbPrefix;
};

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Quality message (sent upstream by renderers; a source may refuse it).
struct Quality {
  int type;  // 0 famine, 1 flood
  long proportion;
  REFERENCE_TIME late;
  REFERENCE_TIME timeStamp;
};

inline constexpr std::uint32_t AM_GBF_NOWAIT = 4;  // GetBuffer: fail rather than wait

}  // namespace plat::dshow
