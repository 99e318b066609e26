// Collision response against a ground plane (report, attach, slide, die, with the exact rand()
// draws each outcome takes) and smoke against it.
#include "emitter/tests/emitter_fixture.h"

namespace {

constexpr D3DXVECTOR3 kDown{0.0f, -1.0f, 0.0f};

// Particles placed by hand over the ground, 50 logic steps per second.
class Collision : public EmitterTest {
 protected:
  void SetUp() override {
    LinkBasics(100.0f, 50.0f, 0.0f);
    Link(*emitter, kLinkMultiCollisionManager, Make<Tev_MultiCollisionManager>())
        ->AddPlane(kZero, kUp);
  }
  // One unit above the ground, falling one unit per step: it hits in its next step.
  Particle& Falling(int index, float x = 0.0f) {
    return PlaceParticle(index, {x, 1.0f, 0.0f}, kDown);
  }
};

// With "Attach Rate" 0.3 alone, each hit attaches by its own draw (then one for sliding, at rate
// 0) and dies otherwise (after a bounce draw at rate 0). An attaching hit sticks just above the
// surface facing along its normal, stops, restarts its age and captures its look; the stages
// after the collision still run for a particle that died.
TEST_F(Collision, EachHitAttachesOrDiesByItsOwnDraws) {
  SetValues(kLinkAttachRate, 0.3f, kLinkAlignToNormals, 1.0f);
  SetEnvelope(kLinkVertexAlphaEnvelope, {{0.0f, 200.0f}});
  Start();
  for (int i = 0; i < 100; ++i) {
    Particle& p = Falling(i, static_cast<float>(i));
    p.Color = 0x12345678u, p.Age = 5.0f, p.SpinSpeed = 0.3f;
  }
  const std::vector<int> s = RandSequence(31u, 204);
  StepOnce();
  int attached = 0;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const Particle& p = P(i);
    const bool attaches = static_cast<float>(s[2 * i] % 100) * 0.01f < 0.3f;
    EXPECT_EQ(p.Attached, attaches);
    EXPECT_EQ(p.Active, attaches);
    EXPECT_FALSE(p.Sliding);
    EXPECT_EQ(p.Color, 200u << 24);  // the colour stage ran
    if (!attaches) {
      EXPECT_EQ(p.Position.y, 0.0f);  // moved on
      continue;
    }
    ++attached;
    EXPECT_EQ(p.Position, D3DXVECTOR3(static_cast<float>(i), 0.01f, 0.0f));
    EXPECT_EQ(p.Velocity, kZero);
    EXPECT_EQ(p.Age, 0.0f);
    EXPECT_EQ(p.SpinSpeed, 0.0f);
    EXPECT_EQ(p.AttachAlpha, 200);
    EXPECT_EQ(p.LookAtPoint, D3DXVECTOR3(static_cast<float>(i), 1.01f, 0.0f));
  }
  EXPECT_EQ(DrawsTaken(s), 200);
  EXPECT_GT(attached, 15);
  EXPECT_LT(attached, 45);
}

// Reports follow their rate, the last of a frame stands, the particles fly on; a frame without a
// report sets the ID back to 0 and keeps the vectors.
TEST_F(Collision, ReportsAloneLetParticlesThrough) {
  SetValue(kLinkCollisionReportRate, 0.5f);
  auto* id = SetValue(kLinkOutCollisionId, 7.0f);
  auto* position = SetVector(kLinkOutCollisionPosition, {-1.0f, -1.0f, -1.0f});
  auto* normal = SetVector(kLinkOutCollisionNormal, {9.0f, 9.0f, 9.0f});
  Start();
  for (int i = 0; i < 40; ++i) Falling(i, static_cast<float>(i));
  const std::vector<int> s = RandSequence(41u, 44);
  StepOnce();
  int last = -1;
  for (int i = 0; i < 40; ++i)
    if (static_cast<float>(s[i] % 100) * 0.01f < 0.5f) last = i;
  EXPECT_EQ(DrawsTaken(s), 40);
  EXPECT_EQ(id->GetValue(), 1.0f);  // object 0
  EXPECT_EQ(position->GetVector(), D3DXVECTOR3(static_cast<float>(last), 0.0f, 0.0f));
  EXPECT_EQ(normal->GetVector(), kUp);
  EXPECT_EQ(ActiveCount(), 40);
  StepOnce();  // on the plane: hit again
  const D3DXVECTOR3 kept = position->GetVector();
  StepOnce();  // below it: no report
  EXPECT_EQ(id->GetValue(), 0.0f);
  EXPECT_EQ(position->GetVector(), kept);
  EXPECT_LT(P(0).Position.y, 0.0f);
}

// Starting to slide captures the look at the hit; a sliding particle then stays at its height
// along the surface, with no draw and no report.
TEST_F(Collision, ASlidingParticleStaysAtItsHeightAndIsNeverReported) {
  SetValues(kLinkAttachRate, 1.0f, kLinkAttachedSlideRate, 1.0f, kLinkAttachedSlidingHeight, 0.2f,
            kLinkCollisionReportRate, 1.0f);
  SetEnvelope(kLinkSizeEnvelope, {{0.0f, 1.25f}});
  auto* id = SetValue(kLinkOutCollisionId, 0.0f);
  SetVector(kLinkGlobalForce, {0.25f, -1.0f, 0.0f});
  Start();
  Falling(0).Velocity = {-0.25f, 0.0f, 0.0f};  // with the force: one unit down this step
  StepOnce();
  ASSERT_TRUE(P(0).Sliding && !P(0).Attached);
  EXPECT_EQ(P(0).Position, D3DXVECTOR3(0.0f, 0.2f, 0.0f));
  EXPECT_EQ(P(0).SurfaceNormal, kUp);
  EXPECT_EQ(P(0).AttachSize, 1.25f);
  EXPECT_EQ(id->GetValue(), 1.0f);  // reported as it arrived
  const std::vector<int> s = RandSequence(3u, 4);
  for (int step = 0; step < 3; ++step) {
    const float x = P(0).Position.x;
    StepOnce();
    EXPECT_EQ(P(0).Position.y, 0.2f);
    EXPECT_GT(P(0).Position.x, x);
    EXPECT_EQ(id->GetValue(), 0.0f);
  }
  EXPECT_EQ(DrawsTaken(s), 0);
}

// A smoke particle of size 1 falling one unit per step from (0, 5, 0), with debug colours.
TEST_F(Collision, TheSmokeCollisionStageSteersRechecksAndColours) {
  // clang-format off
  const struct { float ProbeMinimum, Approach, Recheck, Enabled, Debug; std::uint32_t Color;
                 float Y, VelocityY; } cases[] = {
      {0.0f, 0.25f, 0, 1, 1, 0x00FFFFFF, 4.0f, -1.0f},     // nothing in reach: white, moves on
      {10.0f, 0.25f, 0, 1, 1, 0x00FF0000, 4.5f, -0.25f},   // slowed; the move adds it again
      {10.0f, 0.25f, 1, 1, 1, 0x00FF0000, 4.75f, -0.25f},  // rechecked: placed, not moved again
      {10.0f, 5.0f, 1, 1, 1, 0x0000FF00, 5.0f, 0.0f},      // would still hit: held back
      {10.0f, 0.25f, 0, 1, 0, 7u << 16, 4.5f, -0.25f},     // colour envelopes stay in charge
      {10.0f, 0.25f, 0, 0, 1, 0x01010101, 4.0f, -1.0f}};   // off: colour left alone
  // clang-format on
  SetEnvelope(kLinkRedColorEnvelope, {{0.0f, 7.0f}});
  LinkSmoke();
  Start();
  for (const auto& c : cases) {
    SetSmokeValues(Smoke::kLinkCollisionProbeMinimum, c.ProbeMinimum,
                   Smoke::kLinkApproachSpeedFactor, c.Approach, Smoke::kLinkRecheckCollision,
                   c.Recheck, Smoke::kLinkCollisionEnabled, c.Enabled, Smoke::kLinkDebugColours,
                   c.Debug);
    Particle& p = PlaceParticle(0, {0.0f, 5.0f, 0.0f}, kDown);
    p.Size = 1.0f;
    p.Color = 0x01010101u;
    StepOnce();
    EXPECT_EQ(P(0).Color, c.Color);
    EXPECT_EQ(P(0).Position, D3DXVECTOR3(0.0f, c.Y, 0.0f));
    EXPECT_EQ(P(0).Velocity.y, c.VelocityY);
    EXPECT_FALSE(emitter->PlacedBySmokeCollision);
  }
}

// In contact (the ground within speed + radius) the motion goes on along the surface: the step's
// end projected onto the plane, from the hit at (0.225, 0, 0), capped at the speed (radius 8),
// times the contact factor.
TEST_F(Collision, SmokeCollisionResponseInContactSlidesAlongTheSurface) {
  const float cases[][3] = {{0.5f, 0.5f, 0.3375f}, {8.0f, 0.7f, 0.7f}};  // radius, factor, speed
  for (const auto& c : cases) {
    D3DXVECTOR3 at{0.0f, 0.3f, 0.0f}, direction{0.6f, -0.8f, 0.0f}, position, velocity, normal;
    ASSERT_TRUE(emitter->SmokeCollisionResponse(0.0f, 1.0f, c[0], c[1], &at, 1.0f, &direction,
                                                &position, &velocity, &normal));
    ExpectNear(velocity, {c[2], 0.0f, 0.0f});
    ExpectNear(position, at + velocity);
    EXPECT_EQ(normal, kUp);
  }
}

// Strength 1, envelope 5 at 0 down to 1 at 4: from 2 above the ground the push is 3; none for a
// hit at the particle itself or for a particle that does not move.
TEST_F(Collision, TheSurfaceLookAheadPushesAwayFromTheSurfaceAhead) {
  const D3DXVECTOR3 cases[][3] = {
      {{0, 2, 0}, kDown, {0, 3, 0}}, {kZero, kDown, kZero}, {{0, 1, 0}, kZero, kZero}};
  LinkSmoke();
  SetSmokeEnvelope(Smoke::kLinkForceStrengthEnvelope, {{0.0f, 1.0f}});
  SetSmokeEnvelope(Smoke::kLinkSurfaceRepulsionEnvelope, {{0.0f, 5.0f}, {4.0f, 1.0f}});
  Start();
  for (const auto& c : cases) {
    PlaceParticle(0, c[0], c[1]);
    StepOnce();
    EXPECT_EQ(P(0).SmokeForce, c[2]);
  }
}

}  // namespace
