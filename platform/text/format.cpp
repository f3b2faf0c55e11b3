/*
 * Builds strings of any length from printf formats, moves text in and out of fixed-size char
 * fields, and strips blanks, with lengths settled before bytes are copied.
 */
#include "platform/text/format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace plat::text {

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  // This pass only measures. It uses up args, so the writing pass needs its own copy; a negative
  // result (a format error) gives an empty string.
  const int needed = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (needed > 0) {
    out.resize(static_cast<size_t>(needed));
    // The buffer of a std::string has room for the terminator after size().
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}

void CopyField(char* dst, std::size_t size, std::string_view src, std::size_t maxChars) {
  if (dst == nullptr || size == 0) return;
  // Like "%.Ns": the copy also ends at a zero byte of the source.
  const size_t zero = src.find('\0');
  size_t n = zero == std::string_view::npos ? src.size() : zero;
  // One byte stays for the terminator: size 8, maxChars 20 and a 12-character source give n = 7.
  n = std::min({n, maxChars, size - 1});
  if (n > 0) std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

std::string FieldText(const char* field, std::size_t size) {
  if (field == nullptr) return {};
  const void* zero = std::memchr(field, '\0', size);
  const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size;
  return std::string(field, n);
}

std::string Trim(std::string_view text) {
  // Compared unsigned: as a negative char, 0xE9 would count as blank.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace plat::text
