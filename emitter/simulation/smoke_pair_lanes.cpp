#include "emitter/simulation/smoke_pair_lanes.h"

#include "emitter/simulation/smoke_pairs.h"

namespace sim {

namespace {

APE_BLOCK_STEP F8 Load(const float* v) {
  F8 lanes;
  std::memcpy(&lanes, v, sizeof(lanes));
  return lanes;
}
APE_BLOCK_STEP void Store(F8 lanes, float* v) {
  std::memcpy(v, &lanes, sizeof(lanes));
}

// Lanes where an envelope acts: present, and strictly inside its range.
APE_BLOCK_STEP I8 Covers(bool present, float minimum, float maximum, F8 r) {
  const I8 inside = (Floats(minimum) < r) & (r < Floats(maximum));
  return present ? inside : I8{};
}

APE_BLOCK_STEP void Evaluate(const PairLanes& lanes, float strength, int count, PairBatch* b) {
  for (int base = 0; base < count; base += blocks::kLanes) {
    const F8 dx = Load(b->X + base), dy = Load(b->Y + base), dz = Load(b->Z + base);
    // Length(d): the squares added in x, y, z order, then the root.
    const F8 r = Sqrt(dx * dx + dy * dy + dz * dz);
    // d / r as D3DXVECTOR3 divides: one reciprocal, then three products.
    const F8 inverse = Floats(1.0f) / r;
    const F8 x = dx * inverse, y = dy * inverse, z = dz * inverse;
    // Coincident particles have no direction between them.
    const I8 apart = r != Floats(0.0f);
    const I8 repels =
        apart & Covers(lanes.HasRepulsion, lanes.RepulsionMinimum, lanes.RepulsionMaximum, r);
    const I8 attracts =
        apart & Covers(lanes.HasAttraction, lanes.AttractionMinimum, lanes.AttractionMaximum, r);
    I8 acts = (repels & 1) | (attracts & 2);
    std::memcpy(b->Acts + base, &acts, sizeof(acts));
    I8 segments{};
    // direction * value * strength, multiplied in that order.
    const F8 s = Floats(strength);
    const F8 repulsion = Sample(lanes.Repulsion, r, segments);
    Store(x * repulsion * s, b->RepulsionX + base);
    Store(y * repulsion * s, b->RepulsionY + base);
    Store(z * repulsion * s, b->RepulsionZ + base);
    const F8 attraction = Sample(lanes.Attraction, r, segments);
    Store(x * attraction * s, b->AttractionX + base);
    Store(y * attraction * s, b->AttractionY + base);
    Store(z * attraction * s, b->AttractionZ + base);
  }
}

APE_BLOCK_AVX2 void EvaluateAvx2(const PairLanes& lanes, float strength, int count,
                                 PairBatch* batch) {
  Evaluate(lanes, strength, count, batch);
}

void EvaluatePlain(const PairLanes& lanes, float strength, int count, PairBatch* batch) {
  Evaluate(lanes, strength, count, batch);
}

const auto kEvaluate = blocks::Choose(&EvaluateAvx2, &EvaluatePlain);

}  // namespace

void PreparePairLanes(const PairEnvelopes& envelopes, PairLanes* lanes) {
  *lanes = PairLanes();
  const DistanceEnvelope& repulsion = envelopes.Repulsion;
  const DistanceEnvelope& attraction = envelopes.Attraction;
  PrepareCurve(repulsion.View, &lanes->Repulsion);
  PrepareCurve(attraction.View, &lanes->Attraction);
  lanes->Usable = lanes->Repulsion.Kind != BlockCurve::Form::General &&
                  lanes->Attraction.Kind != BlockCurve::Form::General;
  lanes->HasRepulsion = repulsion.Envelope != nullptr;
  lanes->HasAttraction = attraction.Envelope != nullptr;
  lanes->RepulsionMinimum = repulsion.Minimum;
  lanes->RepulsionMaximum = repulsion.Maximum;
  lanes->AttractionMinimum = attraction.Minimum;
  lanes->AttractionMaximum = attraction.Maximum;
}

void EvaluatePairLanes(const PairLanes& lanes, float strength, int count, PairBatch* batch) {
  kEvaluate(lanes, strength, count, batch);
}

}  // namespace sim
