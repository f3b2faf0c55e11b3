// HRESULT values of the component layer, with the platform's numbers (callers compare against
// them and they cross module boundaries unchanged).
#pragma once

#include <cstdint>

namespace plat::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

// Takes the code unsigned because values such as 0x80004001 do not fit a signed 32-bit integer;
// the cast keeps the bits, which makes that one -2147467263.
inline constexpr HRESULT MakeHresult(std::uint32_t value) {
  return static_cast<HRESULT>(value);
}

inline constexpr HRESULT S_OK = 0;
// A success code other than S_OK: SUCCEEDED accepts it, so a caller that must tell the two apart
// compares with S_OK.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);

// The sign bit is the whole test: 0 and 1 pass, and a code from 0x80000000 up is negative and
// fails.
inline constexpr bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
  return hr < 0;
}

}  // namespace plat::com
