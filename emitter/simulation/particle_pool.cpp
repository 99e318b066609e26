// The particle pool and its four public queries.
#include "emitter/simulation/particle_pool.h"

#include <exception>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_reading.h"
#include "emitter/simulation/vector_math.h"

namespace sim {

// Truncates toward zero, then clamps the result. For example, 2.7 gives {2, false}, 0.4 truncates
// to 0 and gives {1, false}, and anything above kMaximumParticleCount gives
// {kMaximumParticleCount, true}.
PoolRequest PoolSizeFor(float particleCountValue) {
  const std::int32_t asked = TruncateToInt(particleCountValue);
  if (asked > Tev_AdvancedParticleEmitter::kMaximumParticleCount)
    return {Tev_AdvancedParticleEmitter::kMaximumParticleCount, true};
  return {asked < 1 ? 1 : asked, false};
}

// A count of zero or less leaves the pool empty and still answers true. Only an exception from
// assign answers false.
bool BuildPool(std::vector<Particle>& pool, std::int32_t count) noexcept {
  // Give the old records' memory back first, so that a smaller pool never keeps a larger one's.
  std::vector<Particle>().swap(pool);
  if (count <= 0) return true;
  try {
    pool.assign(static_cast<std::size_t>(count), Particle{});
    return true;
  } catch (const std::exception&) {
    // Swapping with an empty vector again means a failed assign always ends with an empty pool, as
    // the header promises.
    std::vector<Particle>().swap(pool);
    return false;
  }
}

// A negative `from` starts at 0. `count` must not exceed pool.size(), since the loop indexes
// without a bounds check.
int FirstInactive(const std::vector<Particle>& pool, int count, int from) {
  for (int i = from < 0 ? 0 : from; i < count; ++i)
    if (!pool[i].Active) return i;
  return -1;
}

}  // namespace sim

int Tev_AdvancedParticleEmitter::GetInactiveParticle() {
  return sim::FirstInactive(Particles, ParticleCount, 0);
}

// Since best starts at -1, any unattached record with an age above -1 can win. When every record
// is attached, or the pool is empty, the answer is 0.
int Tev_AdvancedParticleEmitter::GetOldestParticle() {
  // Ties keep the lowest index; records stuck to a surface are never replaced.
  float best = -1.0f;
  int oldest = 0;
  for (int i = 0; i < ParticleCount; ++i) {
    const Particle& p = Particles[i];
    if (!p.Attached && p.NormalizedAge > best) {
      best = p.NormalizedAge;
      oldest = i;
    }
  }
  return oldest;
}

// A call made before initialization runs Initialize and answers false, even for a valid index.
bool Tev_AdvancedParticleEmitter::GetIfParticleActive(int index) {
  try {
    if (!Initialized) {
      Initialize();
      return false;
    }
    if (index < 0 || index >= ParticleCount) return false;
    return Particles[index].Active;
  } catch (...) {
    ShowDebug("APE: GetIfParticleActive failed");
    return false;
  }
}

// Like GetIfParticleActive, this answers kZeroVector before initialization, for an index out of
// range, and on any exception.
D3DXVECTOR3 Tev_AdvancedParticleEmitter::GetParticlePosition(int index) {
  try {
    if (!Initialized) {
      Initialize();
      return sim::kZeroVector;
    }
    if (index < 0 || index >= ParticleCount) return sim::kZeroVector;
    return Particles[index].RenderPosition;
  } catch (...) {
    ShowDebug("APE: GetParticlePosition failed");
    return sim::kZeroVector;
  }
}
