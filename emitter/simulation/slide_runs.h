// Internal to emitter/simulation. The updates a sliding record owes in a logic step, run after the
// step's pass over the pool, eight records to a vector.
//
// In a step without smoke a sliding record's update draws no random number and reads no other
// record: its collision stage only keeps it on the surface it slides on. So its updates may run
// whenever the step likes, as long as each record takes them in its own order. A newborn that
// lands while catching up on a frame's births owes up to hundreds of them, all at the same age:
// its size and colour are sampled once, and its motion is run in lanes with others'.
// Every lane does the float operations of the live update (motion.cpp, collision.cpp) in the same
// order and without contraction, and asks the collision manager what the per-record update asks.
#pragma once

#include <cstdint>
#include <vector>

class Tev_AdvancedParticleEmitter;

namespace sim {

struct BlockStep;

// Record Index owes Updates (at least one) updates, and is active, sliding and not attached.
struct SlideRun {
  int Index;
  std::int32_t Updates;
};

// Whether the record's updates may wait for RunSlides: it slides, active and not attached.
inline bool SlidesAlone(bool active, bool attached, bool sliding) {
  return active && sliding && !attached;
}

// Runs every run's updates, in any order of records; `runs` is emptied. `step` is the step's
// block facts (PrepareBlockStep). Adds the lane updates run to e.Step.SlideUpdates: a record
// that comes to rest runs no more of the updates it owes, as they would leave it as it is, and
// one found in a state e.Step.Resting remembers runs none (resting_slides.h).
void RunSlides(Tev_AdvancedParticleEmitter& e, const BlockStep& step, std::vector<SlideRun>& runs);

}  // namespace sim
