// The live update and what follows a particle over its life: death, forces scaled by the time
// scale, the speed limit, attractors, spin, the smoke forces (pairs, strength, drag, fades), size
// and colour envelopes, the attached update, and the drawn state between logic steps.
#include <optional>

#include "emitter/tests/emitter_fixture.h"

namespace {

// Particles placed by hand, no births, 50 logic steps per second.
class LiveUpdate : public EmitterTest {
 protected:
  void SetUp() override { LinkBasics(4.0f, 50.0f, 0.0f); }
  // A record attached at (1, 2, 3): captured bytes 200, 100, 50, 10 and size 2 at multiplier 1.5.
  Particle& PlaceAttached() {
    Particle& p = PlaceParticle(0, {1.0f, 2.0f, 3.0f}, kZero);
    p.Attached = true;
    p.AttachAlpha = 200, p.AttachRed = 100, p.AttachGreen = 50, p.AttachBlue = 10;
    p.AttachSize = 2.0f;
    p.SizeMultiplier = 1.5f;
    p.LookAtPoint = {7.0f, 7.0f, 7.0f};
    return p;
  }
};

TEST_F(LiveUpdate, AParticleLivesWhileItsAgeEqualsItsLifespanAndDiesAfter) {
  Start();
  PlaceParticle(0, kZero, kZero, 0.25f);
  RunFrame(250.0);
  EXPECT_TRUE(P(0).Active);
  EXPECT_EQ(P(0).NormalizedAge, 1.0f);
  RunFrame(20.0);
  EXPECT_FALSE(P(0).Active);
}
// Each step adds the force times the scale twice; the limit (times the scale) cuts only a
// strictly faster velocity, keeping its direction.
TEST_F(LiveUpdate, ForcesAndTheSpeedLimitFollowTheTimeScale) {
  // Limit: negative for no "Maximum Speed" link.
  // clang-format off
  const struct { float Limit, Scaler; D3DXVECTOR3 Velocity, Expected; } cases[] = {
      {-1.0f, 2.0f, {0, 0, 0}, {0, -4, 0}}, {-1.0f, 1.0f, {0, 600, 0}, {0, 599, 0}},
      {5.0f, 1.0f, {3, 5, 0}, {3, 4, 0}}, {5.0f, 1.0f, {0, 7, 0}, {0, 5, 0}},
      {5.0f, 1.0f, {6, 9, 0}, {3, 4, 0}}, {5.0f, 2.0f, {0, 14, 0}, {0, 10, 0}}};
  // clang-format on
  SetVector(kLinkGlobalForce, {0.0f, -1.0f, 0.0f});
  Start();
  for (const auto& c : cases) {
    c.Limit < 0.0f ? Unlink(kLinkMaximumSpeed) : (void)SetValue(kLinkMaximumSpeed, c.Limit);
    SetValue(kLinkSimulationScaler, c.Scaler);
    PlaceParticle(0, kZero, c.Velocity);
    StepOnce();
    ExpectNear(P(0).Velocity, c.Expected);
    EXPECT_EQ(P(0).Position, P(0).Velocity);
  }
}

// Summed at the new position, skipping a channel that went away, applied in the next step;
// sliding particles are immune only with "Sliding Particles Attractor Immunity?".
TEST_F(LiveUpdate, AttractorsAreSummedAtTheNewPositionAndActInTheNextStep) {
  auto* attractor = Make<Tev_AdvPE_Attractor>();
  attractor->Position = {5.0f, 0.0f, 0.0f};
  ASSERT_TRUE(emitter->AddChild(kLinkAttractors, attractor));
  {
    Tev_AdvPE_Attractor gone;
    ASSERT_TRUE(emitter->AddChild(kLinkAttractors, &gone));
  }
  ASSERT_TRUE(emitter->AddChild(kLinkAttractors, attractor));
  SetValue(kLinkSimulationScaler, 0.5f);
  Start();
  PlaceParticle(0, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f});
  PlaceParticle(1, kZero, kZero).Sliding = true;
  StepOnce();
  const D3DXVECTOR3 sum = attractor->GetForceAtPosition({1.0f, 1.0f, 1.5f}) * 2.0f;
  EXPECT_EQ(P(0).AttractorForce, sum);
  EXPECT_NE(P(1).AttractorForce, kZero);
  SetValue(kLinkSlidingAttractorImmunity, 1.0f);
  StepOnce();
  ExpectNear(P(0).Velocity, D3DXVECTOR3(0.0f, 0.0f, 0.5f) + sum * 0.25f);
  EXPECT_EQ(P(1).AttractorForce, kZero);
}

// The angle is reset (not wrapped) strictly beyond +-360; the speed is scaled. "SpinStart" alone
// switches spin on.
TEST_F(LiveUpdate, SpinAddsTheScaledSpeedAndResetsBeyond360) {
  // Angle, speed, scale, expected.
  const float cases[][4] = {{359, 2, 1, 0}, {-359, -2, 1, 0}, {358, 2, 1, 360}, {10, 1.5f, 2, 13}};
  SetValue(kLinkSpinStart, 0.0f);
  Start();
  for (const auto& c : cases) {
    SetValue(kLinkSimulationScaler, c[2]);
    Particle& p = PlaceParticle(0, kZero, kZero);
    p.SpinAngle = c[0];
    p.SpinSpeed = c[1];
    StepOnce();
    EXPECT_EQ(P(0).SpinAngle, c[3]) << c[0];
  }
}

class SmokeForces : public LiveUpdate {
 protected:
  void SetUp() override {
    LiveUpdate::SetUp();
    LinkSmoke();
  }
};

// Strength 2 (its envelope at the lower index's age 0.5), a pair at distance d along x. The lower
// index gathers its share for its next step; the higher one uses its share in the same step.
TEST_F(SmokeForces, PairsActOnceEquallyAndOppositelyStrictlyInsideTheEnvelopesRange) {
  // Force: on the lower index, along x. Distances 0.5 and 2 are the range's ends, 0 coincident.
  constexpr int kRepulsion = Smoke::kLinkRepulsionEnvelope;
  // clang-format off
  const struct { int Envelope; float Distance; bool PartnerActive; float Force; } cases[] = {
      {kRepulsion, 1.0f, true, -6.0f}, {kRepulsion, 0.5f, true, 0.0f},
      {kRepulsion, 2.0f, true, 0.0f}, {kRepulsion, 0.0f, true, 0.0f},
      {kRepulsion, 1.0f, false, 0.0f},
      {Smoke::kLinkAttractionEnvelope, 1.0f, true, 6.0f}};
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
TEST_F(SmokeForces, DragAndFadesScaleWithAge) {
  // Expected at normalized age 0.75.
  // clang-format off
  const struct { float Drag, DragFades, ForceFades, SpeedFades; D3DXVECTOR3 Velocity, Expected; }
      cases[] = {{0.5f, 0, 0, 0, {0, 0, 4}, {0, 0, 2}}, {0.5f, 1, 0, 0, {0, 0, 4}, {0, 0, 0.5f}},
                 {1.0f, 0, 1, 0, {0, 0, 0}, {0, -2, 0}}, {1.0f, 0, 0, 1, {0, 0, 9}, {0, 0, 2.5f}}};
  // clang-format on
  SetValue(kLinkMaximumSpeed, 10.0f);
  SetSmokeEnvelope(Smoke::kLinkRepulsionEnvelope, {{0.0f, 1.0f}, {2.0f, 1.0f}});
  Start();
  for (const auto& c : cases) {
    SetSmokeValue(Smoke::kLinkDrag, c.Drag);
    SetSmokeValue(Smoke::kLinkDragFadesWithAge, c.DragFades);
    SetSmokeValue(Smoke::kLinkGlobalForceFadesWithAge, c.ForceFades);
    SetSmokeValue(Smoke::kLinkMaxSpeedFadesWithAge, c.SpeedFades);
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
TEST_F(SmokeForces, NoSmokeForceOutlivesSmoke) {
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

// Multiplier 1.5 at mid-life; sliding: offset + multiplier + captured size 0.5.
TEST_F(LiveUpdate, SizeIsTheEnvelopeTimesTheMultiplierOrTheSlidingSumAndNeverNegative) {
  // clang-format off
  const struct { bool Sliding; std::optional<Keys> Envelope; float Expected; } cases[] = {
      {false, Keys{{0, 0}, {0.5f, 2}, {1, 0}}, 3.0f}, {false, Keys{{0, -1}}, 0.0f},
      {false, std::nullopt, 1.5f}, {true, std::nullopt, 2.0f}, {true, Keys{{0, 0.3f}}, 2.3f},
      {true, Keys{{0, -5}}, 0.0f}};
  // clang-format on
  for (const auto& c : cases) {
    const int link = c.Sliding ? kLinkSlidingSizeOffsetEnvelope : kLinkSizeEnvelope;
    c.Envelope ? (void)SetEnvelope(link, *c.Envelope) : Unlink(link);
    emitter->Initialize();
    Particle& p = PlaceParticle(0, kZero, kZero, 1.0f);
    p.Sliding = c.Sliding;
    p.SizeMultiplier = 1.5f;
    p.AttachSize = 0.5f;
    RunFrame(500.0);
    EXPECT_FLOAT_EQ(P(0).Size, c.Expected);
  }
}

// Truncated, capped at 255, only the low eight bits packed; a missing envelope gives 0.
TEST_F(LiveUpdate, LiveColourPacksTheEnvelopesLowBits) {
  SetEnvelope(kLinkVertexAlphaEnvelope, {{0.0f, 300.0f}});
  SetEnvelope(kLinkRedColorEnvelope, {{0.0f, 128.9f}});
  SetEnvelope(kLinkGreenColorEnvelope, {{0.0f, -1.0f}});
  Start();
  PlaceParticle(0, kZero, kZero).Color = 0x12345678u;
  StepOnce();
  EXPECT_EQ(P(0).Color, 0xFF80FF00u);
}

TEST_F(LiveUpdate, AnAttachedParticleFollowsItsOffsetEnvelopesOverItsAttachedLifeThenEnds) {
  SetValues(kLinkAttachedLifespan, 4.0f, kLinkLookAtLocal, 1.0f);
  SetVector(kLinkLookAt, {0.0f, 1.0f, 0.0f});
  SetEnvelope(kLinkAttachedAlphaOffsetEnvelope, {{0.0f, 0.0f}, {1.0f, 1.0f}});
  SetEnvelope(kLinkAttachedSizeOffsetEnvelope, {{0.0f, 0.0f}, {1.0f, 4.0f}});
  Start();
  PlaceAttached();
  RunFrame(1000.0);  // u = 0.25
  EXPECT_EQ(P(0).Color, (50u << 24) | (100u << 16) | (50u << 8) | 10u);
  EXPECT_EQ(P(0).Size, 1.5f * 2.0f * 1.0f);
  EXPECT_EQ(P(0).Position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(P(0).LookAtPoint, D3DXVECTOR3(1.0f, 3.0f, 3.0f));
  RunFrames(3, 1000.0);
  EXPECT_TRUE(P(0).Active && P(0).Attached);  // u = 1
  RunFrame(20.0);
  EXPECT_FALSE(P(0).Active || P(0).Attached);
}

// Bytes 200, size 1.5 x 2 = 3: factors clamp to 0..255; the size envelope scales or is added.
TEST_F(LiveUpdate, AnAttachedLookIsClampedAndItsSizeScaledOrOffset) {
  // clang-format off
  const struct { float Factor, SizeOffset; bool Additive; std::uint32_t Alpha; float Size; }
      cases[] = {{1.5f, 0.5f, false, 255u, 1.5f}, {-0.5f, 0.5f, true, 0u, 3.5f},
                 {0.5f, -4.0f, true, 100u, 0.0f}};
  // clang-format on
  SetValue(kLinkAttachedLifespan, 100.0f);
  Start();
  for (const auto& c : cases) {
    SetEnvelope(kLinkAttachedAlphaOffsetEnvelope, {{0.0f, c.Factor}});
    SetEnvelope(kLinkAttachedSizeOffsetEnvelope, {{0.0f, c.SizeOffset}});
    SetValue(kLinkAttachedSizeOffsetAdditive, c.Additive ? 1.0f : 0.0f);
    PlaceAttached();
    StepOnce();
    EXPECT_EQ(P(0).Color >> 24, c.Alpha);
    EXPECT_EQ(P(0).Size, c.Size);
  }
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
    p.Active = !c.Attached;
    p.Sliding = c.Sliding, p.Attached = c.Attached;
    p.SurfaceNormal = {0.0f, 0.0f, -1.0f};
    p.LookAtPoint = {7.0f, 7.0f, 7.0f};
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
