// Internal to emitter/simulation. The logic step's block path: eight records at a time, for the
// common case of a step without smoke in which records are free or plainly flying; records that
// hit a collision object are left to the per-record update.
// Every lane does the float and double operations of the live update (motion.cpp), in the same
// order and without contraction, so that records come out bit for bit as the per-record update
// leaves them.
#pragma once

#include <cstdint>

#include "channels/attractor/attractor.h"
#include "emitter/particle.h"
#include "emitter/simulation/block_curves.h"
#include "platform/d3dx_math.h"

class Tev_AdvancedParticleEmitter;
class Tev_MultiCollisionManager;
struct CollisionPlane;

namespace sim {

// What the blocks of one logic step share, decided once for the step.
struct BlockStep {
  float Scale = 1.0f;  // SimulationScaler
  D3DXVECTOR3 GlobalForce{0.0f, 0.0f, 0.0f};
  bool SpeedLimit = false;
  float MaximumSpeed = 0.0f;
  bool Spin = false;
  bool LookAtLocal = false;
  D3DXVECTOR3 LookAt{0.0f, 0.0f, 0.0f};
  bool AlignToNormals = false;   // sliding records face along their surface's normal
  bool SlidingImmunity = false;  // sliding records take no attractor force
  BlockCurve Curves[5];          // size, alpha, red, green, blue
  const Tev_AdvPE_Attractor::Field* Attractors = nullptr;
  int AttractorCount = 0;
  bool AttractorsBounded = false;  // no field's force needs the clamp to the float range
  // Probed along each record's motion when the collision stage runs (null otherwise); the probe
  // reaches SlidingHeight past the step's motion.
  Tev_MultiCollisionManager* Collider = nullptr;
  float SlidingHeight = 0.0f;
  // The collider's planes when it has nothing else: the lanes then test them themselves.
  const CollisionPlane* Planes = nullptr;
  int PlaneCount = 0;
};

// Whether the step's attractors pull sliding records.
inline bool AttractsSlidingRecords(const BlockStep& step) {
  return step.AttractorCount > 0 && !step.SlidingImmunity;
}

// Whether the step running now may update records in blocks (no smoke, the main envelopes and the
// attractors' fields taken for the step), and what its blocks share.
bool PrepareBlockStep(const Tev_AdvancedParticleEmitter& e, BlockStep* step);

// One logic step's update of records[0] to records[7], each first aged by `ageSeconds` when
// `ageing`: done, and true, when every record is free or flying free (neither attached nor
// sliding) with one pending update, or none (a record whose updates were run earlier in the step:
// it only ages, and owes one again); false, touching nothing, otherwise. When done, `left` names
// the records (bit k for records[k]) that hit a collision object: untouched, they take the
// per-record update next, in index order. `anyActive` is set when a record was active.
bool UpdateBlock(const BlockStep& step, Particle* records, bool ageing, float ageSeconds,
                 bool* anyActive, unsigned* left);

// The first of several updates that records owing more than one run in a step: the records
// `named` names (bit k for records[k]), each active and flying free, take one update, first aged
// when `ageing`; the others are untouched. `left` names those that hit a collision object,
// untouched. Their later updates are flights (FlyBlock).
void UpdateCatchUpBlock(const BlockStep& step, Particle* records, unsigned named, bool ageing,
                        float ageSeconds, unsigned* left);

// Flights: the lanes `named` names (bit k for records[k]), each active, flying free, not ending
// its life at this age and having taken an update earlier in this step (so that its look stays
// as it is), run updates without ageing until a lane hits a collision object or has run what it
// owes (owed[k], at least one). owed[k] goes down by the updates lane k ran. Returns the lanes
// that stopped: those still owing stopped at a hit, untouched by it.
unsigned FlyBlock(const BlockStep& step, Particle* records, unsigned named, std::int32_t* owed);

}  // namespace sim
