// The live update and what follows a particle over its life: death, forces, the speed limit and
// spin under the time scale, colour and size envelopes, the smoke forces, the attached update, and
// the drawn state between logic steps.
#include <optional>

#include "emitter/tests/emitter_fixture.h"

namespace {

// Particles placed by hand, no births, 50 logic steps per second.
class LiveUpdate : public EmitterTest {
 protected:
  void SetUp() override { LinkBasics(4.0f, 50.0f, 0.0f); }
};

// Each step adds the force times the scale twice; the limit (times the scale) cuts only a strictly
// faster velocity, keeping its direction. The spin angle grows by the scaled speed and is reset
// (not wrapped) strictly beyond +-360; "SpinStart" alone switches spin on. The colour is each
// envelope truncated, capped at 255 and packed by its low eight bits; a missing one gives 0. The
// attractors (each link, skipping an empty one) are summed at the new position and act in the next
// step; a sliding particle is immune only with "Sliding Particles Attractor Immunity?".
TEST_F(LiveUpdate, OneStepAddsScaledForcesLimitsTheSpeedSpinsColoursAndGathersAttractors) {
  // Limit: negative for no "Maximum Speed" link.
  // clang-format off
  const struct { float Limit, Scaler; D3DXVECTOR3 Velocity, Expected;
                 float Angle, Speed, Turned; } cases[] = {
      {-1, 2, {0, 0, 0}, {0, -4, 0}, 10, 1.5f, 13}, {-1, 1, {0, 600, 0}, {0, 599, 0}, 359, 2, 0},
      {5, 1, {3, 5, 0}, {3, 4, 0}, -359, -2, 0}, {5, 1, {0, 7, 0}, {0, 5, 0}, 358, 2, 360},
      {5, 1, {6, 9, 0}, {3, 4, 0}, 0, 0, 0}, {5, 2, {0, 14, 0}, {0, 10, 0}, 0, 0, 0}};
  // clang-format on
  SetVector(kLinkGlobalForce, {0.0f, -1.0f, 0.0f});
  SetValue(kLinkSpinStart, 0.0f);
  SetEnvelope(kLinkVertexAlphaEnvelope, {{0.0f, 300.0f}});
  SetEnvelope(kLinkRedColorEnvelope, {{0.0f, 128.9f}});
  SetEnvelope(kLinkGreenColorEnvelope, {{0.0f, -1.0f}});
  auto* attractor = Make<Tev_AdvPE_Attractor>();
  attractor->Position = {5.0f, 0.0f, 0.0f};
  for (Tev_AdvPE_Attractor* a : {attractor, static_cast<Tev_AdvPE_Attractor*>(nullptr), attractor})
    ASSERT_TRUE(emitter->AddChild(kLinkAttractors, a));
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Angle);
    c.Limit < 0.0f ? Unlink(kLinkMaximumSpeed) : (void)SetValue(kLinkMaximumSpeed, c.Limit);
    SetValue(kLinkSimulationScaler, c.Scaler);
    Particle& p = PlaceParticle(0, kZero, c.Velocity);
    p.SpinAngle = c.Angle, p.SpinSpeed = c.Speed, p.Color = 0x12345678u;
    PlaceParticle(1, kZero, kZero).Sliding = true;
    StepOnce();
    ExpectNear(P(0).Velocity, c.Expected);
    EXPECT_EQ(P(0).Position, P(0).Velocity);
    EXPECT_EQ(P(0).SpinAngle, c.Turned);
    EXPECT_EQ(P(0).Color, 0xFF80FF00u);
    EXPECT_EQ(P(0).AttractorForce, attractor->GetForceAtPosition(P(0).Position) * 2.0f);
    EXPECT_NE(P(1).AttractorForce, kZero);
  }
  SetValues(kLinkSlidingAttractorImmunity, 1.0f, kLinkSimulationScaler, 0.5f);
  Unlink(kLinkMaximumSpeed);
  const D3DXVECTOR3 before = P(0).Velocity, pull = P(0).AttractorForce;
  StepOnce();
  ExpectNear(P(0).Velocity, before + (D3DXVECTOR3(0.0f, -1.0f, 0.0f) + pull) * 0.25f);
  EXPECT_EQ(P(1).AttractorForce, kZero);
}

// Multiplier 1.5 at mid-life; sliding: offset + multiplier + captured size 0.5.
TEST_F(LiveUpdate, SizeIsTheEnvelopeTimesTheMultiplierOrTheSlidingSumAndNeverNegative) {
  // clang-format off
  const struct { bool Sliding; std::optional<Keys> Envelope; float Expected; } cases[] = {
      {false, Keys{{0, 0}, {0.5f, 2}, {1, 0}}, 3.0f}, {false, Keys{{0, -1}}, 0.0f},
      {false, std::nullopt, 1.5f}, {true, std::nullopt, 2.0f}, {true, Keys{{0, 0.3f}}, 2.3f},
      {true, Keys{{0, -5}}, 0.0f}, {true, Keys{{0, 0}, {1, 0.6f}}, 2.3f}};
  // clang-format on
  for (const auto& c : cases) {
    const int link = c.Sliding ? kLinkSlidingSizeOffsetEnvelope : kLinkSizeEnvelope;
    c.Envelope ? (void)SetEnvelope(link, *c.Envelope) : Unlink(link);
    emitter->Initialize();
    Particle& p = PlaceParticle(0, kZero, kZero, 1.0f);
    p.Sliding = c.Sliding, p.SizeMultiplier = 1.5f, p.AttachSize = 0.5f;
    RunFrame(500.0);
    EXPECT_FLOAT_EQ(P(0).Size, c.Expected);
  }
}

// Strength 2 (its envelope at the lower index's age 0.5), a pair at distance d along x. The lower
// index gathers its share for its next step; the higher one uses its share in the same step.
TEST_F(LiveUpdate, SmokePairsActOnceEquallyAndOppositelyStrictlyInsideTheEnvelopesRange) {
  // Force: on the lower index, along x. Distances 0.5 and 2 are the range's ends, 0 coincident.
  constexpr int kRepulsion = Smoke::kLinkRepulsionEnvelope;
  // clang-format off
  const struct { int Envelope; float Distance; bool PartnerActive; float Force; } cases[] = {
      {kRepulsion, 1.0f, true, -6.0f}, {kRepulsion, 0.5f, true, 0.0f},
      {kRepulsion, 2.0f, true, 0.0f}, {kRepulsion, 0.0f, true, 0.0f},
      {kRepulsion, 1.0f, false, 0.0f}, {Smoke::kLinkAttractionEnvelope, 1.0f, true, 6.0f}};
  // clang-format on
  Start();
  for (const auto& c : cases) {
    LinkSmoke();
    SetSmokeEnvelope(Smoke::kLinkForceStrengthEnvelope, {{0.0f, 0.0f}, {1.0f, 4.0f}});
    SetSmokeEnvelope(c.Envelope, {{0.5f, 3.0f}, {2.0f, 3.0f}});
    PlaceParticle(0, kZero, kZero, 2.0f).Age = 1.0f - StepSeconds();
    PlaceParticle(1, {c.Distance, 0.0f, 0.0f}, kZero).Active = c.PartnerActive;
    StepOnce();
    ExpectNear(P(0).SmokeForce, {c.Force, 0.0f, 0.0f}, 1e-4f);
    ExpectNear(P(1).Velocity, {c.PartnerActive ? -c.Force : 0.0f, 0.0f, 0.0f}, 1e-4f);
  }
}

// Drag applies below 1 (faded by age when asked), even without a strength envelope, which leaves
// every pair force out; the global force and the limit fade with age when asked.
TEST_F(LiveUpdate, SmokeDragAndFadesScaleWithAge) {
  // Expected at normalized age 0.75.
  // clang-format off
  const struct { float Drag, DragFades, ForceFades, SpeedFades; D3DXVECTOR3 Velocity, Expected; }
      cases[] = {{0.5f, 0, 0, 0, {0, 0, 4}, {0, 0, 2}}, {0.5f, 1, 0, 0, {0, 0, 4}, {0, 0, 0.5f}},
                 {1.0f, 0, 1, 0, {0, 0, 0}, {0, -2, 0}}, {1.0f, 0, 0, 1, {0, 0, 9}, {0, 0, 2.5f}}};
  // clang-format on
  SetValue(kLinkMaximumSpeed, 10.0f);
  LinkSmoke();
  SetSmokeEnvelope(Smoke::kLinkRepulsionEnvelope, {{0.0f, 1.0f}, {2.0f, 1.0f}});
  Start();
  for (const auto& c : cases) {
    SetSmokeValues(Smoke::kLinkDrag, c.Drag, Smoke::kLinkDragFadesWithAge, c.DragFades,
                   Smoke::kLinkGlobalForceFadesWithAge, c.ForceFades,
                   Smoke::kLinkMaxSpeedFadesWithAge, c.SpeedFades);
    SetVector(kLinkGlobalForce, {0.0f, c.ForceFades ? -8.0f : 0.0f, 0.0f});
    PlaceParticle(0, kZero, c.Velocity, 1.0f).Age = 0.75f - StepSeconds();
    PlaceParticle(1, {1.0f, 0.0f, 0.0f}, kZero);
    StepOnce();
    ExpectNear(P(0).Velocity, c.Expected, 1e-4f);
    EXPECT_EQ(P(0).SmokeForce, kZero);
  }
}

// Switching smoke off leaves no smoke force behind: the particle moves by the global force alone
// from the next step on, whether the settings go away or "Smoke?" turns off.
TEST_F(LiveUpdate, NoSmokeForceOutlivesSmoke) {
  Start();
  for (bool unlink : {false, true}) {
    LinkSmoke();
    SetSmokeEnvelope(Smoke::kLinkForceStrengthEnvelope, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    SetSmokeEnvelope(Smoke::kLinkRepulsionEnvelope, {{0.0f, 2.0f}, {4.0f, 2.0f}});
    SetVector(kLinkGlobalForce, {0.0f, -1.0f, 0.0f});
    PlaceParticle(0, kZero, kZero);
    PlaceParticle(1, {1.0f, 0.0f, 0.0f}, kZero);
    StepOnce();
    ASSERT_NE(P(0).SmokeForce, kZero) << unlink;
    unlink ? Unlink(kLinkSmokeSettings) : (void)SetValue(kLinkSmoke, 0.0f);
    const D3DXVECTOR3 before = P(0).Velocity;
    StepOnce();
    EXPECT_EQ(P(0).SmokeForce, kZero) << unlink;
    EXPECT_EQ(P(0).Velocity, before + D3DXVECTOR3(0.0f, -1.0f, 0.0f)) << unlink;
  }
}

// A record attached at (1, 2, 3) with captured bytes 200, 100, 50, 10 and size 2 at multiplier
// 1.5. Its look is the captured one scaled by the offset envelopes at the attached life's fraction
// u (factors clamped to 0..255; the size one scales, or is added), facing by LookAt; it ends after
// its attached lifespan. Each row runs 1 s of its 4 s life (u = 0.25); then one lives it out. A
// free particle, too, lives while its age equals its lifespan and ends after.
TEST_F(LiveUpdate, AnAttachedParticleFollowsItsOffsetEnvelopesAndEveryOneEndsAfterItsLife) {
  // clang-format off
  const struct { Keys Factor, Offset; bool Additive; std::uint32_t Alpha; float Size; } cases[] = {
      {{{0, 0}, {1, 1}}, {{0, 0}, {1, 4}}, false, 50u, 3.0f},
      {{{0, 1.5f}}, {{0, 0.5f}}, false, 255u, 1.5f}, {{{0, -0.5f}}, {{0, 0.5f}}, true, 0u, 3.5f},
      {{{0, 0.5f}}, {{0, -4}}, true, 100u, 0.0f}};
  // clang-format on
  SetValues(kLinkAttachedLifespan, 4.0f, kLinkLookAtLocal, 1.0f);
  SetVector(kLinkLookAt, {0.0f, 1.0f, 0.0f});
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Alpha);
    SetEnvelope(kLinkAttachedAlphaOffsetEnvelope, c.Factor);
    SetEnvelope(kLinkAttachedSizeOffsetEnvelope, c.Offset);
    SetValue(kLinkAttachedSizeOffsetAdditive, c.Additive ? 1.0f : 0.0f);
    Particle& p = PlaceParticle(0, {1.0f, 2.0f, 3.0f}, kZero);
    p.Attached = true;
    p.AttachAlpha = 200, p.AttachRed = 100, p.AttachGreen = 50, p.AttachBlue = 10;
    p.AttachSize = 2.0f, p.SizeMultiplier = 1.5f;
    RunFrame(1000.0);
    EXPECT_EQ(P(0).Color, (c.Alpha << 24) | (100u << 16) | (50u << 8) | 10u);
    EXPECT_EQ(P(0).Size, c.Size);
    EXPECT_EQ(P(0).Position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(P(0).LookAtPoint, D3DXVECTOR3(1.0f, 3.0f, 3.0f));
  }
  PlaceParticle(0, {1.0f, 2.0f, 3.0f}, kZero).Attached = true;
  PlaceParticle(1, kZero, kZero, 4.0f);  // a free one as long
  RunFrames(4, 1000.0);
  EXPECT_TRUE(P(0).Active && P(0).Attached && P(1).Active);  // u = 1
  EXPECT_EQ(P(1).NormalizedAge, 1.0f);
  RunFrame(20.0);
  EXPECT_FALSE(P(0).Active || P(0).Attached || P(1).Active);
}

// Position (1, 0, 0), velocity (0, 2, 0), t = 0.5: drawn at (1, 1, 0), inactive or not; LookAt
// (0, 0, 5); surface normal (0, 0, -1).
TEST_F(LiveUpdate, InterpolationDrawsAFractionOfTheNextStepAheadAndFacesByTheRules) {
  // clang-format off
  const struct { bool Local, Align, Sliding, Attached; D3DXVECTOR3 Expected; } cases[] = {
      {false, false, false, false, {0, 0, 5}}, {true, false, false, false, {1, 0, 5}},
      {true, true, true, false, {1, 1, -1}}, {false, true, false, false, {0, 0, 5}},
      {false, false, true, false, {0, 0, 5}}, {true, true, true, true, {7, 7, 7}}};
  // clang-format on
  SetVector(kLinkLookAt, {0.0f, 0.0f, 5.0f});
  SetValues(kLinkSpinStart, 0.0f, kLinkSimulationScaler, 3.0f);
  Start();
  for (const auto& c : cases) {
    SetValues(kLinkLookAtLocal, c.Local ? 1.0f : 0.0f, kLinkAlignToNormals, c.Align ? 1.0f : 0.0f);
    RunFrame(1.0);  // reads the links; no step
    Particle& p = PlaceParticle(0, {1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
    p.Active = !c.Attached, p.Sliding = c.Sliding, p.Attached = c.Attached;
    p.SurfaceNormal = {0.0f, 0.0f, -1.0f}, p.LookAtPoint = {7.0f, 7.0f, 7.0f};
    p.SpinAngle = 10.0f, p.SpinSpeed = 4.0f;
    emitter->InterpolateParticles(0.5f);
    EXPECT_EQ(P(0).RenderPosition, D3DXVECTOR3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(P(0).LookAtPoint, c.Expected);
    EXPECT_EQ(P(0).RenderSpinAngle, 12.0f);  // the stored speed, not scaled
  }
  emitter->InterpolateParticles(0.0f);
  EXPECT_EQ(P(0).RenderPosition, P(0).Position);
}

}  // namespace
