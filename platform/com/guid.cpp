/*
 * Converts 16-byte identifiers between text and binary at run time, leaving the checking of the
 * text to the parser that the compile-time form also uses.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace plat::com {

bool GuidFromString(std::string_view text, GUID* out) {
  if (out == nullptr) return false;
  auto g = detail::Parse(text);
  if (!g) return false;
  *out = *g;
  return true;
}

std::string GuidToString(const GUID& g) {
  // 38 characters and the terminator fit.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

}  // namespace plat::com
