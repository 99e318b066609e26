// A record's drawn state a fraction t into the next logic step: its render
// position, facing point and (with spin) render angle. The interpolation and the quad path's
// fused frame pass both run it. A field is stored only when its bits change, so that the records
// nothing moves (the free ones of a large pool, mostly) are only read.
#pragma once

#include <cstring>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/particle.h"
#include "emitter/simulation/drawn_rule.h"
#include "emitter/simulation/facing.h"

namespace sim {

inline DrawnRule DrawnRuleOf(const Tev_AdvancedParticleEmitter& e) {
  return {e.AlignToNormals, e.LookAtLocal, e.SpinEnabled, e.LookAt};
}

template <typename T>
[[gnu::always_inline]] inline void StoreIfChanged(T& to, const T& value) {
  if (std::memcmp(&to, &value, sizeof(T)) != 0) to = value;
}

// The stored spin per step, not scaled by the time scale (the logic step scales it).
[[gnu::always_inline]] inline void Interpolate(Particle& p, float t, const DrawnRule& rule) {
  const D3DXVECTOR3 drawn = p.Position + p.Velocity * t;
  StoreIfChanged(p.RenderPosition, drawn);
  if (!p.Attached) {
    D3DXVECTOR3 facing = rule.LookAt;
    if (rule.AlignToNormals && p.Sliding)
      facing = drawn + p.SurfaceNormal;
    else if (rule.LookAtLocal)
      facing = p.Position + rule.LookAt;
    StoreIfChanged(p.LookAtPoint, facing);
  }
  if (rule.Spin) StoreIfChanged(p.RenderSpinAngle, p.SpinAngle + t * p.SpinSpeed);
}

}  // namespace sim
