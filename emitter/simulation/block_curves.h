// Internal to emitter/simulation. Eight-lane vectors for the simulation's block loops, and envelope
// curves sampled eight x's at a time: a view's prepared segments laid out for the lanes, and the
// lane-by-lane samplers, which do the double operations of EnvelopeSampler::At in the same order
// so that every lane gives its bits. Inlined into loops built both for AVX2 and for the plain
// instruction set (emitter/block_variant.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "channels/envelope/envelope_sampler.h"
#include "emitter/block_tiles.h"

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace sim {

using blocks::F8;
using blocks::Floats;
using blocks::I8;
using blocks::Words;
typedef float F4 __attribute__((vector_size(16)));
typedef double D4 __attribute__((vector_size(32)));
typedef std::int64_t L4 __attribute__((vector_size(32)));

// A curve's prepared segments laid out for eight lanes at once.
struct BlockCurve {
  enum class Form : std::uint8_t {
    Counted,    // at most eight keys: each lane takes the segment after the key x's at or below x
    Segmented,  // more keys: each lane looks its segment up through the view
    General,    // not prepared or smooth: each lane samples through the view
  };
  Form Kind = Form::General;
  // Counted curves.
  int Keys = 0;  // key x's a lane can pass (the lookup's padding never is)
  float KeyX[8] = {};
  double X[9] = {}, Y[9] = {}, Slope[9] = {}, Low[9] = {}, High[9] = {};
  // No segment can leave its span's y range (the spans are checked when the step starts), so the
  // value needs no clamp: only the held ends' NaN (an infinite or NaN x) falls back to their y.
  bool Clampless = false;
  // At most four segments: each field is picked by one permutation of the words below.
  bool Permuted = false;
  std::uint32_t WordsX[8] = {}, WordsY[8] = {}, WordsSlope[8] = {};
  // The previous permuted curve of the step has the same key x's and segment starts, bit for
  // bit: lanes find the same segments in it, at the same distances from their starts.
  bool SameKeysAsPrevious = false;
  EnvelopeSampler View;
};

// Lays out a view for the lanes; the view must stay valid while the curve is used.
void PrepareCurve(const EnvelopeSampler& view, BlockCurve* curve);

APE_BLOCK_STEP D4 Doubles(double v) {
  return D4{v, v, v, v};
}
APE_BLOCK_STEP D4 LowHalf(F8 v) {
  return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), D4);
}
APE_BLOCK_STEP D4 HighHalf(F8 v) {
  return __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), D4);
}
// Each double rounded to float, as a conversion of one value rounds it.
APE_BLOCK_STEP F8 Rounded(D4 low, D4 high) {
  const F4 a = __builtin_convertvector(low, F4);
  const F4 b = __builtin_convertvector(high, F4);
  return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}
// Four lanes at a time where the instruction exists: the compiler may leave a lane loop scalar.
// The same correctly rounded roots either way.
APE_BLOCK_STEP F8 Sqrt(F8 v) {
#if defined(__SSE__)
  const F4 low = _mm_sqrt_ps(__builtin_shufflevector(v, v, 0, 1, 2, 3));
  const F4 high = _mm_sqrt_ps(__builtin_shufflevector(v, v, 4, 5, 6, 7));
  return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
#else
  F8 r;
  APE_BLOCK_UNROLL
  for (int k = 0; k < 8; ++k) r[k] = __builtin_sqrtf(v[k]);
  return r;
#endif
}
APE_BLOCK_STEP D4 Sqrt(D4 v) {
  D4 r;
  APE_BLOCK_UNROLL
  for (int k = 0; k < 4; ++k) r[k] = __builtin_sqrt(v[k]);
  return r;
}

// --- Curves (EnvelopeSampler::AtSegment, lane by lane) ---

APE_BLOCK_STEP D4 OnSegment(D4 x, D4 sx, D4 sy, D4 slope, D4 low, D4 high) {
  const D4 y = sy + (x - sx) * slope;
  return y >= low ? (high < y ? high : y) : low;
}

// Without a clamp: only a held end gives NaN (its zero slope times an infinite distance), and
// the clamp would give its y.
APE_BLOCK_STEP D4 OnSpan(D4 x, D4 sx, D4 sy, D4 slope) {
  const D4 y = sy + (x - sx) * slope;
  return y == y ? y : sy;
}

// The number of key x's at or below x, lane by lane (NaN passes none).
APE_BLOCK_STEP I8 SegmentsOf(const BlockCurve& c, F8 x) {
  I8 k{};
  for (int i = 0; i < c.Keys; ++i) k -= x >= c.KeyX[i];
  return k;
}

// Field `words` of segment k for the lanes `first` to `first` + 3: each double's two words.
APE_BLOCK_STEP D4 Picked(const std::uint32_t (&words)[8], I8 k, int first) {
  Words table;
  std::memcpy(&table, words, sizeof(table));
  const I8 pairs = first == 0 ? __builtin_shufflevector(k, k, 0, 0, 1, 1, 2, 2, 3, 3)
                              : __builtin_shufflevector(k, k, 4, 4, 5, 5, 6, 6, 7, 7);
  const I8 index = pairs * 2 + I8{0, 1, 0, 1, 0, 1, 0, 1};
#if defined(__clang__)
  // Clang has no permute by a vector of indices; the same words (indices taken modulo 8, as the
  // permute takes them), picked one lane at a time.
  Words picked;
  for (int i = 0; i < 8; ++i) picked[i] = table[index[i] & 7];
  return __builtin_bit_cast(D4, picked);
#else
  return __builtin_bit_cast(D4, __builtin_shuffle(table, __builtin_bit_cast(Words, index)));
#endif
}

// The segment's fields taken lane by lane: as the keys ascend, the last key a lane passes names
// its segment.
APE_BLOCK_STEP D4 Chained(const BlockCurve& c, D4 x) {
  D4 sx = Doubles(c.X[0]), sy = Doubles(c.Y[0]), slope = Doubles(c.Slope[0]);
  D4 low = Doubles(c.Low[0]), high = Doubles(c.High[0]);
  for (int i = 0; i < c.Keys; ++i) {
    const L4 past = x >= static_cast<double>(c.KeyX[i]);
    sx = past ? Doubles(c.X[i + 1]) : sx;
    sy = past ? Doubles(c.Y[i + 1]) : sy;
    slope = past ? Doubles(c.Slope[i + 1]) : slope;
    if (c.Clampless) continue;
    low = past ? Doubles(c.Low[i + 1]) : low;
    high = past ? Doubles(c.High[i + 1]) : high;
  }
  return c.Clampless ? OnSpan(x, sx, sy, slope) : OnSegment(x, sx, sy, slope, low, high);
}

APE_BLOCK_STEP D4 Segmented(const BlockCurve& c, F8 x, int first) {
  const EnvelopeSegment* segments = c.View.GetSegments();
  D4 sx, sy, slope, low, high;
  for (int k = 0; k < 4; ++k) {
    const EnvelopeSegment& s = segments[c.View.SegmentOf(x[first + k])];
    sx[k] = s.X;
    sy[k] = s.Y;
    slope[k] = s.Slope;
    low[k] = s.Low;
    high[k] = s.High;
  }
  const D4 xd = first == 0 ? LowHalf(x) : HighHalf(x);
  return OnSegment(xd, sx, sy, slope, low, high);
}

// What a permuted curve found for the lanes' x's: each lane's segment and x less the segment's
// start (in the low and the high half). A curve with the same key x's and starts takes them.
struct SegmentLookup {
  I8 Segments{};
  D4 Low{}, High{};
};

// x - start where x is finite: with the prepared slopes (finite) the value then has no NaN to
// settle. A non-finite x (NaN included) lies on a held end, whose slope is 0: there -0 gives
// Y + -0 * 0, the end's y to the bit, where x - start would make the NaN of zero times infinity
// that OnSpan turns into that y.
APE_BLOCK_STEP D4 Distance(D4 x, D4 start) {
  return x - x == 0.0 ? x - start : Doubles(-0.0);
}

APE_BLOCK_STEP SegmentLookup Find(const BlockCurve& c, F8 x) {
  SegmentLookup found;
  found.Segments = SegmentsOf(c, x);
  found.Low = Distance(LowHalf(x), Picked(c.WordsX, found.Segments, 0));
  found.High = Distance(HighHalf(x), Picked(c.WordsX, found.Segments, 4));
  return found;
}

// The curve at x. `found` holds what the previous permuted curve found; a curve with the same key
// x's takes it, and a permuted curve leaves its own.
APE_BLOCK_STEP F8 Sample(const BlockCurve& c, F8 x, SegmentLookup& found) {
  if (c.Kind == BlockCurve::Form::Counted) {
    if (!c.Permuted) return Rounded(Chained(c, LowHalf(x)), Chained(c, HighHalf(x)));
    if (!c.SameKeysAsPrevious) found = Find(c, x);
    const I8 k = found.Segments;
    // OnSpan's value, its NaN already settled by the distance.
    const D4 low = Picked(c.WordsY, k, 0) + found.Low * Picked(c.WordsSlope, k, 0);
    const D4 high = Picked(c.WordsY, k, 4) + found.High * Picked(c.WordsSlope, k, 4);
    return Rounded(low, high);
  }
  if (c.Kind == BlockCurve::Form::Segmented) return Rounded(Segmented(c, x, 0), Segmented(c, x, 4));
  F8 v;
  for (int k = 0; k < 8; ++k) v[k] = c.View.At(x[k]);
  return v;
}

// ColorLowByte, lane by lane.
APE_BLOCK_STEP Words LowByte(F8 v) {
  const F8 lowest = Floats(-2147483648.0f);
  F8 held = v > lowest ? v : lowest;
  held = held < 255.0f ? held : Floats(255.0f);
  return __builtin_bit_cast(Words, __builtin_convertvector(held, I8)) & 255u;
}

// The colour (A8R8G8B8) of the alpha, red, green and blue curves (curves[1] to curves[4]) at x,
// after curves[0] was sampled at x with `found`. Sampled in that order, one statement each: a
// curve may take what the one before it found.
APE_BLOCK_STEP Words Color(const BlockCurve (&curves)[5], F8 x, SegmentLookup& found) {
  const Words alpha = LowByte(Sample(curves[1], x, found));
  const Words red = LowByte(Sample(curves[2], x, found));
  const Words green = LowByte(Sample(curves[3], x, found));
  const Words blue = LowByte(Sample(curves[4], x, found));
  return alpha << 24 | red << 16 | green << 8 | blue;
}

}  // namespace sim
