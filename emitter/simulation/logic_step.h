// What a logic step takes from the links once, at its start, instead of in every particle's
// update: the main envelopes' sampling views, the attractors' fields and the smoke pair grid.
// Nothing in the emitter changes a link during a step, so every update sees exactly what it would
// have fetched itself.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "channels/attractor/attractor.h"
#include "channels/envelope/envelope_sampler.h"
#include "emitter/simulation/resting_slides.h"
#include "emitter/simulation/slide_runs.h"
#include "emitter/simulation/smoke_pairs.h"

namespace sim {

// The five main envelopes as sampling views.
struct MainEnvelopeViews {
  EnvelopeSampler Size;
  EnvelopeSampler Alpha;
  EnvelopeSampler Red;
  EnvelopeSampler Green;
  EnvelopeSampler Blue;
  // Red, green and blue each find their segment as the colour before them does (their key x's
  // are the same), so one lookup serves them.
  bool RedSharesAlpha = false;
  bool GreenSharesRed = false;
  bool BlueSharesGreen = false;
};

// How a logic step updates its records.
enum class UpdatePath {
  Automatic,  // eight at a time where every record of a block allows it, one by one elsewhere
  PerRecord,  // always one by one (the reference the block path is compared with)
};

struct LogicStepState {
  UpdatePath Path = UpdatePath::Automatic;
  std::int64_t BlocksUpdated = 0;  // blocks of eight records the block path has updated
  std::int64_t SlideUpdates = 0;   // sliding records' updates run eight records at a time
  // Valid while EnvelopesTaken; an update outside a step takes its own.
  MainEnvelopeViews Envelopes;
  bool EnvelopesTaken = false;
  // "Sliding Size Offset Envelope" as a sampling view, taken by the step's first sliding update;
  // valid while SlidingSizeTaken.
  EnvelopeSampler SlidingSizeOffset;
  bool SlidingSizeTaken = false;
  // The fields of the non-null channels of "Attractors", in link order; valid while
  // AttractorsTaken.
  std::vector<Tev_AdvPE_Attractor::Field> Attractors;
  bool AttractorsTaken = false;
  // The frame's ageing, left by the frame driver to the next logic step: it adds AgeSeconds to
  // each record's age as it reaches the record, sparing the frame a pass over the pool.
  bool AgeingPending = false;
  float AgeSeconds = 0.0f;
  // Records that births left owing several updates (each may since have changed, or be named
  // twice): the next block step runs their updates eight at a time first. CatchUpOrder is its
  // working list, (updates owed, record), kept to spare an allocation per step.
  std::vector<int> CatchingUp;
  std::vector<std::pair<std::int32_t, int>> CatchUpOrder;
  // Sliding records' updates, left by the block step's pass to run eight records at a time after
  // it; room for one run per record is reserved before the pass.
  std::vector<SlideRun> Slides;
  // Sliding records' states found at rest, kept from step to step.
  RestingSlides Resting;
  // Smoke pair forces of the step; prepared only while smoke pair envelopes are linked.
  SmokePairGrid SmokePairs;
};

}  // namespace sim
