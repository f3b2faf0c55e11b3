// Fields of a recorder request: "KEYWORD;a;b;" read one ";"-ended field at a time.
#pragma once

#include <string>

namespace peers {

// The n-th ";"-ended field (0 = the keyword; "MAGNETO;X" counts as two); empty past the end.
inline std::string RequestField(const std::string& r, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = r.find(';', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = r.find(';', start);
  return r.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace peers
