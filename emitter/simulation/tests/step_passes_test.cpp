// What the faster paths give must equal what the plain rules give, bit for bit: the catch-up
// updates of a frame's newborns reuse the look their first update sampled, the point-sprite
// vertices are built in the interpolation's pass over the pool, and the inline vector helpers
// stand for the D3DX functions.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "emitter/simulation/vector_math.h"
#include "emitter/tests/emitter_fixture.h"

namespace {

class StepPasses : public EmitterTest {
 protected:
  // A fountain drawn as point sprites: births every frame (so newborns catch up several updates),
  // gravity, a speed limit, size and colour envelopes (red and green share key x's, blue not),
  // lives short enough that some end.
  void LinkFountain(bool pointSprites = true) {
    LinkBasics(400.0f, 60.0f, 3000.0f);
    SetValues(kLinkHardwareParticles, pointSprites ? 1.0f : 0.0f, kLinkLifespanMin, 0.2f,
              kLinkLifespanMax, 0.6f, kLinkInitialForceStrength, 0.3f, kLinkSizeOffsetMax, 1.5f,
              kLinkMaximumSpeed, 0.25f);
    SetVector(kLinkGlobalForce, {0.0f, -0.01f, 0.002f});
    SetEnvelope(kLinkSizeEnvelope, {{0.0f, 1.0f}, {0.3f, 4.0f}, {1.0f, -0.5f}});
    SetEnvelope(kLinkVertexAlphaEnvelope, {{0.0f, 300.0f}, {0.5f, 128.5f}, {1.0f, 0.0f}});
    SetEnvelope(kLinkRedColorEnvelope, {{0.0f, 10.0f}, {0.5f, 250.0f}, {1.0f, 0.0f}});
    SetEnvelope(kLinkGreenColorEnvelope, {{0.0f, -20.0f}, {0.5f, 60.0f}, {1.0f, 255.9f}});
    SetEnvelope(kLinkBlueColorEnvelope, {{0.1f, 0.0f}, {0.9f, 255.0f}});
    Start();
  }

  // Frames the host does not show build and hand off no vertices; the next shown frame hands off
  // what a full rebuild gives. When that frame would rebuild nothing (every particle died
  // unseen), the host is told that it is not what the skipped frames left.
  void CheckFramesNotShown(bool pointSprites) {
    LinkFountain(pointSprites);
    const auto handed = [&] {
      return BufferBytes(pointSprites ? emitter->PointSpriteVertexBuffer
                                      : emitter->GetVertexBuffer());
    };
    const auto rebuilt = [&] {
      const std::vector<BYTE> before = handed();
      if (pointSprites) {
        emitter->UpdatePointSpriteVertexBuffer();
      } else {
        emitter->UpdateLocalVertexBuffer();
        emitter->HandOffChangedQuads();
      }
      return before == handed();
    };
    int locksUnseen = 0;
    for (int frame = 0; frame < 40; ++frame) {
      const bool shown = frame % 4 == 3;
      context.SetFrameShown(shown);
      TakeCalls();
      RunFrame(frame % 3 == 0 ? 7.0 : 1000.0 / 60.0);
      if (!shown) {
        for (const std::string& call : TakeCalls())
          locksUnseen += call.rfind("VertexBuffer.Lock(", 0) == 0;
        continue;
      }
      EXPECT_FALSE(context.TakeInexactFrame()) << "frame " << frame;
      EXPECT_TRUE(rebuilt()) << "frame " << frame;
    }
    EXPECT_EQ(locksUnseen, 0);
    SetValue(kLinkBirthsPerSecond, 0.0f);
    context.SetFrameShown(false);
    RunFrames(60, 1000.0 / 60.0);  // a second: every life ends
    context.SetFrameShown(true);
    RunFrame(1000.0 / 60.0);
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_TRUE(context.TakeInexactFrame());
  }
};

// Records given 1 to 6 updates in one step, against the same records updated one call at a time
// (each call samples afresh): every field the update writes, bit for bit.
TEST_F(StepPasses, CatchUpUpdatesGiveWhatSeparateUpdatesGive) {
  LinkFountain();
  RunFrames(20, 1000.0 / 60.0);
  std::srand(7);
  for (Particle& p : emitter->Particles) {
    p.PendingSteps = 1 + std::rand() % 6;
    p.Age += 0.01f * static_cast<float>(std::rand() % 10);
  }
  const std::vector<Particle> before = emitter->Particles;
  emitter->RunLogicStep();
  const std::vector<Particle> stepped = emitter->Particles;
  emitter->Particles = before;
  for (int i = 0; i < emitter->ParticleCount; ++i)
    for (int k = 0; k < before[static_cast<std::size_t>(i)].PendingSteps; ++k)
      emitter->UpdateParticle(i);
  int live = 0;
  for (int i = 0; i < emitter->ParticleCount; ++i) {
    SCOPED_TRACE(i);
    const Particle& a = stepped[static_cast<std::size_t>(i)];
    const Particle& b = P(i);
    live += a.Active;
    EXPECT_TRUE(a.Active == b.Active && a.Color == b.Color && SameBits(a.Size, b.Size) &&
                SameBits(a.NormalizedAge, b.NormalizedAge) && SameBits(a.Position, b.Position) &&
                SameBits(a.Velocity, b.Velocity));
  }
  EXPECT_GT(live, 100);
}

// After each working frame the vertex array holds exactly what rebuilding it from the pool gives.
TEST_F(StepPasses, PointSpritesBuiltWithTheInterpolationMatchARebuild) {
  LinkFountain();
  for (int frame = 0; frame < 30; ++frame) {
    RunFrame(frame % 3 == 0 ? 7.0 : 1000.0 / 60.0);  // some frames run no step
    const std::size_t slots = emitter->PointSpriteSlots();
    ASSERT_EQ(slots, 400u);
    const std::vector<PointSpriteVertex> built(emitter->PointSpriteVertices,
                                               emitter->PointSpriteVertices + slots);
    emitter->UpdatePointSpriteVertexBuffer();
    EXPECT_EQ(
        std::memcmp(built.data(), emitter->PointSpriteVertices, slots * sizeof(PointSpriteVertex)),
        0)
        << "frame " << frame;
  }
}

// The quad path builds its quads in the interpolation's pass, storing and handing off only the
// slots whose quads change: after each frame the array holds what a full rebuild gives, and the
// base's buffer what the array holds.
TEST_F(StepPasses, QuadsBuiltWithTheInterpolationMatchARebuildAndReachTheBuffer) {
  LinkFountain(false);
  SetValues(kLinkSpinSpeedMin, 0.1f, kLinkSpinSpeedMax, 0.3f);
  constexpr std::size_t kBytes = 400 * 4 * sizeof(LocalVertex);
  int partialCopies = 0;
  TakeCalls();
  for (int frame = 0; frame < 40; ++frame) {
    if (frame == 20) SetValue(kLinkBirthsPerSecond, 0.0f);  // then fewer and fewer alive
    RunFrame(frame % 3 == 0 ? 7.0 : 1000.0 / 60.0);
    for (const std::string& call : TakeCalls())
      partialCopies +=
          call.rfind("VertexBuffer.Lock(", 0) == 0 && call.find(", 0)") != std::string::npos;
    const std::vector<BYTE> handed = BufferBytes(emitter->GetVertexBuffer());
    ASSERT_EQ(handed.size(), kBytes);
    EXPECT_EQ(std::memcmp(handed.data(), emitter->LocalVertices, kBytes), 0) << "frame " << frame;
    const std::vector<LocalVertex> built(emitter->LocalVertices, emitter->LocalVertices + 1600);
    emitter->UpdateLocalVertexBuffer();
    EXPECT_EQ(std::memcmp(built.data(), emitter->LocalVertices, kBytes), 0) << "frame " << frame;
    emitter->QuadHandoff.ChangedEnd = 0;  // the rebuild changed nothing
  }
  EXPECT_GT(partialCopies, 10);
}

TEST_F(StepPasses, QuadFramesNotShownBuildNothingAndTheNextShownFrameCatchesUp) {
  CheckFramesNotShown(false);
}

TEST_F(StepPasses, PointSpriteFramesNotShownBuildNothingAndTheNextShownFrameCatchesUp) {
  CheckFramesNotShown(true);
}

// Random vectors of every magnitude, with the special values mixed in.
std::vector<D3DXVECTOR3> Vectors() {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-45f, 1e-38f, 3e38f, kInf, -kInf, nan};
  std::mt19937 engine(5);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-140, 127);
  std::uniform_int_distribution<int> pick(0, 9);
  const auto component = [&]() {
    if (pick(engine) == 0) return specials[pick(engine)];
    return std::ldexp(mantissa(engine), exponent(engine) / (pick(engine) < 5 ? 8 : 1));
  };
  std::vector<D3DXVECTOR3> vectors;
  for (int i = 0; i < 20000; ++i) vectors.push_back({component(), component(), component()});
  return vectors;
}

TEST(VectorMath, UnitAndCrossMatchD3DXBitForBit) {
  const std::vector<D3DXVECTOR3> vectors = Vectors();
  for (std::size_t i = 0; i + 1 < vectors.size(); ++i) {
    const D3DXVECTOR3& a = vectors[i];
    const D3DXVECTOR3& b = vectors[i + 1];
    D3DXVECTOR3 expected;
    D3DXVec3Normalize(&expected, &a);
    ASSERT_TRUE(SameBits(sim::Unit(a), expected)) << i;
    D3DXVec3Cross(&expected, &a, &b);
    ASSERT_TRUE(SameBits(sim::Cross(a, b), expected)) << i;
    ASSERT_TRUE(SameBits(sim::Length(a), D3DXVec3Length(&a))) << i;
  }
}

}  // namespace
