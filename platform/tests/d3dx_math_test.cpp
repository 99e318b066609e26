#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "platform/d3dx_math.h"

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// Vectors and matrices element by element, within 1e-5.
template <typename Floats>
void ExpectNear(const Floats& actual, const Floats& expected) {
  float a[sizeof(Floats) / sizeof(float)], e[sizeof a / sizeof(float)];
  std::memcpy(a, &actual, sizeof a);
  std::memcpy(e, &expected, sizeof e);
  for (std::size_t i = 0; i < std::size(a); ++i) EXPECT_NEAR(a[i], e[i], 1e-5f) << "element " << i;
}
D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  return *D3DXVec3TransformCoord(&out, &v, &m);
}

// Normalizing keeps the zero vector; transforms apply the fourth row, and only Coord divides by w.
TEST(D3DXVector, OperationsFollowTheirDefinitions) {
  D3DXVECTOR3 v(3, 0, -4);
  EXPECT_EQ(*D3DXVec3Normalize(&v, &v), D3DXVECTOR3(0.6f, 0.0f, -0.8f));
  const D3DXVECTOR3 zero(0, 0, 0), a(1, 2, 3), b(4, 5, 6), c(2, 3, 6);
  EXPECT_EQ(*D3DXVec3Normalize(&v, &zero), zero);
  EXPECT_EQ(*D3DXVec3Cross(&v, &a, &b), D3DXVECTOR3(-3, 6, -3));
  EXPECT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
  EXPECT_EQ(D3DXVec3Length(&c), 7.0f);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 10, 20, 30);
  m._44 = 2.0f;
  D3DXVECTOR4 out;
  ExpectNear(*D3DXVec3Transform(&out, &a, &m), D3DXVECTOR4(11, 22, 33, 2));
  ExpectNear(TransformCoord(a, m), D3DXVECTOR3(5.5f, 11, 16.5f));
}

// Quarter turns in D3DX's left-handed sense, and the product applying its left matrix first.
TEST(D3DXMatrix, RotationsTurnAxisToAxisAndYawPitchRollIsRollThenPitchThenYaw) {
  D3DXMATRIX x, y, z, ypr;
  ExpectNear(TransformCoord({0, 1, 0}, *D3DXMatrixRotationX(&x, kHalfPi)), {0, 0, 1});
  ExpectNear(TransformCoord({0, 0, 1}, *D3DXMatrixRotationY(&y, kHalfPi)), {1, 0, 0});
  ExpectNear(TransformCoord({1, 0, 0}, *D3DXMatrixRotationZ(&z, kHalfPi)), {0, 1, 0});
  ExpectNear(TransformCoord({1, 0, 0}, z * x), {0, 0, 1});
  D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, -0.7f, 1.1f);
  ExpectNear(ypr, *D3DXMatrixRotationZ(&z, 1.1f) * *D3DXMatrixRotationX(&x, -0.7f) *
                      *D3DXMatrixRotationY(&y, 0.3f));
}

}  // namespace
