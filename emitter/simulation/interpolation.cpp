// InterpolateParticles: the drawn state a fraction t into the next logic step.
#include "emitter/advanced_particle_emitter.h"
#include "emitter/point_sprite_vertex.h"
#include "emitter/simulation/drawn_state.h"

void Tev_AdvancedParticleEmitter::InterpolateParticles(float t) {
  // The drawn state may move away from what the quads were built from.
  SettledQuads.Forget();
  const sim::DrawnRule rule = sim::DrawnRuleOf(*this);
  for (int i = 0; i < ParticleCount; ++i) sim::Interpolate(Particles[i], t, rule);
}

void Tev_AdvancedParticleEmitter::InterpolateParticlesAndPointSprites(float t) {
  SettledQuads.Forget();
  const sim::DrawnRule rule = sim::DrawnRuleOf(*this);
  // Never more slots than records: every slot is reached.
  const std::size_t slots = PointSpriteSlots();
  for (int i = 0; i < ParticleCount; ++i) {
    Particle& p = Particles[i];
    sim::Interpolate(p, t, rule);
    if (static_cast<std::size_t>(i) < slots) PointSpriteVertices[i] = PointSpriteOf(p);
  }
}
