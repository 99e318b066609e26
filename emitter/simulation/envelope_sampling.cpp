/*
 * Binds the five main envelope members to their links, takes their per-step views with a flat
 * segment for any absent one, and packs clamped colours. The views also record which colour view
 * may reuse the segment found by the one sampled before it, in the order alpha, red, green, blue.
 */
#include "emitter/simulation/envelope_sampling.h"

#include <algorithm>

#include "channels/envelope/envelope_storage.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_reading.h"
#include "emitter/link_table.h"

namespace sim {

void HoldMainEnvelopes(Tev_AdvancedParticleEmitter& e) {
  e.SizeEnvelope = LinkAs<Tev_EnvelopeStorage>(e, kLinkSizeEnvelope);
  e.AlphaEnvelope = LinkAs<Tev_EnvelopeStorage>(e, kLinkVertexAlphaEnvelope);
  e.RedEnvelope = LinkAs<Tev_EnvelopeStorage>(e, kLinkRedColorEnvelope);
  e.GreenEnvelope = LinkAs<Tev_EnvelopeStorage>(e, kLinkGreenColorEnvelope);
  e.BlueEnvelope = LinkAs<Tev_EnvelopeStorage>(e, kLinkBlueColorEnvelope);
}

MainEnvelopeViews TakeMainEnvelopeViews(const Tev_AdvancedParticleEmitter& e) {
  static constexpr EnvelopeSegment kOne{0.0, 1.0, 0.0, 1.0, 1.0};
  static constexpr EnvelopeSegment kZero{};
  // An absent envelope is sampled through a view of one flat segment: size gives 1 everywhere,
  // colour 0.
  const auto view = [](const Tev_EnvelopeStorage* envelope, const EnvelopeSegment& absent) {
    return envelope ? envelope->GetSampler() : EnvelopeSampler(absent);
  };
  MainEnvelopeViews views{view(e.SizeEnvelope, kOne), view(e.AlphaEnvelope, kZero),
                          view(e.RedEnvelope, kZero), view(e.GreenEnvelope, kZero),
                          view(e.BlueEnvelope, kZero)};
  // Each flag compares a view with the one LiveColor samples just before it, so the chain must
  // follow that order; alpha always finds its own segment.
  views.RedSharesAlpha = views.Red.SharesLookupWith(views.Alpha);
  views.GreenSharesRed = views.Green.SharesLookupWith(views.Red);
  views.BlueSharesGreen = views.Blue.SharesLookupWith(views.Green);
  return views;
}

std::uint32_t PackColorClamped(std::int32_t alpha, std::int32_t red, std::int32_t green,
                               std::int32_t blue) {
  // Clamping before packing: 300 becomes 255 and -1 becomes 0, where the low bits alone would give
  // 44 and 255.
  const auto clamp = [](std::int32_t c) { return std::clamp(c, 0, 255); };
  return PackColorLowBits(clamp(alpha), clamp(red), clamp(green), clamp(blue));
}

}  // namespace sim
