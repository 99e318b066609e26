/*
 * Per record, keeps the motion left by an update that changed nothing, tagged with an epoch that
 * stands for the step's facts. BeginStep must run first in each step: it captures the facts and
 * raises the epoch whenever they differ from the last ones. Rests and Remember then compare
 * against, or store, the remembered states under that epoch. A change of facts therefore
 * invalidates every state without touching any of them.
 */
#include "emitter/simulation/resting_slides.h"

#include <bit>
#include <new>

#include "emitter/simulation/step_blocks.h"

namespace sim {

namespace {

// The comparison is bitwise, so 0.0f and -0.0f differ, while a NaN matches a NaN with the same
// bits.
bool Same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool Same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}
bool Same(const Vec3d& a, const Vec3d& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

}  // namespace

RestingSlides::Facts RestingSlides::FactsOf(const BlockStep& step) {
  Facts facts;
  facts.Scale = step.Scale;
  facts.GlobalForce = step.GlobalForce;
  facts.SpeedLimit = step.SpeedLimit;
  facts.MaximumSpeed = step.MaximumSpeed;
  facts.Spin = step.Spin;
  // Only the collider's presence is recorded, not which collider it is.
  facts.Collider = step.Collider != nullptr;
  facts.SlidingHeight = step.SlidingHeight;
  if (step.Planes) facts.Planes.assign(step.Planes, step.Planes + step.PlaneCount);
  return facts;
}

// Both the scalar facts and the planes must match bit for bit. A null Planes pointer counts as
// zero planes.
bool RestingSlides::SameFacts(const Facts& a, const BlockStep& step) {
  if (!(Same(a.Scale, step.Scale) && Same(a.GlobalForce, step.GlobalForce) &&
        a.SpeedLimit == step.SpeedLimit && Same(a.MaximumSpeed, step.MaximumSpeed) &&
        a.Spin == step.Spin && a.Collider == (step.Collider != nullptr) &&
        Same(a.SlidingHeight, step.SlidingHeight)))
    return false;
  const int planes = step.Planes ? step.PlaneCount : 0;
  if (static_cast<int>(a.Planes.size()) != planes) return false;
  for (int i = 0; i < planes; ++i)
    if (!Same(a.Planes[i].Point, step.Planes[i].Point) ||
        !Same(a.Planes[i].Normal, step.Planes[i].Normal))
      return false;
  return true;
}

bool RestingSlides::BeginStep(const BlockStep& step, int records) {
  const bool attracted = AttractsSlidingRecords(step);
  // When this is false, both epoch_ and states_ are left as they were.
  usable_ = !attracted && (step.Collider == nullptr || step.Planes != nullptr) && records > 0;
  if (!usable_) return false;
  try {
    // states_ only ever grows, so every index below `records` can be read by Rests and Remember.
    if (states_.size() < static_cast<std::size_t>(records))
      states_.resize(static_cast<std::size_t>(records));
    if (epoch_ == 0 || !SameFacts(facts_, step)) {
      facts_ = FactsOf(step);
      // Because Epoch 0 marks a state as never found, the epoch skips 0: UINT32_MAX wraps to 1.
      epoch_ = epoch_ == UINT32_MAX ? 1 : epoch_ + 1;
      // A wrapped epoch could meet states of its first round.
      if (epoch_ == 1)
        for (State& state : states_) state.Epoch = 0;
    }
  } catch (const std::bad_alloc&) {
    usable_ = false;
    // Resetting epoch_ to 0 forces the next BeginStep to capture the facts again.
    epoch_ = 0;
  }
  return usable_;
}

// This is only valid after BeginStep returned true in this step, with `index` below its `records`.
bool RestingSlides::Rests(int index, const Particle& p) const {
  const State& s = states_[static_cast<std::size_t>(index)];
  return s.Epoch == epoch_ && Same(s.Position, p.Position) && Same(s.Velocity, p.Velocity) &&
         Same(s.AttractorForce, p.AttractorForce) && Same(s.SurfaceNormal, p.SurfaceNormal) &&
         Same(s.SpinAngle, p.SpinAngle) && Same(s.SpinSpeed, p.SpinSpeed);
}

void RestingSlides::Remember(int index, const Particle& p) {
  State& s = states_[static_cast<std::size_t>(index)];
  s.Position = p.Position;
  s.Velocity = p.Velocity;
  s.AttractorForce = p.AttractorForce;
  s.SurfaceNormal = p.SurfaceNormal;
  s.SpinAngle = p.SpinAngle;
  s.SpinSpeed = p.SpinSpeed;
  s.Epoch = epoch_;
}

}  // namespace sim
