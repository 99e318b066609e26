// The quad path's frame pass skips blocks of inactive records that nothing changed. Whatever it
// skips, after every shown frame each record's drawn state is its interpolation at the frame's
// blend, every slot's quad is the one a full build makes from the records, and the device's buffer
// holds those quads: through births, deaths, a blend that changes or stays, a moving facing point,
// spin switched on and off, frames not shown, births into settled blocks, and records that stop
// without velocity but spin on.
#include <cstring>
#include <string>
#include <vector>

#include "emitter/simulation/blend_factor.h"
#include "emitter/simulation/drawn_state.h"
#include "emitter/tests/emitter_fixture.h"

namespace {

constexpr int kSlots = 64;  // eight blocks
constexpr std::size_t kBlocks = kSlots / 8;

constexpr D3DXVECTOR3 kLookAt{0.0f, 5.0f, -50.0f};
constexpr D3DXVECTOR3 kElsewhere{9.0f, 9.0f, 9.0f};

struct Phase {
  const char* Name;
  int Frames;
  std::vector<double> Ms;  // frame lengths, in turn
  float BirthsPerSecond = 0.0f;
  D3DXVECTOR3 LookAt = kLookAt;  // from the phase's start
  bool MoveLookAt = false;       // on every frame
  bool ToggleSpin = false;
  bool Still = false;  // births without velocity, and no force
  bool Shown = true;
  // From the phase's second frame on, every block but the living record's is skipped.
  bool AllSkipped = false;
};

// 50 steps a second: 20 ms frames keep the blend where it is, the others move it.
const Phase kPhases[] = {
    {.Name = "a pool never born into is still under any blend",
     .Frames = 6,
     .Ms = {7, 13, 20},
     .AllSkipped = true},
    {.Name = "births and deaths", .Frames = 40, .Ms = {7, 13, 20, 31}, .BirthsPerSecond = 400},
    {.Name = "the pool dies out", .Frames = 20, .Ms = {20}},
    {.Name = "dead records moving with an unchanged blend",
     .Frames = 5,
     .Ms = {20},
     .AllSkipped = true},
    {.Name = "the blend changes", .Frames = 6, .Ms = {7, 13, 11, 3}},
    {.Name = "the facing point moves", .Frames = 4, .Ms = {20}, .MoveLookAt = true},
    {.Name = "spin switched", .Frames = 4, .Ms = {20}, .ToggleSpin = true},
    {.Name = "frames not shown, facing elsewhere",
     .Frames = 3,
     .Ms = {20},
     .LookAt = kElsewhere,
     .Shown = false},
    {.Name = "shown again, facing as before", .Frames = 3, .Ms = {20}},
    {.Name = "births into settled blocks", .Frames = 10, .Ms = {20, 7}, .BirthsPerSecond = 300},
    {.Name = "still births", .Frames = 10, .Ms = {20}, .BirthsPerSecond = 300, .Still = true},
    {.Name = "still records die", .Frames = 10, .Ms = {20}, .Still = true},
    {.Name = "the blend changes under them", .Frames = 6, .Ms = {7, 13, 11, 3}, .Still = true},
};

class SettledBlocksTest : public EmitterTest {
 protected:
  void Play(bool spinFromStart) {
    std::srand(5);
    LinkBasics(kSlots, 50.0f, 0.0f);
    SetValues(kLinkLifespanMin, 0.05f, kLinkLifespanMax, 0.12f);
    if (spinFromStart) SetSpin(true);
    Start();
    // One record lives throughout, so that every step leaves the vertices to rebuild, and its
    // block is never skipped.
    PlaceParticle(kSlots - 1, {1.0f, 2.0f, 3.0f}, {0.01f, 0.0f, 0.0f}, 1e6f);
    for (const Phase& phase : kPhases) {
      SetValue(kLinkBirthsPerSecond, phase.BirthsPerSecond);
      SetVector(kLinkInitialForceOverride, phase.Still ? kZero : D3DXVECTOR3(0.3f, 1.0f, -0.2f));
      SetVector(kLinkGlobalForce, phase.Still ? kZero : D3DXVECTOR3(0.0f, -0.01f, 0.0f));
      D3DXVECTOR3 lookAt = phase.LookAt;
      SetVector(kLinkLookAt, lookAt);
      if (phase.ToggleSpin) SetSpin(!emitter->SpinEnabled);
      context.SetFrameShown(phase.Shown);
      for (int f = 0; f < phase.Frames; ++f) {
        const std::string where = std::string(phase.Name) + ", frame " + std::to_string(f);
        if (phase.MoveLookAt) SetVector(kLinkLookAt, lookAt += D3DXVECTOR3(1.5f, 0.0f, 0.0f));
        RunFrame(phase.Ms[static_cast<std::size_t>(f) % phase.Ms.size()]);
        if (!phase.Shown) continue;
        ASSERT_TRUE(emitter->VerticesDirty) << where;
        ExpectDrawnAsBuilt(where);
        if (phase.AllSkipped && f > 0) {
          EXPECT_EQ(emitter->SettledQuads.Skipped(), kBlocks - 1) << where;
        }
      }
      context.SetFrameShown(true);
    }
  }

 private:
  void SetSpin(bool on) {
    if (!on) {
      Unlink(kLinkSpinSpeedMin);
      Unlink(kLinkSpinSpeedMax);
      return;
    }
    SetValues(kLinkSpinSpeedMin, -0.2f, kLinkSpinSpeedMax, 0.3f);
  }

  void ExpectDrawnAsBuilt(const std::string& where) {
    const Tev_AdvancedParticleEmitter& e = *emitter;
    const float t = sim::BlendFactor(e);
    const sim::DrawnRule rule = sim::DrawnRuleOf(e);
    for (int i = 0; i < e.ParticleCount; ++i) {
      const Particle& p = e.Particles[static_cast<std::size_t>(i)];
      Particle blended = p;
      sim::Interpolate(blended, t, rule);
      ASSERT_TRUE(SameBits(blended.RenderPosition, p.RenderPosition) &&
                  SameBits(blended.LookAtPoint, p.LookAtPoint) &&
                  SameBits(blended.RenderSpinAngle, p.RenderSpinAngle))
          << where << ": record " << i;
    }
    Tev_AdvancedParticleEmitter full;
    full.Particles = e.Particles;
    full.ParticleCount = e.ParticleCount;
    full.SpinEnabled = e.SpinEnabled;
    full.HasCompositeTexture = e.HasCompositeTexture;
    full.InitializeLocalVertexBuffer();
    full.UpdateLocalVertexBuffer();
    const std::size_t bytes = static_cast<std::size_t>(e.ParticleCount) * 4 * sizeof(LocalVertex);
    ASSERT_EQ(std::memcmp(full.LocalVertices, e.LocalVertices, bytes), 0) << where;
    const auto* local = reinterpret_cast<const BYTE*>(e.LocalVertices);
    ASSERT_EQ(BufferBytes(e.VertexBuffer), std::vector<BYTE>(local, local + bytes)) << where;
  }
};

TEST_F(SettledBlocksTest, SkippedBlocksAreWhatABuildWouldMake) {
  Play(false);
}

TEST_F(SettledBlocksTest, SkippedBlocksAreWhatABuildWouldMakeWithSpin) {
  Play(true);
}

}  // namespace
