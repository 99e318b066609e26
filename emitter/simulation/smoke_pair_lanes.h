// Internal to emitter/simulation. Smoke pairs evaluated eight at a time: each lane does the float
// and double operations of EvaluatePair in the same order (the curves through block_curves.h), so
// every lane gives the bits the pair would give alone. Built for AVX2 and for the plain
// instruction set, the one the processor runs chosen once (emitter/block_variant.h).
#pragma once

#include <cstdint>

#include "emitter/simulation/block_curves.h"

namespace sim {

struct PairEnvelopes;

// The pair envelopes laid out for the lanes, for one logic step.
struct PairLanes {
  // Both curves are prepared (not sampled through the general path): lanes can sample them.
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
// `strength`; lanes past the pairs must hold finite differences.
void EvaluatePairLanes(const PairLanes& lanes, float strength, int count, PairBatch* batch);

}  // namespace sim
