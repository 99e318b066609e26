// Internal to emitter/simulation. The live update's motion stages for eight records at once, shared
// by the block step and the sliding records' lanes: each lane does the per-record update's float
// operations in the same order (motion.cpp, collision.cpp). Inlined into the block loops of both
// builds (emitter/block_variant.h).
#pragma once

#include "emitter/simulation/attractor_lanes.h"
#include "emitter/simulation/step_blocks.h"

namespace sim {

// The velocity after this update's forces (the smoke force is zero: only the smoke stage gathers
// one) and the speed limit.
APE_BLOCK_STEP Vec8 Integrated(const BlockStep& step, const Vec8& velocity,
                               const Vec8& attraction) {
  const float s = step.Scale;
  Vec8 v{velocity.x + ((step.GlobalForce.x + 0.0f) + attraction.x) * s * s,
         velocity.y + ((step.GlobalForce.y + 0.0f) + attraction.y) * s * s,
         velocity.z + ((step.GlobalForce.z + 0.0f) + attraction.z) * s * s};
  if (step.SpeedLimit) {
    const float limit = step.MaximumSpeed * s;
    const F8 length = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const I8 over = limit < length;
    const I8 none = length == 0.0f;
    const F8 zero = Floats(0.0f);
    v.x = over ? (none ? zero : v.x / length) * limit : v.x;
    v.y = over ? (none ? zero : v.y / length) * limit : v.y;
    v.z = over ? (none ? zero : v.z / length) * limit : v.z;
  }
  return v;
}

// The collision stage's probe: sim::Unit(v) * (sim::Length(v) + height), along this update's
// motion stretched by the sliding height.
APE_BLOCK_STEP Vec8 ProbeRay(const BlockStep& step, const Vec8& v) {
  const F8 length = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const I8 none = length == 0.0f;
  const F8 zero = Floats(0.0f);
  const F8 reach = length + step.SlidingHeight;
  return {(none ? zero : v.x / length) * reach, (none ? zero : v.y / length) * reach,
          (none ? zero : v.z / length) * reach};
}

// The spin stage's angle: turned by the spin speed, reset (not wrapped) beyond +-360.
APE_BLOCK_STEP F8 Spun(F8 angle, F8 speed, float scale) {
  const F8 turned = angle + speed * scale;
  return ((turned > 360.0f) | (turned < -360.0f)) ? Floats(0.0f) : turned;
}

}  // namespace sim
