/*
 * Turns fuzzer input bytes into typed values, each method reading through Byte() and shaping what
 * it gets, so the same input always yields the same value sequence. Multi-byte integers are
 * little-endian, built up from Word and Byte. A leading selector byte steers floats and indices
 * toward edge values such as NaN, infinities and the int32 limits. Reads are sequenced through
 * named locals, so the bytes are consumed in a fixed order.
 */
#include "fuzz/byte_reader.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace apefuzz {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
// Value's selectors below std::size(kSpecialValues) pick one of these.
constexpr float kSpecialValues[] = {0.0f,   -0.0f, 1.0f,    -1.0f,   kNaN,  kInf,
                                    -kInf,  1e30f, -1e30f,  kMax,    -kMax, kDenormal,
                                    1e-30f, 0.5f,  1000.0f, -1000.0f};
constexpr std::uint8_t kValueBits = 192;  // this selector and above: a float's four bytes
// Index's selectors 1 to 3.
constexpr std::int32_t kSpecialIndices[] = {-1, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()};

}  // namespace

std::uint16_t ByteReader::Word() {
  const std::uint16_t low = Byte();
  // The low byte is read into a local first, so bytes 0x34 then 0x12 give 0x1234.
  return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::uint32_t ByteReader::Dword() {
  const std::uint32_t low = Word();
  return low | (static_cast<std::uint32_t>(Word()) << 16);
}

float ByteReader::Value() {
  const std::uint8_t selector = Byte();
  if (selector < std::size(kSpecialValues)) return kSpecialValues[selector];
  // Selectors 16 to 191 read a signed word scaled by 1/100, so 0xFFFF gives -0.01 and 0x7FFF gives
  // 327.67; from 192 up, four raw bytes become the float's bits.
  if (selector < kValueBits) return static_cast<std::int16_t>(Word()) / 100.0f;
  const std::uint32_t bits = Dword();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

D3DXVECTOR3 ByteReader::Vector() {
  // x and y go into locals because the order in which function arguments are evaluated is
  // unspecified; this keeps the reads in x, y, z order.
  const float x = Value();
  const float y = Value();
  return D3DXVECTOR3(x, y, Value());
}

D3DXMATRIX ByteReader::Matrix() {
  D3DXMATRIX matrix;
  D3DXMatrixIdentity(&matrix);
  // Kind 3 fills all sixteen elements row by row, 1 reads a translation and 2 a scale; any other
  // kind leaves the identity.
  const int kind = Below(4);
  if (kind == 3) {
    for (auto& row : matrix.m)
      for (float& element : row) element = Value();
  } else if (kind != 0) {
    const D3DXVECTOR3 v = Vector();
    if (kind == 1) D3DXMatrixTranslation(&matrix, v.x, v.y, v.z);
    if (kind == 2) D3DXMatrixScaling(&matrix, v.x, v.y, v.z);
  }
  return matrix;
}

std::int32_t ByteReader::Index() {
  // 256 is not a multiple of 5, so residue 0, a one-byte index from 0 to 255, comes from 52 byte
  // values and each other residue from 51.
  const int selector = Byte() % 5;
  if (selector == 0) return Byte();
  if (selector < 4) return kSpecialIndices[selector - 1];
  return static_cast<std::int32_t>(Dword());
}

}  // namespace apefuzz
