// printf-style formatting into std::string, and the bounded copies into fixed record fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::text {

// vsnprintf into a std::string of the needed length (no truncation of its own).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Copies at most maxChars characters of src (and never more than size - 1) into the fixed
// array dst of size bytes and terminates it with a zero byte; the bytes after the
// terminator are left as they are. This is the bounded copy ("%.20s") of the record writers.
void CopyField(char* dst, std::size_t size, std::string_view src, std::size_t maxChars);
template <std::size_t N>
void CopyField(char (&dst)[N], std::string_view src, std::size_t maxChars = N - 1) {
  CopyField(dst, N, src, maxChars);
}

// The text of a zero-terminated field of size bytes (stops at the first zero or at size).
std::string FieldText(const char* field, std::size_t size);
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// Characters <= blank removed at both ends (the platform's Trim).
std::string Trim(std::string_view text);

}  // namespace plat::text
