// Building record bytes by hand in tests: a zeroed buffer and little-endian puts at offsets.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

// The size is fixed at construction: a write past the end throws std::out_of_range instead of
// growing the record. Setters return the object so that calls can be chained. Numbers are split by
// shifts, so the layout doesn't depend on the host: U32(0, 0x01020304) stores 04 03 02 01.
class Bytes {
 public:
  explicit Bytes(size_t size) : data_(size, '\0') {}
  Bytes& U8(size_t off, std::uint8_t v) {
    data_.at(off) = static_cast<char>(v);
    return *this;
  }
  Bytes& I32(size_t off, std::int32_t v) { return U32(off, static_cast<std::uint32_t>(v)); }
  Bytes& U32(size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.at(off + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& F64(size_t off, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) data_.at(off + i) = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return *this;
  }
  // Writes no final zero; the text is ended by the zeros already in the buffer, if any follow.
  Bytes& Text(size_t off, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) data_.at(off + i) = s[i];
    return *this;
  }
  Bytes& Fill(size_t off, size_t len, char c) {
    for (size_t i = 0; i < len; ++i) data_.at(off + i) = c;
    return *this;
  }
  const std::string& str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// Each byte goes through unsigned char first, otherwise 0xFF would be sign-extended and set all
// the higher bits.
inline std::int32_t GetI32(const std::string& b, size_t off) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(off + i))) << (8 * i);
  return static_cast<std::int32_t>(v);
}
inline std::uint8_t GetU8(const std::string& b, size_t off) {
  return static_cast<std::uint8_t>(b.at(off));
}
// Stops at the first zero byte. The offset is not checked here, so it must not exceed the size.
inline std::string GetText(const std::string& b, size_t off) {
  return std::string(b.c_str() + off);
}

}  // namespace testing_support
