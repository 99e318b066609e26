// The per-particle logic update: dispatch, and the live update's stages in their order (death at
// the end of life, forces, speed limit, size, collision, smoke, move, attractors, facing, spin,
// colour).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include "channels/attractor/attractor.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/smoke/smoke_settings.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/block_tiles.h"
#include "emitter/link_table.h"
#include "emitter/simulation/envelope_sampling.h"
#include "emitter/simulation/facing.h"
#include "emitter/simulation/slide_runs.h"
#include "emitter/simulation/step_blocks.h"
#include "emitter/simulation/vector_math.h"

namespace {

// The stage helpers below are inline into the step's one loop: out of line, their calls were a
// tenth of a basic update.

// What the live update branches on that holds for a whole logic step (only the link reading
// stage changes these), read once per step instead of once per particle.
struct LiveStepFacts {
  bool SmokeFades;  // smoke mode with the speed limit or the global force fading with age
  bool SpeedLimit;  // "Maximum Speed" linked
  bool Collision;   // the collision stage runs
  bool Smoke;       // the smoke stages run
  bool Colours;     // the colour envelopes write the colour (not smoke debug colours)
  bool Spin;
  bool AlignToNormals;
  bool LookAtLocal;
  bool SlidingImmunity;
  float Scale;  // SimulationScaler
};

LiveStepFacts FactsOf(const Tev_AdvancedParticleEmitter& e) {
  const Tev_AdvPE_SmokeSettings* smoke = e.SmokeEnabled ? e.Frame.SmokeSettings : nullptr;
  LiveStepFacts facts{};
  facts.SmokeFades =
      smoke && (smoke->MaxSpeedFadesWithAge > 0.0f || smoke->GlobalForceFadesWithAge > 0.0f);
  facts.SpeedLimit = e.HasMaximumSpeed;
  facts.Collision = e.Frame.CollisionManager && (e.ReportCollisions || e.CollisionResponse);
  facts.Smoke = e.SmokeEnabled;
  facts.Colours = !(smoke && smoke->DebugColours);
  facts.Spin = e.SpinEnabled;
  facts.AlignToNormals = e.AlignToNormals;
  facts.LookAtLocal = e.LookAtLocal;
  facts.SlidingImmunity = e.SlidingAttractorImmunity;
  facts.Scale = e.SimulationScaler;
  return facts;
}

// The speed limit m and global force G of this update, faded with age in smoke mode.
struct FadedMotion {
  float MaximumSpeed;
  D3DXVECTOR3 GlobalForce;
};

FadedMotion FadeWithAge(const Tev_AdvancedParticleEmitter& e, const Particle& p) {
  FadedMotion motion{e.MaximumSpeed, e.GlobalForce};
  const Tev_AdvPE_SmokeSettings& smoke = *e.Frame.SmokeSettings;
  if (smoke.MaxSpeedFadesWithAge > 0.0f)
    motion.MaximumSpeed = (1.0f - p.NormalizedAge) * e.MaximumSpeed;
  if (smoke.GlobalForceFadesWithAge > 0.0f)
    motion.GlobalForce = e.GlobalForce * (1.0f - p.NormalizedAge);
  return motion;
}

[[gnu::always_inline]] inline void LimitSpeed(Particle& p, float maximumSpeed, float s) {
  const float limit = maximumSpeed * s;
  if (limit < sim::Length(p.Velocity)) p.Velocity = sim::Unit(p.Velocity) * limit;
}

[[gnu::always_inline]] inline void IntegrateVelocity(const Tev_AdvancedParticleEmitter& e,
                                                     const LiveStepFacts& facts, Particle& p) {
  const float s = facts.Scale;
  const FadedMotion motion =
      facts.SmokeFades ? FadeWithAge(e, p) : FadedMotion{e.MaximumSpeed, e.GlobalForce};
  p.Velocity += (motion.GlobalForce + p.SmokeForce + p.AttractorForce) * s * s;
  if (facts.SpeedLimit) LimitSpeed(p, motion.MaximumSpeed, s);
}

[[gnu::always_inline]] inline void Move(Tev_AdvancedParticleEmitter& e, Particle& p) {
  if (!e.PlacedBySmokeCollision) p.Position += p.Velocity;
  p.RenderPosition = p.Position;
  e.PlacedBySmokeCollision = false;
}

// Gathered now, applied at the next update's velocity integration.
[[gnu::always_inline]] inline void GatherAttractorForce(const Tev_AdvancedParticleEmitter& e,
                                                        const LiveStepFacts& facts, Particle& p) {
  p.AttractorForce = sim::kZeroVector;
  if (p.Sliding && facts.SlidingImmunity) return;
  if (e.Step.AttractorsTaken) {
    for (const Tev_AdvPE_Attractor::Field& field : e.Step.Attractors)
      p.AttractorForce += Tev_AdvPE_Attractor::ForceAt(field, p.RenderPosition);
    return;
  }
  const int count = e.GetChildLinkPositionCount(kLinkAttractors);
  for (int a = 0; a < count; ++a) {
    auto* attractor =
        static_cast<Tev_AdvPE_Attractor*>(e.GetChildFromLinkPosition(kLinkAttractors, a));
    if (attractor) p.AttractorForce += attractor->GetForceAtPosition(p.RenderPosition);
  }
}

// The angle is handed to sine and cosine unconverted; it is reset (not wrapped) beyond +-360.
[[gnu::always_inline]] inline void Spin(const LiveStepFacts& facts, Particle& p) {
  if (!facts.Spin) return;
  p.SpinAngle += p.SpinSpeed * facts.Scale;
  if (p.SpinAngle > 360.0f || p.SpinAngle < -360.0f) p.SpinAngle = 0.0f;
  p.RenderSpinAngle = p.SpinAngle;
}

// The size and colour a record's earlier update in this step sampled. They depend only on the
// normalised age (and the size multiplier), which stays the same through a newborn's catch-up
// updates (ageing is per frame): those take them from here instead of sampling again.
struct SampledLook {
  bool HasSize = false;
  std::uint32_t SizeAge = 0;  // bits of the normalised age and of the multiplier sampled
  std::uint32_t SizeMultiplier = 0;
  float Size = 0.0f;
  bool HasColor = false;
  std::uint32_t ColorAge = 0;
  std::uint32_t Color = 0;
};

[[gnu::always_inline]] inline float SizeOf(const sim::MainEnvelopeViews& views, const Particle& p,
                                           SampledLook& look) {
  const auto age = std::bit_cast<std::uint32_t>(p.NormalizedAge);
  const auto multiplier = std::bit_cast<std::uint32_t>(p.SizeMultiplier);
  if (look.HasSize && look.SizeAge == age && look.SizeMultiplier == multiplier) return look.Size;
  look.HasSize = true;
  look.SizeAge = age;
  look.SizeMultiplier = multiplier;
  look.Size = sim::LiveSize(views, p);
  return look.Size;
}

[[gnu::always_inline]] inline std::uint32_t ColorOf(const sim::MainEnvelopeViews& views,
                                                    const Particle& p, SampledLook& look) {
  const auto age = std::bit_cast<std::uint32_t>(p.NormalizedAge);
  if (look.HasColor && look.ColorAge == age) return look.Color;
  look.HasColor = true;
  look.ColorAge = age;
  look.Color = sim::LiveColor(views, p.NormalizedAge);
  return look.Color;
}

// A record's only update in the step: nothing to reuse.
struct NoLook {};

[[gnu::always_inline]] inline float SizeOf(const sim::MainEnvelopeViews& views, const Particle& p,
                                           NoLook&) {
  return sim::LiveSize(views, p);
}

[[gnu::always_inline]] inline std::uint32_t ColorOf(const sim::MainEnvelopeViews& views,
                                                    const Particle& p, NoLook&) {
  return sim::LiveColor(views, p.NormalizedAge);
}

// The whole update of one live particle. Inline into the step's loop, with the step's facts and
// envelope views held there.
template <typename Look>
[[gnu::always_inline]] inline void UpdateLive(Tev_AdvancedParticleEmitter& e, int index,
                                              const LiveStepFacts& facts,
                                              const sim::MainEnvelopeViews& views, Look& look) {
  Particle& p = e.Particles[index];
  e.VerticesDirty = true;
  if (p.Age > p.Lifespan) {
    p.Active = false;
    return;
  }
  p.NormalizedAge = p.Age / p.Lifespan;
  // Only the smoke stage sets and clears the smoke force: with smoke off it must not keep
  // pushing with what it gathered last.
  if (!facts.Smoke) p.SmokeForce = sim::kZeroVector;
  IntegrateVelocity(e, facts, p);
  if (p.Sliding)
    e.ApplySizeEnvelope(p);
  else
    p.Size = SizeOf(views, p, look);
  // The collision may kill, attach or redirect the particle; the stages below run on regardless.
  if (facts.Collision) e.CollisionStage(p);
  if (facts.Smoke) e.SmokeStage(index);
  Move(e, p);
  GatherAttractorForce(e, facts, p);
  sim::Face(p, p.Position, facts.AlignToNormals, facts.LookAtLocal, e.LookAt);
  Spin(facts, p);
  if (facts.Colours) p.Color = ColorOf(views, p, look);
}

template <typename Look>
[[gnu::always_inline]] inline void Update(Tev_AdvancedParticleEmitter& e, int index,
                                          const LiveStepFacts& facts,
                                          const sim::MainEnvelopeViews& views, Look& look) {
  Particle& p = e.Particles[index];
  if (p.Attached && p.Active)
    e.UpdateAttachedParticle(p);
  else if (p.Active)
    UpdateLive(e, index, facts, views, look);
}

// Whether record i slides alone (see slide_runs.h), when the step leaves such records' updates
// for later: then its `updates` are noted for later, and true.
[[gnu::always_inline]] inline bool SlideLater(Tev_AdvancedParticleEmitter& e, int i,
                                              std::int32_t updates, bool slidesLater) {
  const Particle& p = e.Particles[i];
  if (!slidesLater || !sim::SlidesAlone(p.Active, p.Attached, p.Sliding)) return false;
  e.Step.Slides.push_back({i, updates});  // within the room reserved
  return true;
}

// Record i's pending updates, first aged when the frame's ageing is left to this step. Once the
// record slides alone, the rest wait when `slidesLater`.
template <bool kAgeing>
[[gnu::always_inline]] inline void UpdateRecord(Tev_AdvancedParticleEmitter& e, int i,
                                                float ageSeconds, const LiveStepFacts& facts,
                                                const sim::MainEnvelopeViews& views,
                                                bool slidesLater) {
  if (kAgeing) e.Particles[i].Age += ageSeconds;
  const std::int32_t steps = e.Particles[i].PendingSteps;
  if (steps == 1) {
    if (SlideLater(e, i, 1, slidesLater)) return;
    NoLook none;
    Update(e, i, facts, views, none);
    return;
  }
  SampledLook look;
  for (std::int32_t k = 0; k < steps; ++k) {
    if (SlideLater(e, i, steps - k, slidesLater)) break;
    Update(e, i, facts, views, look);
  }
  e.Particles[i].PendingSteps = 1;
}

// Blocks sent unprobed to the per-record update after one whose records mostly hit.
constexpr int kUnprobedBlocks = 8;

// The records births left owing several updates (newborns catching up), eight at a time. Records
// do not meet in a block step, so they are grouped by the updates they owe and run on copies. Each
// goes back as far as its updates went without a hit, with its age as it was (the step ages it
// again, to the same value, when it reaches it) and owing what is left: nothing when done, else
// the update that hit and those after it, which the per-record update runs in index order.
template <bool kAgeing>
void CatchUp(Tev_AdvancedParticleEmitter& e, const sim::BlockStep& blocks, float ageSeconds) {
  auto& order = e.Step.CatchUpOrder;
  order.clear();
  for (const int i : e.Step.CatchingUp) {
    if (i < 0 || i >= e.ParticleCount) continue;
    const Particle& p = e.Particles[i];
    if (p.PendingSteps > 1 && p.Active && !p.Attached && !p.Sliding)
      order.emplace_back(p.PendingSteps, i);
  }
  e.Step.CatchingUp.clear();
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  if (!order.empty()) e.VerticesDirty = true;
  for (std::size_t first = 0; first < order.size(); first += 8) {
    const int lanes = static_cast<int>(std::min<std::size_t>(8, order.size() - first));
    Particle copies[8];
    std::int32_t owed[8] = {};
    unsigned running = 0;
    for (int k = 0; k < lanes; ++k) {
      copies[k] = e.Particles[order[first + static_cast<std::size_t>(k)].second];
      owed[k] = copies[k].PendingSteps;
      running |= 1u << k;
    }
    // The first update ages the copies, samples their look and may end their lives; the rest
    // are flights.
    unsigned left = 0;
    sim::UpdateCatchUpBlock(blocks, copies, running, kAgeing, ageSeconds, &left);
    ++e.Step.BlocksUpdated;
    for (int k = 0; k < lanes; ++k) {
      const unsigned lane = 1u << k;
      if ((left & lane) != 0) {
        running &= ~lane;  // owes the update that hit
      } else if (owed[k] <= 1 || !copies[k].Active) {
        owed[k] = 0;  // done, or dead: the rest would change nothing
        running &= ~lane;
      } else {
        --owed[k];
      }
    }
    while (running != 0) {
      running &= ~sim::FlyBlock(blocks, copies, running, owed);
      ++e.Step.BlocksUpdated;
    }
    for (int k = 0; k < lanes; ++k) {
      Particle& record = e.Particles[order[first + static_cast<std::size_t>(k)].second];
      const float age = record.Age;
      record = copies[k];
      record.Age = age;
      record.PendingSteps = owed[k];
    }
  }
}

// Every record's pending updates in index order: eight at a time where the step and the block's
// records allow it (records do not meet in such a step, so blocks need no order among them; the
// records a block leaves, those that hit a collider, follow it in index order). In such a step the
// updates of records that slide alone wait for the end of the pass (slide_runs.h).
template <bool kAgeing>
void UpdateAll(Tev_AdvancedParticleEmitter& e, float ageSeconds) {
  const LiveStepFacts facts = FactsOf(e);
  const sim::MainEnvelopeViews views = e.Step.Envelopes;
  sim::BlockStep blocks;
  const bool useBlocks =
      e.Step.Path == sim::UpdatePath::Automatic && sim::PrepareBlockStep(e, &blocks);
  if (useBlocks)
    CatchUp<kAgeing>(e, blocks, ageSeconds);
  else
    e.Step.CatchingUp.clear();
  // Sliding records wait for the pass to end, where room for each of them could be had.
  auto& slides = e.Step.Slides;
  slides.clear();
  bool slidesLater = useBlocks;
  if (slidesLater) {
    try {
      slides.reserve(static_cast<std::size_t>(std::max(e.ParticleCount, 0)));
    } catch (const std::bad_alloc&) {
      slidesLater = false;
    }
  }
  const int count = e.ParticleCount;
  int i = 0;
  int blockFirst = 0;
  unsigned blockAged = 0;  // the records from blockFirst on that its block aged
  // Where records mostly hit (rain on a floor), a block's probes only ask again what the
  // per-record update asks: after such a block, the next few go there unprobed.
  int unprobedUntil = 0;
  try {
    while (i < count) {
      if (!useBlocks || count - i < 8 || i < unprobedUntil) {
        UpdateRecord<kAgeing>(e, i, ageSeconds, facts, views, slidesLater);
        ++i;
        continue;
      }
      // The records two blocks ahead are asked for early.
      if (count - i >= 3 * 8) blocks::PrefetchRecords(&e.Particles[i + 2 * 8], sizeof(Particle), 8);
      bool active = false;
      unsigned left = 0;
      const bool done =
          sim::UpdateBlock(blocks, &e.Particles[i], kAgeing, ageSeconds, &active, &left);
      if (active) e.VerticesDirty = true;
      if (done) {
        ++e.Step.BlocksUpdated;
        // The block's other records touched only themselves: the hits keep their order.
        blockFirst = i;
        blockAged = ~left & 0xffu;
        i = blockFirst + 8;
        // Most blocks leave none: they skip the lane loop (about 3% of the step).
        if (left == 0) continue;
        if (std::popcount(left) >= 4) unprobedUntil = blockFirst + 8 * kUnprobedBlocks;
        for (int k = 0; k < 8; ++k) {
          i = blockFirst + k;
          if ((left >> k & 1u) != 0)
            UpdateRecord<kAgeing>(e, i, ageSeconds, facts, views, slidesLater);
        }
        i = blockFirst + 8;
        continue;
      }
      for (const int end = i + 8; i < end; ++i)
        UpdateRecord<kAgeing>(e, i, ageSeconds, facts, views, slidesLater);
    }
  } catch (...) {
    // The sliding records' updates are their own: they run as if taken in their turn.
    sim::RunSlides(e, blocks, slides);
    // Every record still ages in its frame, once.
    for (++i; i < count; ++i) {
      const int lane = i - blockFirst;
      if (kAgeing && (lane >= 8 || (blockAged >> lane & 1u) == 0)) e.Particles[i].Age += ageSeconds;
      // Those caught up owe the next step one update, as the rest do.
      if (e.Particles[i].PendingSteps == 0) e.Particles[i].PendingSteps = 1;
    }
    throw;
  }
  if (!slides.empty()) sim::RunSlides(e, blocks, slides);
}

}  // namespace

void Tev_AdvancedParticleEmitter::UpdateParticles() {
  if (!Step.AgeingPending) return UpdateAll<false>(*this, 0.0f);
  Step.AgeingPending = false;
  UpdateAll<true>(*this, Step.AgeSeconds);
}

void Tev_AdvancedParticleEmitter::UpdateParticle(int index) {
  // Outside a logic step the update samples the envelopes linked now.
  if (!Step.EnvelopesTaken) Step.Envelopes = sim::TakeMainEnvelopeViews(*this);
  NoLook none;
  Update(*this, index, FactsOf(*this), Step.Envelopes, none);
}

void Tev_AdvancedParticleEmitter::UpdateLiveParticle(int index) {
  if (!Step.EnvelopesTaken) Step.Envelopes = sim::TakeMainEnvelopeViews(*this);
  NoLook none;
  UpdateLive(*this, index, FactsOf(*this), Step.Envelopes, none);
}
