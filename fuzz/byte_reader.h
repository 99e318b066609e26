// Reads a fuzzer's input as a stream of small decisions. Past the end every read answers zero, so
// any byte string is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3dx_math.h"

namespace apefuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }
  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint16_t Word();  // little-endian
  std::uint32_t Dword();
  bool Flag() { return (Byte() & 1) != 0; }
  // A number below `count` (0 for a count of 0).
  int Below(int count) { return count > 0 ? Byte() % count : 0; }
  // A count a host may ask for: -1 up to `maximum`.
  int Count(int maximum) { return Below(maximum + 2) - 1; }

  // A value a host might hand a link, by a selector byte: below 16 one of the troublesome ones
  // (0, -0, +-1, NaN, +-inf, +-1e30, the float range's ends, a denormal...), below 192 a signed
  // 16-bit count of hundredths that follows, else the four bytes of any float.
  float Value();
  D3DXVECTOR3 Vector();  // three Values: x, y, z
  D3DXMATRIX Matrix();   // the identity, a translation, a scale or any 16 Values
  // An index for the emitter's public queries, by a selector byte: a small one (the next byte),
  // -1, the ends of the int range, or any four bytes.
  std::int32_t Index();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace apefuzz
