// Internal to emitter/simulation. Sliding records at rest, remembered from one logic step to the
// next. A sliding record's update is a function of its position, velocity, attractor force, spin
// angle, spin speed and surface normal, and of the step's facts; one that leaves the first four
// as they were leaves the normal where the next would put it, so the state it leaves is one no
// further update changes. Sparks at rest on a floor stay so for hundreds of steps: a record found
// in a state remembered as at rest, under the same facts, needs only what its age changes.
#pragma once

#include <cstdint>
#include <vector>

#include "channels/collision/collision_shapes.h"
#include "emitter/particle.h"

namespace sim {

struct BlockStep;

class RestingSlides {
 public:
  // At the start of a step's sliding runs: whether states can be remembered and matched in it
  // (no attractor acts on sliding records, and the collider, if any, is planes only). Drops what
  // was remembered when the facts changed. `records`: the pool's size.
  bool BeginStep(const BlockStep& step, int records);
  bool Usable() const { return usable_; }
  // Whether record `index` is in the state remembered for it, under this step's facts.
  bool Rests(int index, const Particle& p) const;
  // Remembers the state record `index` was left in by an update that left it as it was.
  void Remember(int index, const Particle& p);

 private:
  // What a sliding record's motion reads of the step.
  struct Facts {
    float Scale = 0.0f;
    D3DXVECTOR3 GlobalForce{0.0f, 0.0f, 0.0f};
    bool SpeedLimit = false;
    float MaximumSpeed = 0.0f;
    bool Spin = false;
    bool Collider = false;
    float SlidingHeight = 0.0f;
    std::vector<CollisionPlane> Planes;
  };
  struct State {
    D3DXVECTOR3 Position, Velocity, AttractorForce, SurfaceNormal;
    float SpinAngle = 0.0f, SpinSpeed = 0.0f;
    std::uint32_t Epoch = 0;  // the facts it was found under; 0 for none
  };
  static bool SameFacts(const Facts& a, const BlockStep& step);
  static Facts FactsOf(const BlockStep& step);

  std::vector<State> states_;  // by record
  Facts facts_;
  std::uint32_t epoch_ = 0;  // of facts_; 0 before any
  bool usable_ = false;
};

}  // namespace sim
