// The frame driver and the pool: first use, the once-per-frame gate, the birth and logic schedules
// with their strict comparisons and caps, the time scale, the active timer, rebuilding, and the
// pool's size and queries.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "emitter/simulation/particle_pool.h"
#include "emitter/tests/emitter_fixture.h"

namespace {

using FrameDriver = EmitterTest;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(FrameDriver, FirstCallOnlyInitializesAndLaterCallsInTheSameFrameDoNothing) {
  LinkBasics(20.0f, 50.0f, 10.0f);
  clock.AdvanceSeconds(5.0);
  const auto draws = [this] {
    return std::count_if(device->Calls().begin(), device->Calls().end(),
                         [](const DeviceCall& c) { return c.Name.starts_with("Draw"); });
  };
  Start();
  EXPECT_EQ(draws(), 0);
  RunFrame(50.0);  // measured from Initialize's reading, not from construction
  EXPECT_EQ(emitter->BirthAccumulator, 50.0f);
  EXPECT_GT(draws(), 0);
  device->ClearCalls();
  clock.AdvanceMs(1000.0);
  emitter->CallChannel();
  EXPECT_TRUE(device->Calls().empty());
  RunFrame(0.0);  // the gated call took no time reading
  EXPECT_EQ(ActiveCount(), 10);
  EXPECT_EQ(emitter->BirthAccumulator, 50.0f);
}

// A particle in the last record moving 1 along z per step, then frames of the given lengths (the
// logic rate replaced after the first when asked): the births, where it is and is drawn, the
// banks, and whether the frame rebuilds. Both comparisons are strict; at a cap the backlog is
// dropped with a message; an unusable rate, or a clock running back, runs no step.
TEST_F(FrameDriver, BirthsAndStepsFollowTheBankedTime) {
  // clang-format off
  const struct { const char* Name; float Count, Rate, Births; std::vector<double> Frames;
                 std::optional<float> LaterRate; int Active; float Z, DrawnZ, BirthBank;
                 std::optional<float> LogicBank; bool Dirty, Overloaded; } cases[] = {
      {"BanksEqualToTheIntervals", 20, 50, 10, {40, 40, 20}, {}, 1, 4, 5, 100, 20, true, false},
      {"JustAboveTheIntervals", 20, 50, 10, {40, 40, 20, 10}, {}, 2, 5, 5.5f, 10, 10, true, false},
      {"Caps", 2000, 1000, 1e6f, {2000}, {}, 1002, 1000, 1000, 0, 0, false, true},
      {"Rate0FromTheStart", 2, 0, 0, {50, 50}, {}, 1, 0, 0, 0, {}, true, false},
      {"Rate0Later", 2, 50, 0, {50, 50, 50}, 0.0f, 1, 2, 2, 0, {}, true, false},
      {"NaNRateLater", 2, 50, 0, {50, 50, 50}, kNaN, 1, 2, 2, 0, {}, true, false},
      {"BackwardClock", 2, 50, 0, {-10}, {}, 1, 0, 0, 0, -10, true, false}};
  // clang-format on
  const std::vector<std::string> kOverloaded = {"APE: Too many particles created per frame",
                                                "APE: Too many logic updates per frame"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
    overloadMessages.clear();
    LinkBasics(c.Count, c.Rate, c.Births);
    Start();
    const int last = static_cast<int>(c.Count) - 1;
    PlaceParticle(last, kZero, {0.0f, 0.0f, 1.0f});
    for (std::size_t f = 0; f < c.Frames.size(); ++f) {
      if (f == 1 && c.LaterRate) SetValue(kLinkLogicUpdatesPerSecond, *c.LaterRate);
      RunFrame(c.Frames[f]);
    }
    EXPECT_EQ(ActiveCount(), c.Active);
    EXPECT_EQ(P(last).Position.z, c.Z);
    EXPECT_EQ(P(last).RenderPosition.z, c.DrawnZ);
    EXPECT_EQ(emitter->BirthAccumulator, c.BirthBank);
    if (c.LogicBank) {
      EXPECT_EQ(emitter->LogicAccumulator, *c.LogicBank);
    }
    EXPECT_EQ(emitter->VerticesDirty, c.Dirty);
    EXPECT_EQ(overloadMessages, c.Overloaded ? kOverloaded : std::vector<std::string>{});
  }
}

// Every record, born or not, ages by the real seconds whatever the scale; births per second
// follow the scale; paused time is not made up.
TEST_F(FrameDriver, TheSimulationScalerReadsAsScaleAndPause) {
  // clang-format off
  const struct { std::optional<float> Value; float Scaler; bool Paused; } cases[] = {
      {std::nullopt, 1.0f, false}, {0.5f, 0.5f, false}, {3.0f, 3.0f, false}, {5.0f, 1.0f, false},
      {0.0f, 1.0f, true}, {-1.0f, 1.0f, true}, {kNaN, 1.0f, false}};
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value.value_or(-99.0f));
    LinkBasics(2.0f, 50.0f, 10.0f);
    if (c.Value) SetValue(kLinkSimulationScaler, *c.Value);
    emitter->Initialize();
    RunFrame(100.0);
    EXPECT_EQ(emitter->SimulationScaler, c.Scaler);
    EXPECT_EQ(emitter->Paused, c.Paused);
    EXPECT_EQ(emitter->BirthsPerSecond, 10.0f * c.Scaler);
    EXPECT_EQ(P(1).Age, c.Paused ? 0.0f : 0.1f);
    Unlink(kLinkSimulationScaler);
    RunFrame(30.0);
    EXPECT_EQ(P(1).Age, c.Paused ? 0.03f : 0.13f);
  }
}

// Inactive, the birth bank neither grows nor resets; the timer births for its duration only.
TEST_F(FrameDriver, TheActiveTimerBirthsForItsDurationOnly) {
  LinkBasics(100.0f, 1.0f, 10.0f);
  SetValue(kLinkEmitterActive, 0.0f);
  emitter->EnableActiveTimer(10.0f);
  Start();
  EXPECT_FALSE(emitter->ActiveTimerOn);  // Initialize turns it off
  RunFrame(60.0);
  EXPECT_EQ(emitter->BirthAccumulator, 0.0f);
  emitter->EnableActiveTimer(2.0f);
  RunFrames(7, 250.0);
  int before = ActiveCount();
  RunFrame(250.0);
  EXPECT_TRUE(emitter->ActiveTimerOn);  // 2.0 s elapsed is not beyond 2.0 s
  EXPECT_GT(ActiveCount(), before);
  before = ActiveCount();
  RunFrame(250.0);
  EXPECT_FALSE(emitter->ActiveTimerOn);
  EXPECT_EQ(ActiveCount(), before);
}

// Only a change of the pool size as Initialize takes it, or of the yes/no reading, rebuilds; the
// frame that notices it still runs.
TEST_F(FrameDriver, RebuildsOnlyWhenTheCountOrTheDrawingPathReadsDifferently) {
  // Later: nullopt when unlinked.
  // clang-format off
  const struct { int Link; float AtStart; std::optional<float> Later; bool Rebuilds; } cases[] = {
      {kLinkParticleCount, 4.2f, 4.9f, false}, {kLinkParticleCount, 0.5f, 0.0f, false},
      {kLinkParticleCount, 4.0f, 5.0f, true}, {kLinkHardwareParticles, -1, 0, false},
      {kLinkHardwareParticles, -1.0f, 2.0f, true}, {kLinkHardwareParticles, 1, 0, true},
      {kLinkHardwareParticles, 1.0f, 0.5f, false},
      {kLinkHardwareParticles, 1.0f, std::nullopt, false}};
  // clang-format on
  for (const auto& c : cases) {
    LinkBasics(4.0f, 50.0f, 0.0f);
    SetValue(c.Link, c.AtStart);
    emitter->Initialize();
    c.Later ? (void)SetValue(c.Link, *c.Later) : Unlink(c.Link);
    PlaceParticle(0, kZero, {0.0f, 0.0f, 1.0f});
    StepOnce();
    EXPECT_EQ(emitter->Initialized, !c.Rebuilds) << c.Link << " " << c.AtStart;
    EXPECT_EQ(P(0).Position.z, 1.0f);
    Unlink(kLinkHardwareParticles);
  }
}

// Truncated, raised to 1, capped at the largest pool with one message (and not rebuilt every
// frame for it).
TEST_F(FrameDriver, ThePoolSizeIsTruncatedRaisedToOneAndCapped) {
  constexpr std::int32_t kCap = Tev_AdvancedParticleEmitter::kMaximumParticleCount;
  // clang-format off
  const struct { float Value; std::int32_t Count; bool Capped; } cases[] = {
      {0.7f, 1, false}, {-3.0f, 1, false}, {250.9f, 250, false}, {1e6f, kCap, false},
      {1'000'064.0f, kCap, true}, {3e9f, kCap, true}, {kInf, kCap, true}, {-kInf, 1, false},
      {kNaN, 1, false}};
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(sim::PoolSizeFor(c.Value).Count, c.Count) << c.Value;
    EXPECT_EQ(sim::PoolSizeFor(c.Value).Capped, c.Capped) << c.Value;
  }
  SetValues(kLinkParticleCount, 5e9f, kLinkHardwareParticles, 1.0f);
  Start();
  EXPECT_EQ(emitter->Particles.size(), static_cast<std::size_t>(kCap));
  EXPECT_EQ(debugMessages, std::vector<std::string>{"APE: ParticleCount capped at 1000000"});
  RunFrame(20.0);
  EXPECT_TRUE(emitter->Initialized);
}

// The oldest record has the greatest normalised age among records not attached, active or not (a
// tie keeps the lowest). The queries initialize first and answer from the record.
TEST_F(FrameDriver, PoolQueries) {
  // clang-format off
  const struct { std::vector<float> Ages; std::vector<bool> Attached; int Oldest; } cases[] = {
      {{0.1f, 0.2f, 0.7f, 0.3f, 0.0f, 0.7f}, {0, 0, 0, 0, 0, 0}, 2}, {{0.9f, 0.1f}, {1, 0}, 1},
      {{0.5f, 0.9f}, {1, 1}, 0}, {{0.2f, 5.0f, 0.4f}, {0, 0, 0}, 1}};
  // clang-format on
  for (const auto& c : cases) {
    SetValue(kLinkParticleCount, static_cast<float>(c.Ages.size()));
    emitter->Initialize();
    for (int i = 0; i < static_cast<int>(c.Ages.size()); ++i) {
      P(i).NormalizedAge = c.Ages[i];
      P(i).Attached = c.Attached[i];
    }
    EXPECT_EQ(emitter->GetOldestParticle(), c.Oldest);
  }
  emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
  SetValue(kLinkParticleCount, 3.0f);
  EXPECT_FALSE(emitter->GetIfParticleActive(0));
  ASSERT_EQ(emitter->ParticleCount, 3);
  P(1).Active = true;
  P(1).RenderPosition = {1.0f, 2.0f, 3.0f};
  EXPECT_TRUE(emitter->GetIfParticleActive(1));
  EXPECT_EQ(emitter->GetParticlePosition(1), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
}

}  // namespace
