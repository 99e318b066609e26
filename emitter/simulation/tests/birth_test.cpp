// Birth: the record chosen (the births of a frame one after another), the point on the mesh, the
// first velocity, colour, size, spin and lifespan, and the exact rand() draws each takes.
#include <cstdlib>

#include "emitter/tests/emitter_fixture.h"

namespace {

// One birth per 101 ms frame and no logic step (one step per second): what birth wrote stays.
class Birth : public EmitterTest {
 protected:
  void SetUp() override {
    LinkBasics(4.0f, 1.0f, 10.0f);
    SetValues(kLinkLifespanMin, 2.0f, kLinkLifespanMax, 2.0f);
  }
  void BirthOne() { RunFrame(101.0); }
};

using BirthRun = EmitterTest;

constexpr auto Hundredths = [](int value) { return static_cast<float>(value) * 0.01f; };

TEST_F(Birth, VertexEmissionWritesTheWholeRecordDrawingVertexSizeSpinAndLifespanInThisOrder) {
  const std::vector<D3DXVECTOR3> vertices = {
      {1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, {4.0f, 4.0f, 0.0f}, {-1, -1, -1}};
  D3DXMATRIX motion;
  D3DXMatrixTranslation(&motion, 1.0f, 0.0f, 0.0f);
  SetEmitterMesh(vertices, {})->SetWorldMatrix(motion);  // its origin
  D3DXMatrixTranslation(&motion, 10.0f, 0.0f, -1.0f);
  motion._44 = 4.0f;  // w is never divided by
  Link(*emitter, kLinkEmitterMotion, Make<Qen_MatrixChannel>(motion));
  SetValues(kLinkInitialForceStrength, 2.0f, kLinkSizeOffsetMax, 2.0f, kLinkSpinSpeedMin, 0.5f,
            kLinkSpinSpeedMax, 1.5f, kLinkLifespanMin, 1.0f, kLinkLifespanMax, 3.0f);
  SetEnvelope(kLinkSizeEnvelope, {{0.0f, 2.5f}, {1.0f, 9.0f}});
  SetEnvelope(kLinkVertexAlphaEnvelope, {{0.0f, 300.0f}, {1.0f, 0.0f}});  // capped at 255
  SetEnvelope(kLinkRedColorEnvelope, {{0.0f, 100.9f}});                   // truncated
  SetEnvelope(kLinkGreenColorEnvelope, {{0.0f, -1.0f}});                  // low eight bits
  Start();
  Particle& old = P(0);  // a record used before
  old.SmokeForce = {1.0f, 1.0f, 1.0f}, old.Sliding = true, old.Bouncing = false;
  old.NormalizedAge = 0.7f;
  const std::vector<int> s = RandSequence(11u, 12);
  BirthOne();
  const Particle& p = P(0);
  ASSERT_TRUE(p.Active);
  EXPECT_EQ(p.Position, vertices[static_cast<std::size_t>(s[0] % 5)] + D3DXVECTOR3(10, 0, -1));
  D3DXVECTOR3 direction = p.Position - D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  D3DXVec3Normalize(&direction, &direction);
  EXPECT_EQ(p.Velocity, direction * 2.0f);
  EXPECT_EQ(p.SizeMultiplier, static_cast<float>(1000 + s[1] % 1000) / 1000.0f);
  EXPECT_EQ(p.Size, 2.5f * p.SizeMultiplier);
  EXPECT_EQ(p.SpinSpeed, Hundredths(50 + s[2] % 100));
  EXPECT_EQ(p.Lifespan, static_cast<float>(100 + s[3] % 200) * (1.0f * 0.01f));
  EXPECT_EQ(DrawsTaken(s), 4);
  EXPECT_EQ(p.Color, 0xFF64FF00u);
  EXPECT_EQ(p.Age, 0.101f);  // aged by the frame after its birth
  EXPECT_EQ(p.SmokeForce, kZero);
  EXPECT_FALSE(p.Sliding || p.Attached);
  EXPECT_TRUE(p.Bouncing);
  EXPECT_EQ(p.NormalizedAge, 0.7f);  // left for the first step
}

// Entries 6, 7 and 8 are the corners of the last triangle (k mod 3 = 0, 1, 2): the point goes
// from entry k's vertex toward its neighbours in order, and the velocity follows its normal. At
// scale 2 velocities double and lifespans halve.
TEST_F(Birth, TriangleEmissionBuildsThePointFromEntryKTowardItsNeighbours) {
  const std::vector<D3DXVECTOR3> v = {{0, 0, 0},  {4, 0, 0}, {0, 4, 1},  {1, 2, 3},  {-5, 1, 2},
                                      {3, -3, 7}, {2, 8, 1}, {9, 1, -4}, {-2, -6, 5}};
  const std::vector<DWORD> entries = {2, 0, 1, 5, 3, 4, 7, 8, 6};
  std::vector<D3DXVECTOR3> normals;
  for (int i = 0; i < 9; ++i) normals.push_back({0.0f, static_cast<float>(i), 1.0f});
  SetEmitterMesh(v, entries, normals);
  // A size offset under two thousandths draws nothing.
  SetValues(kLinkVertexEmissions, 0.0f, kLinkSizeOffsetMax, 1.001f, kLinkSimulationScaler, 2.0f,
            kLinkBirthsPerSecond, 5.0f, kLinkInitialForceAlongNormal, 1.0f,
            kLinkInitialForceStrength, 2.0f);
  Start();
  const int others[3][2] = {{1, 2}, {1, -1}, {-2, -1}};
  for (int k : {6, 7, 8}) {
    for (Particle& p : emitter->Particles) p.Active = false;
    unsigned seed = 1;  // one whose first rand() % 9 is k
    while ((std::srand(seed), std::rand() % 9 != k)) ++seed;
    const std::vector<int> s = RandSequence(seed, 8);
    BirthOne();
    const D3DXVECTOR3 p0 = v[entries[k]];
    const D3DXVECTOR3 p1 = v[entries[k + others[k % 3][0]]];
    const D3DXVECTOR3 p2 = v[entries[k + others[k % 3][1]]];
    const D3DXVECTOR3 q = p0 + (p1 - p0) * Hundredths(s[1] % 100);
    ExpectNear(P(0).Position, q + (p2 - q) * Hundredths(s[2] % 100), 1e-5f);
    EXPECT_EQ(P(0).SizeMultiplier, 1.0f) << k;
    EXPECT_EQ(P(0).Lifespan, 1.0f) << k;  // 2 s, equal bounds: no draw, divided by the scale
    EXPECT_EQ(P(0).Velocity, normals[entries[k]] * 2.0f * 2.0f) << k;  // not normalised
    EXPECT_EQ(DrawsTaken(s), 3) << k;
  }
}

TEST_F(Birth, SpinSpeedIsDrawnByTheSignsOfTheRange) {
  // clang-format off
  const struct { float Min, Max; int Draws; float (*Expected)(int draw); } cases[] = {
      {0.5f, 1.5f, 1, [](int d) { return Hundredths(50 + d % 100); }},
      {-1.0f, 2.0f, 1, [](int d) { return -1.0f + Hundredths(d % 300); }},
      {-3.0f, -1.0f, 1, [](int d) { return -1.0f - Hundredths(d % 200); }},
      {0.75f, 0.75f, 0, [](int) { return Hundredths(75); }},
      {2.0f, 1.0f, 0, [](int) { return 2.0f; }}};  // with a message
  // clang-format on
  SetValue(kLinkSpinStart, 0.25f);
  Start();
  for (const auto& c : cases) {
    SetValues(kLinkSpinSpeedMin, c.Min, kLinkSpinSpeedMax, c.Max);
    for (Particle& p : emitter->Particles) p.Active = false;
    const std::vector<int> s = RandSequence(3u, 4);
    BirthOne();
    EXPECT_EQ(P(0).SpinSpeed, c.Expected(s[1])) << c.Min << " " << c.Max;
    EXPECT_EQ(P(0).SpinAngle, 0.25f);
    EXPECT_EQ(DrawsTaken(s), 1 + c.Draws) << c.Min << " " << c.Max;
  }
  EXPECT_EQ(debugMessages, std::vector<std::string>{"APE: min spin speed greater than max"});
}

// Eight records (bit i of Active and Attached is record i), three births in one 21 ms frame and no
// logic step, so that each born record keeps its PendingSteps: birth k leaves k + 1, 0 for a
// record not born into. Each birth takes the lowest free record left, then, replacing, the oldest
// record not attached (record 6, or 3 while 6 is attached) again and again: the last of them is
// the one that lives.
TEST_F(BirthRun, TheBirthsOfAFrameTakeTheNextFreeRecordOrTheSameOldestOne) {
  // Births: each draws one rand() value, none without a record.
  // clang-format off
  const struct { const char* Name; unsigned Active, Attached; bool Replace; int Births;
                 std::vector<int> Pending; } cases[] = {
      {"ScatteredFreeRecords", 0b01101101, 0, false, 3, {0, 1, 0, 0, 2, 0, 0, 3}},
      {"FreeRecordsAtTheStart", 0b11111000, 0, false, 3, {1, 2, 3, 0, 0, 0, 0, 0}},
      {"TooFewFreeRecords", 0b11011111, 0, false, 1, {0, 0, 0, 0, 0, 1, 0, 0}},
      {"FullPoolReplaced", 0b11111111, 0, true, 3, {0, 0, 0, 0, 0, 0, 3, 0}},
      {"FreeThenOldest", 0b11111011, 0, true, 3, {0, 0, 1, 0, 0, 0, 3, 0}},
      {"AttachedNeverReplaced", 0b11111111, 0b01000000, true, 3, {0, 0, 0, 3, 0, 0, 0, 0}},
      {"AllAttached", 0b11111111, 0b11111111, true, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"NotReplacing", 0b11111111, 0, false, 0, {0, 0, 0, 0, 0, 0, 0, 0}}};
  // clang-format on
  LinkBasics(8.0f, 10.0f, 150.0f);
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetValue(kLinkReplaceOldParticles, c.Replace ? 1.0f : 0.0f);
    for (int i = 0; i < 8; ++i) {
      Particle& p = PlaceParticle(i, {9.0f, 9.0f, 9.0f}, kZero, 50.0f);
      p.Active = (c.Active >> i & 1) != 0, p.Attached = (c.Attached >> i & 1) != 0;
      p.NormalizedAge = i == 6 ? 0.9f : 0.1f * static_cast<float>(i % 4);
    }
    emitter->BirthAccumulator = emitter->LogicAccumulator = 0.0f;
    const std::vector<int> s = RandSequence(5u, 8);
    RunFrame(21.0);
    EXPECT_EQ(DrawsTaken(s), c.Births);
    for (int i = 0; i < 8; ++i) {
      const int pending = c.Pending[static_cast<std::size_t>(i)];
      EXPECT_EQ(P(i).Lifespan, pending > 0 ? 100.0f : 50.0f) << "record " << i;
      EXPECT_EQ(P(i).PendingSteps, pending > 0 ? pending : 1) << "record " << i;
      EXPECT_EQ(P(i).Active, pending > 0 || (c.Active >> i & 1)) << "record " << i;
    }
  }
  // A birth outside the frame's births searches from the start of the pool again.
  P(1).Active = false;
  emitter->BirthParticle(0);
  EXPECT_TRUE(P(1).Active);
  EXPECT_EQ(P(1).Lifespan, 100.0f);
}

}  // namespace
