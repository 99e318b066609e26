#include "emitter/simulation/block_curves.h"

namespace sim {

namespace {

// Whether segment s, over x from `from` to `to`, stays within its y range without the clamp.
// The value Y + (x - X) * Slope, rounded at every operation, is monotonic in x, so it lies
// between its values at the span's two ends.
bool StaysInRange(const EnvelopeSegment& s, float from, float to) {
  const auto at = [&s](float x) { return s.Y + (static_cast<double>(x) - s.X) * s.Slope; };
  const auto within = [&s](double y) { return y >= s.Low && y <= s.High; };
  return within(at(from)) && within(at(to));
}

}  // namespace

void PrepareCurve(const EnvelopeSampler& view, BlockCurve* curve) {
  curve->View = view;
  const EnvelopeSampler::Lookup lookup = view.GetLookup();
  if (lookup == EnvelopeSampler::Lookup::General) {
    curve->Kind = BlockCurve::Form::General;
    return;
  }
  if (lookup != EnvelopeSampler::Lookup::Count4 && lookup != EnvelopeSampler::Lookup::Count8) {
    curve->Kind = BlockCurve::Form::Segmented;
    return;
  }
  curve->Kind = BlockCurve::Form::Counted;
  curve->Keys = view.GetKeyCount();
  const float* keyX = view.GetKeyX();
  const EnvelopeSegment* segments = view.GetSegments();
  curve->Clampless = true;
  for (int i = 0; i <= curve->Keys; ++i) {
    const EnvelopeSegment& s = segments[i];
    if (i < curve->Keys) curve->KeyX[i] = keyX[i];
    curve->X[i] = s.X;
    curve->Y[i] = s.Y;
    curve->Slope[i] = s.Slope;
    curve->Low[i] = s.Low;
    curve->High[i] = s.High;
    // The held ends give their y (OnSpan turns a non-finite x's NaN into it; a permuted curve's
    // Distance makes none); a span between equal key x's is never taken.
    const bool interior = i > 0 && i < curve->Keys && keyX[i - 1] < keyX[i];
    if (interior && !StaysInRange(s, keyX[i - 1], keyX[i])) curve->Clampless = false;
  }
  curve->Permuted = curve->Clampless && curve->Keys <= 3;
  for (int i = 0; curve->Permuted && i <= curve->Keys; ++i) {
    std::memcpy(&curve->WordsX[2 * i], &curve->X[i], sizeof(double));
    std::memcpy(&curve->WordsY[2 * i], &curve->Y[i], sizeof(double));
    std::memcpy(&curve->WordsSlope[2 * i], &curve->Slope[i], sizeof(double));
  }
}

}  // namespace sim
