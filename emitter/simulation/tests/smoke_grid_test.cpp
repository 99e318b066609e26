// The smoke pair grid on its own: when it builds and when it leaves a step to the all-pairs
// loop, and that a pool's pair forces come out the same either way.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "emitter/simulation/smoke_pairs.h"
#include "emitter/tests/emitter_fixture.h"

namespace {

// `count` active particles in a jittered cube lattice with `spacing` between neighbours.
std::vector<Particle> Lattice(int count, float spacing) {
  std::srand(11);
  std::vector<Particle> pool(static_cast<std::size_t>(count));
  int side = 1;
  while (side * side * side < count) ++side;
  for (int i = 0; i < count; ++i) {
    Particle& p = pool[static_cast<std::size_t>(i)];
    p.Active = true;
    const auto jitter = [&] { return static_cast<float>(std::rand() % 1000) * 0.0002f * spacing; };
    p.Position = {static_cast<float>(i % side) * spacing + jitter(),
                  static_cast<float>(i / side % side) * spacing + jitter(),
                  static_cast<float>(i / (side * side)) * spacing + jitter()};
  }
  return pool;
}

class SmokeGrid : public ::testing::Test {
 protected:
  // A repulsion window from `minimum` to `maximum` and an attraction from half of it on.
  void Windows(float minimum, float maximum) {
    repulsion_.SetKeys({{minimum, 1.0f}, {maximum, 0.25f}});
    attraction_.SetKeys({{maximum * 0.5f, 0.1f}, {maximum, 0.5f}});
    repulsion_.Initialize();
    attraction_.Initialize();
    envelopes_.Repulsion = sim::DistanceEnvelope(&repulsion_);
    envelopes_.Attraction = sim::DistanceEnvelope(&attraction_);
  }

  // Runs every active particle's pair stage in index order, through the grid and through the
  // loop, and expects the same forces bit for bit.
  void ExpectSameForces(const std::vector<Particle>& pool) {
    const int count = static_cast<int>(pool.size());
    std::vector<Particle> byGrid = pool;
    std::vector<Particle> byLoop = pool;
    ASSERT_TRUE(grid_.Reserve(count));
    grid_.Build(byGrid, count, envelopes_);
    for (int i = 0; i < count; ++i) {
      if (!pool[static_cast<std::size_t>(i)].Active) continue;
      grid_.AddPairForces(byGrid, count, i, 0.5f);
      sim::AddPairForcesAllPairs(byLoop, count, i, envelopes_, 0.5f);
    }
    int pushed = 0;
    for (int i = 0; i < count; ++i) {
      const Particle& a = byGrid[static_cast<std::size_t>(i)];
      const Particle& b = byLoop[static_cast<std::size_t>(i)];
      ASSERT_TRUE(SameBits(a.SmokeForce, b.SmokeForce)) << "particle " << i;
      if (!(a.SmokeForce == kZero)) ++pushed;
    }
    pushedCount_ = pushed;
    result_ = byGrid;
  }

  Qen_HostContext context_;
  Qen_HostContext::ScopedCurrent current_{&context_};
  Tev_EnvelopeStorage repulsion_;
  Tev_EnvelopeStorage attraction_;
  sim::PairEnvelopes envelopes_;
  sim::SmokePairGrid grid_;
  int pushedCount_ = 0;
  std::vector<Particle> result_;  // the pool after the grid's pass
};

// What a case does to the lattice or the grid beyond its window.
enum class PoolTwist {
  None,
  HitCapacity3,  // an update with more pairs than the grid holds falls back to the loop
  Oddities,      // inactive, non-finite and coincident particles
  FarOutlier,    // one particle near the float range's end only widens the cells
};

struct BuildCase {
  const char* Name;
  int Count;
  float Spacing;
  float Minimum;  // repulsion window
  float Maximum;
  int MinimumGridParticles;
  sim::PairSearch Search;
  bool Builds;
  PoolTwist Twist = PoolTwist::None;
  // Failures name the case, not its bytes.
  friend void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.Name; }
};

class GridBuild : public SmokeGrid, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(GridBuild, BuildsOnlyWhereItHelpsAndMatchesTheLoopEitherWay) {
  const BuildCase& c = GetParam();
  Windows(c.Minimum, c.Maximum);
  grid_.MinimumGridParticles = c.MinimumGridParticles;
  grid_.Search = c.Search;
  std::vector<Particle> pool = Lattice(c.Count, c.Spacing);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (c.Twist == PoolTwist::HitCapacity3) grid_.HitCapacity = 3;
  if (c.Twist == PoolTwist::Oddities) {
    pool[3].Position = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    pool[4].Position = {kInf, 0.0f, 0.0f};
    pool[5].Position = {0.0f, -kInf, 0.0f};
    pool[6].Active = false;
    pool[7].Position = pool[8].Position;
  }
  if (c.Twist == PoolTwist::FarOutlier) pool[0].Position = {3e38f, -3e38f, 1.0f};
  ExpectSameForces(pool);
  EXPECT_EQ(grid_.Built(), c.Builds);
  EXPECT_EQ(grid_.GridSteps, c.Builds ? 1 : 0);
  EXPECT_EQ(grid_.FallbackUpdates > 0, c.Twist == PoolTwist::HitCapacity3);
  if (c.Twist == PoolTwist::Oddities)
    for (int i : {3, 4, 5, 6}) {
      EXPECT_EQ(result_[static_cast<std::size_t>(i)].SmokeForce, kZero) << i;
    }
  // A window inside the cloud acts on some pairs; a window below 0 on none.
  EXPECT_EQ(pushedCount_ > 0, c.Maximum > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridBuild,
    ::testing::Values(
        BuildCase{"CloudWithShortReach", 1000, 1.0f, 0.0f, 2.5f, 128, sim::PairSearch::Automatic,
                  true},
        BuildCase{"WindowStartingInsideTheCloud", 1000, 1.0f, 1.5f, 2.5f, 128,
                  sim::PairSearch::Automatic, true},
        BuildCase{"TooFewParticles", 100, 1.0f, 0.0f, 2.5f, 128, sim::PairSearch::Automatic, false},
        BuildCase{"FewParticlesWithALowerMinimum", 100, 1.0f, 0.0f, 1.2f, 8,
                  sim::PairSearch::Automatic, true},
        BuildCase{"ReachAcrossTheCloud", 1000, 1.0f, 0.0f, 4.0f, 128, sim::PairSearch::Automatic,
                  false},
        BuildCase{"NoWindowAbove0", 1000, 1.0f, -3.0f, -1.0f, 128, sim::PairSearch::Automatic,
                  false},
        BuildCase{"AllPairsAsked", 1000, 1.0f, 0.0f, 2.5f, 128, sim::PairSearch::AllPairs, false},
        BuildCase{"MorePairsThanItCanHold", 1000, 1.0f, 0.0f, 2.5f, 128, sim::PairSearch::Automatic,
                  true, PoolTwist::HitCapacity3},
        BuildCase{"InactiveNonFiniteAndCoincident", 1000, 1.0f, 0.0f, 2.5f, 128,
                  sim::PairSearch::Automatic, true, PoolTwist::Oddities},
        BuildCase{"FarOutlier", 1000, 1.0f, 0.0f, 2.5f, 128, sim::PairSearch::Automatic, true,
                  PoolTwist::FarOutlier}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SmokeGrid, AStepWithoutABuildAndWithoutAWindowAddsNothing) {
  Windows(-3.0f, -1.0f);
  std::vector<Particle> pool = Lattice(10, 0.1f);
  grid_.Build(pool, 10, envelopes_);
  for (int i = 0; i < 10; ++i) grid_.AddPairForces(pool, 10, i, 1.0f);
  for (const Particle& p : pool) EXPECT_EQ(p.SmokeForce, kZero);
}

}  // namespace
