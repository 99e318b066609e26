/*
 * Lists the grid entries within reach of one entry and evaluates smoke pair forces eight lanes at
 * a time. ListNear forwards to a search picked once between the AVX2 and plain builds. Both builds
 * append partner indexes in whole blocks, move the count only by the near lanes, and return -1
 * when a block would pass the capacity. PreparePairLanes must run before EvaluatePairLanes: it
 * fills the curves and ranges the lanes read and sets Usable, which callers must check, since
 * evaluation always takes the AVX2 path. Evaluation stores forces for every lane and leaves the
 * Acts bits to say which of them apply.
 */
#include "emitter/simulation/smoke_pair_lanes.h"

#include <algorithm>
#include <array>
#include <bit>

#include "emitter/simulation/smoke_pairs.h"

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace sim {

namespace {

// Every lane written, only the near ones kept: no branch on a lane.
APE_BLOCK_STEP int ListNearPlain(const GridEntries& e, int from, const EntrySpan* spans,
                                 int spanCount, float reachSquared, std::int32_t* lower, int n,
                                 int capacity) {
  const float px = e.X[from], py = e.Y[from], pz = e.Z[from];
  for (int s = 0; s < spanCount; ++s) {
    const int end = spans[s].End;
    for (int base = spans[s].Begin; base < end; base += blocks::kLanes) {
      // The check comes before the block because every lane of it is written to lower, near or
      // not.
      if (n + blocks::kLanes > capacity) return -1;
      const int lanes = std::min(blocks::kLanes, end - base);
      std::int32_t near[blocks::kLanes];
      for (int k = 0; k < blocks::kLanes; ++k) {
        const float dx = px - e.X[base + k];
        const float dy = py - e.Y[base + k];
        const float dz = pz - e.Z[base + k];
        // Lanes past the span's end read the entries after it, where the grid keeps a block of
        // room, and the k < lanes term clears them.
        near[k] = (dx * dx + dy * dy + dz * dz < reachSquared) & (k < lanes);
      }
      for (int k = 0; k < blocks::kLanes; ++k) {
        // Each lane is written at lower[n], but n moves only for a near one, so the next lane
        // overwrites a far one. With near flags 1, 0, 1, the indexes of lanes 0 and 2 end up at n
        // and n+1.
        lower[n] = e.Index[base + k];
        n += near[k];
      }
    }
  }
  return n;
}

#ifdef APE_BLOCK_AVX2_BUILD
// Per 8-bit mask, the positions of its set bits in ascending order, four bits each.
constexpr std::array<std::uint32_t, 256> PackedLaneTable() {
  std::array<std::uint32_t, 256> table{};
  // For example, mask 5 (lanes 0 and 2) puts 0 in bits 0-3 and 2 in bits 4-7, giving 0x20.
  // Unfilled nibbles stay 0.
  for (unsigned mask = 0; mask < 256; ++mask) {
    int slot = 0;
    for (unsigned lane = 0; lane < 8; ++lane)
      if (mask >> lane & 1u) table[mask] |= lane << (4 * slot++);
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kPackedLanes = PackedLaneTable();

// The near lanes' indexes packed to the front of one vector by a permutation, and stored whole.
APE_BLOCK_AVX2 int ListNearAvx2(const GridEntries& e, int from, const EntrySpan* spans,
                                int spanCount, float reachSquared, std::int32_t* lower, int n,
                                int capacity) {
  const __m256 px = _mm256_set1_ps(e.X[from]);
  const __m256 py = _mm256_set1_ps(e.Y[from]);
  const __m256 pz = _mm256_set1_ps(e.Z[from]);
  const __m256 reach = _mm256_set1_ps(reachSquared);
  // Shifting the broadcast table word by these amounts and keeping three bits tells each output
  // lane which source lane to take.
  const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
  const __m256i laneBits = _mm256_set1_epi32(7);
  for (int s = 0; s < spanCount; ++s) {
    const int end = spans[s].End;
    for (int base = spans[s].Begin; base < end; base += blocks::kLanes) {
      if (n + blocks::kLanes > capacity) return -1;
      const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(e.X + base));
      const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(e.Y + base));
      const __m256 dz = _mm256_sub_ps(pz, _mm256_loadu_ps(e.Z + base));
      const __m256 squared = _mm256_add_ps(
          _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
      const int lanes = std::min(blocks::kLanes, end - base);
      // Bits for lanes past the span are masked off. Since lanes is at most 8, the shift stays
      // well inside the unsigned width.
      const unsigned near =
          static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(squared, reach, _CMP_LT_OQ))) &
          ((1u << lanes) - 1u);
      const __m256i order = _mm256_and_si256(
          _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kPackedLanes[near])), shifts),
          laneBits);
      const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.Index + base));
      // All eight lanes are stored. Those past popcount(near) hold lane 0's index and are
      // overwritten by the next block or left beyond n.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(lower + n),
                          _mm256_permutevar8x32_epi32(index, order));
      n += std::popcount(near);
    }
  }
  return n;
}
#else
// Without the AVX2 build, both choices run the plain search.
int ListNearAvx2(const GridEntries& e, int from, const EntrySpan* spans, int spanCount,
                 float reachSquared, std::int32_t* lower, int n, int capacity) {
  return ListNearPlain(e, from, spans, spanCount, reachSquared, lower, n, capacity);
}
#endif

int ListNearBase(const GridEntries& e, int from, const EntrySpan* spans, int spanCount,
                 float reachSquared, std::int32_t* lower, int n, int capacity) {
  return ListNearPlain(e, from, spans, spanCount, reachSquared, lower, n, capacity);
}

// The variant is chosen once, when this constant is initialized, and ListNear calls whichever one
// it holds.
const auto kListNear = blocks::Choose(&ListNearAvx2, &ListNearBase);

// Copying through memcpy lets loads and stores use the batch arrays at any alignment.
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
  // Both comparisons are strict, so an r equal to either end of the range does not act.
  const I8 inside = (Floats(minimum) < r) & (r < Floats(maximum));
  return present ? inside : I8{};
}

APE_BLOCK_STEP void Evaluate(const PairLanes& lanes, float strength, int count, PairBatch* b) {
  // Because count is a multiple of eight, each block fills whole vectors of the batch arrays.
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
    // Acts is packed the same way as by the pair-by-pair path in EvaluateListed, so its reader
    // need not know which path ran.
    I8 acts = (repels & 1) | (attracts & 2);
    std::memcpy(b->Acts + base, &acts, sizeof(acts));
    SegmentLookup found;
    // direction * value * strength, multiplied in that order.
    const F8 s = Floats(strength);
    // Both curves are sampled and stored on every lane, even where they do not act or r is zero.
    // Acts decides which values are used.
    const F8 repulsion = Sample(lanes.Repulsion, r, found);
    Store(x * repulsion * s, b->RepulsionX + base);
    Store(y * repulsion * s, b->RepulsionY + base);
    Store(z * repulsion * s, b->RepulsionZ + base);
    const F8 attraction = Sample(lanes.Attraction, r, found);
    Store(x * attraction * s, b->AttractionX + base);
    Store(y * attraction * s, b->AttractionY + base);
    Store(z * attraction * s, b->AttractionZ + base);
  }
}

// Eight-lane vectors of the plain instruction set take longer than the pairs one by one: only
// the AVX2 build evaluates lanes.
APE_BLOCK_AVX2 void EvaluateAvx2(const PairLanes& lanes, float strength, int count,
                                 PairBatch* batch) {
  Evaluate(lanes, strength, count, batch);
}

}  // namespace

void PreparePairLanes(const PairEnvelopes& envelopes, PairLanes* lanes) {
  *lanes = PairLanes();
  const DistanceEnvelope& repulsion = envelopes.Repulsion;
  const DistanceEnvelope& attraction = envelopes.Attraction;
  PrepareCurve(repulsion.View, &lanes->Repulsion);
  PrepareCurve(attraction.View, &lanes->Attraction);
  // Usable is false whenever either prepared curve is of the general form.
  lanes->Usable = blocks::UseAvx2() && lanes->Repulsion.Kind != BlockCurve::Form::General &&
                  lanes->Attraction.Kind != BlockCurve::Form::General;
  lanes->HasRepulsion = repulsion.Envelope != nullptr;
  lanes->HasAttraction = attraction.Envelope != nullptr;
  lanes->RepulsionMinimum = repulsion.Minimum;
  lanes->RepulsionMaximum = repulsion.Maximum;
  lanes->AttractionMinimum = attraction.Minimum;
  lanes->AttractionMaximum = attraction.Maximum;
}

void EvaluatePairLanes(const PairLanes& lanes, float strength, int count, PairBatch* batch) {
  // This takes the AVX2 path unconditionally, so callers run it only when lanes.Usable is set.
  EvaluateAvx2(lanes, strength, count, batch);
}

int ListNear(const GridEntries& entries, int from, const EntrySpan* spans, int spanCount,
             float reachSquared, std::int32_t* lower, int n, int capacity) {
  return kListNear(entries, from, spans, spanCount, reachSquared, lower, n, capacity);
}

}  // namespace sim
