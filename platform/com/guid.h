// 16-byte class and interface identifiers in the platform's memory layout (Data1..Data3
// little-endian, Data4 as bytes) and their registry text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::com {

#pragma pack(push, 1)
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
#pragma pack(pop)
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text with or without braces; every hyphen in its place; hex digits of either case.
constexpr std::optional<GUID> Parse(std::string_view s) {
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return std::nullopt;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return std::nullopt;
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  std::uint8_t raw[16] = {};
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    raw[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++i;
  }
  GUID g{};
  g.Data1 = (std::uint32_t{raw[0]} << 24) | (std::uint32_t{raw[1]} << 16) |
            (std::uint32_t{raw[2]} << 8) | raw[3];
  g.Data2 = static_cast<std::uint16_t>((raw[4] << 8) | raw[5]);
  g.Data3 = static_cast<std::uint16_t>((raw[6] << 8) | raw[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = raw[8 + i];
  return g;
}
}  // namespace detail

// Compile-time identifier from its text; a malformed text does not compile.
consteval GUID Guid(std::string_view text) {
  auto g = detail::Parse(text);
  if (!g) throw "malformed GUID text";
  return *g;
}

// Run-time parse (CLSIDFromString-like): false, and *out unchanged, on a malformed text.
bool GuidFromString(std::string_view text, GUID* out);
// "{570757C1-D2D8-42D1-BA0C-24E1BED3F62F}": braces, upper-case hex digits.
std::string GuidToString(const GUID& g);

}  // namespace plat::com
