/*
 * Turns a Transform into one matrix: a scale, a rotation built from the degrees in the transform's
 * rotation order, and a translation, multiplied in that order for row vectors. Degrees are
 * converted to radians before each call to the D3DX rotation functions.
 */
#include "scene/transform.h"

#include <numbers>

namespace apescene {
namespace {

float Radians(float degrees) {
  return degrees * std::numbers::pi_v<float> / 180.0f;
}

}  // namespace

D3DXMATRIX ComposeTransform(const Transform& transform) {
  D3DXMATRIX scale, rotation, translation;
  D3DXMatrixScaling(&scale, transform.Scale.x, transform.Scale.y, transform.Scale.z);
  const D3DXVECTOR3& r = transform.RotationDegrees;
  if (transform.Order == Transform::RotationOrder::YawPitchRoll) {
    // The three components are passed as yaw, pitch and roll, in that order.
    D3DXMatrixRotationYawPitchRoll(&rotation, Radians(r.x), Radians(r.y), Radians(r.z));
  } else {
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, Radians(r.x));
    D3DXMatrixRotationY(&ry, Radians(r.y));
    D3DXMatrixRotationZ(&rz, Radians(r.z));
    // With row vectors the leftmost factor acts first, so the point turns about x, then y, then z.
    rotation = rx * ry * rz;
  }
  D3DXMatrixTranslation(&translation, transform.Translation.x, transform.Translation.y,
                        transform.Translation.z);
  return scale * rotation * translation;
}

}  // namespace apescene
