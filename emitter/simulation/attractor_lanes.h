// Internal to emitter/simulation. The attractors' summed force at eight positions at once: each
// lane does the double operations of Tev_AdvPE_Attractor::ForceAt and the float sum of the live
// update's attractor stage, in the same order, so that it gives their bits. Inlined into the block
// loops of both builds (emitter/block_variant.h).
#pragma once

#include <cfloat>
#include <limits>

#include "channels/attractor/attractor.h"
#include "emitter/simulation/block_curves.h"

namespace sim {

struct Vec8 {
  F8 x, y, z;
};

// Whether any lane has a bit set.
APE_BLOCK_STEP bool Any(Words m) {
  m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
  m |= __builtin_shufflevector(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
  m |= __builtin_shufflevector(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
  return m[0] != 0;
}
// Finite lanes: x - x is 0 exactly for them, NaN for infinities and NaN.
APE_BLOCK_STEP I8 Finite(F8 x) {
  return x - x == 0.0f;
}

struct Vec4 {
  D4 x, y, z;
};

APE_BLOCK_STEP D4 Falloff(const Tev_AdvPE_Attractor::Field& f, D4 r) {
  if (f.Linear) {
    const double radius = f.Radius;
    if (!(radius > 0.0)) return Doubles(0.0);
    const D4 v = 1.0 - r / radius;
    return 0.0 < v ? v : Doubles(0.0);
  }
  const double minimum = f.MinimumRadius;
  const D4 capped = minimum > 0.0 ? (r < minimum ? Doubles(minimum) : r) : r;
  return capped > 0.0 ? 1.0 / (capped * capped) : Doubles(0.0);
}

// Normalized: a usable length (finite, above 0) divides once, anything else gives zero.
APE_BLOCK_STEP Vec4 Direction(const Vec4& v) {
  const D4 length = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const L4 usable = (length > 0.0) & (length < std::numeric_limits<double>::infinity());
  const D4 inverse = 1.0 / length;
  const D4 zero = Doubles(0.0);
  return {usable ? v.x * inverse : zero, usable ? v.y * inverse : zero,
          usable ? v.z * inverse : zero};
}

// ToFiniteFloat after the rounding: a double beyond the float range rounds to FLT_MAX or to an
// infinity, which the clamp before the rounding would have made FLT_MAX; NaN gives 0.
APE_BLOCK_STEP F8 FiniteFloats(F8 f) {
  const F8 held = f < -FLT_MAX ? Floats(-FLT_MAX) : (FLT_MAX < f ? Floats(FLT_MAX) : f);
  return f == f ? held : Floats(0.0f);
}

APE_BLOCK_STEP Vec4 RadialForce(const Tev_AdvPE_Attractor::Field& f, const Vec4& offset, D4 r,
                                D4 falloff) {
  // The direction to the centre: -offset has the same length r, so it is divided by r itself.
  const L4 usable = (r > 0.0) & (r < std::numeric_limits<double>::infinity());
  const D4 inverse = 1.0 / r;
  const D4 radial = static_cast<double>(f.Strength) * falloff;
  // (-o / r) * radial as (o / r) * -radial (negations are exact), and the unusable direction's
  // +0 * radial as -0 * -radial.
  const D4 opposite = -radial;
  const D4 none = Doubles(-0.0);
  return {(usable ? offset.x * inverse : none) * opposite,
          (usable ? offset.y * inverse : none) * opposite,
          (usable ? offset.z * inverse : none) * opposite};
}

// Adds the swirl about the field's axis.
APE_BLOCK_STEP void AddSwirl(const Tev_AdvPE_Attractor::Field& f, const Vec4& offset, D4 falloff,
                             Vec4* force) {
  const double ax = f.Axis.x, ay = f.Axis.y, az = f.Axis.z;
  const Vec4 cross{ay * offset.z - az * offset.y, az * offset.x - ax * offset.z,
                   ax * offset.y - ay * offset.x};
  const D4 swirl = static_cast<double>(f.VortexStrength) * falloff;
  const Vec4 around = Direction(cross);
  force->x = force->x + around.x * swirl;
  force->y = force->y + around.y * swirl;
  force->z = force->z + around.z * swirl;
}

APE_BLOCK_STEP Vec4 FieldForce(const Tev_AdvPE_Attractor::Field& f, D4 px, D4 py, D4 pz) {
  const Vec4 offset{px - static_cast<double>(f.Centre.x), py - static_cast<double>(f.Centre.y),
                    pz - static_cast<double>(f.Centre.z)};
  const D4 r = Sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
  const D4 falloff = Falloff(f, r);
  Vec4 force = RadialForce(f, offset, r, falloff);
  // A zero swirl (the falloff is finite) adds a zero to each component, which changes at most a
  // zero's sign; the fields' sum starts at +0, where no zero's sign shows.
  if (f.VortexStrength != 0.0f) AddSwirl(f, offset, falloff, &force);
  return force;
}

// The sum of the fields' forces at p, as the attractor stage gathers it: fields are taken only at
// finite positions, and other lanes get no force. `bounded`: no field's force at a finite position
// can leave the float range (each is then as the clamp would leave it).
APE_BLOCK_STEP Vec8 AttractorForces(const Tev_AdvPE_Attractor::Field* fields, int count,
                                    const Vec8& p, bool bounded) {
  F8 fx = Floats(0.0f), fy = Floats(0.0f), fz = Floats(0.0f);
  if (count == 0) return {fx, fy, fz};
  const I8 finite = Finite(p.x) & Finite(p.y) & Finite(p.z);
  const bool allFinite = !Any(~__builtin_bit_cast(Words, finite));
  const D4 lx = LowHalf(p.x), ly = LowHalf(p.y), lz = LowHalf(p.z);
  const D4 hx = HighHalf(p.x), hy = HighHalf(p.y), hz = HighHalf(p.z);
  for (int a = 0; a < count; ++a) {
    const Tev_AdvPE_Attractor::Field& field = fields[a];
    const Vec4 low = FieldForce(field, lx, ly, lz);
    const Vec4 high = FieldForce(field, hx, hy, hz);
    const F8 zero = Floats(0.0f);
    F8 gx = Rounded(low.x, high.x), gy = Rounded(low.y, high.y), gz = Rounded(low.z, high.z);
    // Most forces are finite: one test spares them the clamp.
    if (!bounded &&
        Any(__builtin_bit_cast(Words, (gx - gx != 0.0f) | (gy - gy != 0.0f) | (gz - gz != 0.0f)))) {
      gx = FiniteFloats(gx);
      gy = FiniteFloats(gy);
      gz = FiniteFloats(gz);
    }
    fx = fx + (allFinite ? gx : (finite ? gx : zero));
    fy = fy + (allFinite ? gy : (finite ? gy : zero));
    fz = fz + (allFinite ? gz : (finite ? gz : zero));
  }
  return {fx, fy, fz};
}

}  // namespace sim
