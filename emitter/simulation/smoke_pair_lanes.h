// Internal to emitter/simulation. Smoke pairs found and evaluated eight at a time: each lane does
// the float and double operations of the pair alone in the same order (the curves through
// block_curves.h), so every lane gives the pair's bits. The search is built for AVX2 and for the
// plain instruction set, the one the processor runs chosen once (emitter/block_variant.h); the
// evaluation for AVX2 only.
#pragma once

#include <cstdint>

#include "emitter/simulation/block_curves.h"

namespace sim {

struct PairEnvelopes;

// The pair envelopes laid out for the lanes, for one logic step.
struct PairLanes {
  // The processor runs the AVX2 build and both curves are prepared (not sampled through the
  // general path): lanes can sample them.
  bool Usable = false;
  BlockCurve Repulsion, Attraction;
  // An envelope acts strictly inside its range, and only when present.
  bool HasRepulsion = false, HasAttraction = false;
  float RepulsionMinimum = 0.0f, RepulsionMaximum = 0.0f;
  float AttractionMinimum = 0.0f, AttractionMaximum = 0.0f;
};

void PreparePairLanes(const PairEnvelopes& envelopes, PairLanes* lanes);

// Pairs of one particle, in the order they are applied.
struct PairBatch {
  static constexpr int kSize = 32;
  // In: the particle's position minus the partner's. Out: the direction d / r.
  float X[kSize], Y[kSize], Z[kSize];
  std::int32_t Index[kSize];  // the partner's pool record
  // Out: bit 0 set when the repulsion acts, bit 1 when the attraction does; the forces.
  std::int32_t Acts[kSize];
  float RepulsionX[kSize], RepulsionY[kSize], RepulsionZ[kSize];
  float AttractionX[kSize], AttractionY[kSize], AttractionZ[kSize];
};

// Evaluates the first `count` pairs of the batch (a multiple of eight, at most kSize) at
// `strength`, for usable lanes only; lanes past the pairs must hold finite differences.
void EvaluatePairLanes(const PairLanes& lanes, float strength, int count, PairBatch* batch);

// Grid entries by cell (positions and pool indexes), with a block of room after the last.
struct GridEntries {
  const float* X;
  const float* Y;
  const float* Z;
  const std::int32_t* Index;
};

// Entries [Begin, End) of one cell.
struct EntrySpan {
  std::int32_t Begin, End;
};

// Appends to lower[n...] the indexes of the entries of `spans` whose squared distance from the
// entry `from` (as the float sum of the squared differences in x, y, z order) is below
// `reachSquared`, in the spans' order. Writes whole blocks: lower must have room for kLanes past
// the last one appended. Returns the new n, or -1 when a block would not fit below `capacity`.
int ListNear(const GridEntries& entries, int from, const EntrySpan* spans, int spanCount,
             float reachSquared, std::int32_t* lower, int n, int capacity);

}  // namespace sim
