/*
 * Derives exact per-frame particle counts from an emitter's state before and after its frame.
 * Before records the live and free record counts, whether any live particle is unattached, both
 * time banks and the performance counter. After counts live, attached and sliding particles. If
 * the emitter was initialized at Before and has its three links, After replays the birth and logic
 * loops with CountBankLoop over the measured elapsed time. Deaths then follow from the live
 * counts. Call Before before the frame and After after it, on the same census.
 */
#include "player/particle_census.h"

#include <algorithm>

#include "channels/object_data/object_data_channel.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_reading.h"
#include "emitter/link_table.h"
#include "host/link_channels.h"

namespace apeplayer {
namespace {

using Emitter = Tev_AdvancedParticleEmitter;

// The elapsed time the emitter measured this frame, in its own float arithmetic.
float ElapsedMs(const Emitter& e, std::int64_t counter_before) {
  // A paused emitter adds nothing to its banks, so the replay starts from the banks alone.
  if (e.Paused) return 0.0f;
  // The subtraction is done unsigned, so a counter that wraps still gives the tick difference
  // without signed overflow.
  const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(e.LastCounter.QuadPart) -
                                               static_cast<std::uint64_t>(counter_before));
  const float seconds = static_cast<float>(ticks) / e.CounterFrequency;
  return seconds * 1000.0f;
}

bool Simulates(const Emitter& e) {
  return e.GetChild(kLinkEmitterActive) && e.GetChild(kLinkLogicUpdatesPerSecond) &&
         e.GetChild(kLinkBirthsPerSecond);
}

// Whether the "Emitter" mesh can give a birth point at all.
bool HasBirthPoints(const Emitter& e) {
  auto* mesh = LinkAs<Tev_DX8_ObjectDataChannel>(e, kLinkEmitter);
  if (mesh == nullptr) return false;
  // Vertex emission needs at least one vertex; otherwise at least three indices are needed.
  return e.VertexEmissions ? mesh->GetVertexCount() > 0 : mesh->GetIndexCount() >= 3;
}

}  // namespace

int CountBankLoop(float bank_ms, float interval_ms, int cap, float* left) {
  int n = 0;
  // The test is strict, so a bank exactly equal to the interval does not fire. Example: bank 25
  // and interval 10 go round twice and leave 5.
  while (bank_ms > interval_ms) {
    bank_ms -= interval_ms;
    // With cap 1 and bank 25, the second pass makes n 2, which exceeds the cap. The bank is
    // emptied and 2 is returned, so n can reach cap + 1.
    if (++n > cap) {
      bank_ms = 0.0f;
      break;
    }
  }
  *left = bank_ms;
  return n;
}

void ParticleCensus::Before(const Emitter& emitter) {
  initialized_ = emitter.Initialized;
  live_ = free_ = 0;
  any_free_flying_ = false;
  for (const Particle& p : emitter.Particles) {
    // Each bool adds 0 or 1.
    live_ += p.Active;
    free_ += !p.Active;
    any_free_flying_ = any_free_flying_ || (p.Active && !p.Attached);
  }
  birth_bank_ms_ = emitter.BirthAccumulator;
  logic_bank_ms_ = emitter.LogicAccumulator;
  counter_ = emitter.LastCounter.QuadPart;
}

ParticleCounts ParticleCensus::After(const Emitter& emitter) const {
  ParticleCounts counts;
  for (const Particle& p : emitter.Particles) {
    if (!p.Active) continue;
    ++counts.Live;
    counts.Attached += p.Attached;
    counts.Sliding += p.Sliding;
  }
  // Without initialization or its links, births and logic steps stay 0, but deaths are still
  // derived below.
  if (initialized_ && Simulates(emitter)) {
    const float ms = ElapsedMs(emitter, counter_);
    const bool active =
        IsYes(ValueLink(emitter, kLinkEmitterActive)->GetValue()) || emitter.ActiveTimerOn;
    if (emitter.BirthsPerSecond > 0.0f && active) {
      float left = 0.0f;
      const int asked = CountBankLoop(birth_bank_ms_ + ms, emitter.BirthInterval,
                                      Emitter::kMaximumBirthsPerFrame, &left);
      int born = 0;
      // A replay that ends on the emitter's own bank reproduces the frame, so asked births count
      // unless no birth point or no record could exist.
      if (left == emitter.BirthAccumulator && HasBirthPoints(emitter) &&
          emitter.ParticleCount > 0) {
        // Past the free records a replacing birth takes a free-flying record, if there is one.
        const bool replaces = emitter.ReplaceOldParticles && (free_ > 0 || any_free_flying_);
        // Example: 5 asked and 3 free records, with no replacement, gives 3 births.
        born = replaces ? asked : std::min(asked, free_);
      } else if (left != emitter.BirthAccumulator) {
        // The replay disagrees with the emitter, so the growth in the live count stands in for the
        // births.
        born = std::max(0, counts.Live - live_);
      }
      counts.Births = born;
    }
    if (emitter.LogicUpdatesPerSecond > 0.0f) {
      float left = 0.0f;
      // The min limits the cap + 1 that CountBankLoop returns when the cap breaks the loop.
      counts.LogicSteps = std::min(CountBankLoop(logic_bank_ms_ + ms, emitter.LogicInterval,
                                                 Emitter::kMaximumLogicStepsPerFrame, &left),
                                   Emitter::kMaximumLogicStepsPerFrame);
    }
  }
  // Live before, plus births, minus live after: 10 + 4 − 12 = 2 deaths. A negative result becomes
  // 0.
  counts.Deaths = std::max(0, live_ + counts.Births - counts.Live);
  return counts;
}

}  // namespace apeplayer
