// Size and colour over a particle's life, and the whole update of a particle stuck to a surface.
#include "channels/envelope/envelope_storage.h"
#include "channels/smoke/smoke_settings.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_reading.h"
#include "emitter/simulation/envelope_sampling.h"
#include "emitter/simulation/facing.h"

namespace {

float NotNegative(float size) {
  return size < 0.0f ? 0.0f : size;
}

float ValueOr(Tev_EnvelopeStorage* envelope, float x, float absent) {
  return envelope ? envelope->GetEnvelopeValue(x) : absent;
}

// A captured colour byte scaled by an offset envelope (when present) at the attached fraction u.
std::int32_t ScaledByte(std::int32_t captured, Tev_EnvelopeStorage* envelope, float u) {
  if (!envelope) return captured;
  return TruncateToInt(static_cast<float>(captured) * envelope->GetEnvelopeValue(u));
}

}  // namespace

void Tev_AdvancedParticleEmitter::ApplySizeEnvelope(Particle& p) {
  if (!p.Sliding) {
    p.Size = sim::LiveSize(Step.Envelopes, p);
    return;
  }
  // Sliding: the envelope is an offset added to the multiplier and the size captured on contact.
  // Within a logic step through a view taken once, the same curve sampled the same way.
  const EnvelopeSampler* view = SlidingSizeOffsetView();
  const float offset = view ? view->At(p.NormalizedAge)
                            : ValueOr(Frame.SlidingSizeOffsetEnvelope, p.NormalizedAge, 0.0f);
  p.Size = NotNegative(offset + p.SizeMultiplier + p.AttachSize);
}

const EnvelopeSampler* Tev_AdvancedParticleEmitter::SlidingSizeOffsetView() {
  Tev_EnvelopeStorage* envelope = Frame.SlidingSizeOffsetEnvelope;
  if (envelope && Step.EnvelopesTaken && !Step.SlidingSizeTaken) {
    Step.SlidingSizeOffset = envelope->GetSampler();
    Step.SlidingSizeTaken = true;
  }
  return Step.SlidingSizeTaken ? &Step.SlidingSizeOffset : nullptr;
}

void Tev_AdvancedParticleEmitter::ApplyColorEnvelopes(Particle& p) {
  // Smoke debug colours are written by the smoke collision instead.
  if (SmokeEnabled && Frame.SmokeSettings->DebugColours) return;
  p.Color = sim::LiveColor(Step.Envelopes, p.NormalizedAge);
}

void Tev_AdvancedParticleEmitter::UpdateAttachedParticle(Particle& p) {
  VerticesDirty = true;
  // Without an attached lifespan the particle keeps its look until the pool is rebuilt.
  if (AttachedLifespan <= 0.0f) return;
  if (p.Age > AttachedLifespan) {
    p.Active = false;
    p.Attached = false;
    return;
  }
  const float u = p.Age / AttachedLifespan;

  if (!AlignToNormals) sim::FaceLookAt(p, LookAtLocal, LookAt);

  const float base = p.SizeMultiplier * p.AttachSize;
  float size = base;
  if (Frame.AttachedSizeOffsetEnvelope) {
    const float offset = Frame.AttachedSizeOffsetEnvelope->GetEnvelopeValue(u);
    size = AttachedSizeOffsetAdditive ? base + offset : base * offset;
  }
  p.Size = NotNegative(size);

  p.Color = sim::PackColorClamped(ScaledByte(p.AttachAlpha, Frame.AttachedAlphaOffsetEnvelope, u),
                                  ScaledByte(p.AttachRed, Frame.AttachedRedOffsetEnvelope, u),
                                  ScaledByte(p.AttachGreen, Frame.AttachedGreenOffsetEnvelope, u),
                                  ScaledByte(p.AttachBlue, Frame.AttachedBlueOffsetEnvelope, u));
}
