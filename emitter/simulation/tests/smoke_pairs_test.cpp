// The smoke pair grid against the all-pairs loop. Randomized scenes (births several per frame,
// deaths, rebirths, particles moved by the collision stage and the smoke collision before their
// pair stage, coincident and far-flung particles, updates with more pairs than the grid holds)
// run once each way must leave every particle's SmokeForce, Position and Velocity the same bit
// for bit. And when the grid builds at all.
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "emitter/simulation/smoke_pairs.h"
#include "emitter/tests/emitter_fixture.h"

namespace {

using Key = Tev_EnvelopeStorage::Key;

class SceneRandom {
 public:
  explicit SceneRandom(unsigned seed) : engine_(seed) {}
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(engine_); }
  // Two to four keys from `low` to `high`, values in [minimum, maximum].
  std::vector<Key> Envelope(float low, float high, float minimum, float maximum) {
    std::vector<Key> keys;
    const int count = Between(2, 4);
    for (int k = 0; k < count; ++k) {
      const float x = k == 0 ? low : k == count - 1 ? high : Uniform(low, high);
      keys.push_back({x, Uniform(minimum, maximum)});
    }
    return keys;
  }

 private:
  std::mt19937 engine_;
};

struct Outcome {
  std::vector<Particle> Particles;
  std::int64_t GridSteps = 0;
};

// One scene on a host of its own, everything about it drawn from its seed: an emitter above a
// ground plane, born on the faces (or the corners) of a tetrahedron, with random smoke and
// collision settings.
class SceneRun : public EmitterHost {
 public:
  Outcome Run(unsigned seed, sim::PairSearch search) {
    SceneRandom random(seed);
    const float count = static_cast<float>(random.Between(24, 240));
    LinkBasics(count, 0.0f, random.Uniform(200.0f, 4000.0f));
    SetValues(kLinkHardwareParticles, 1.0f, kLinkLogicUpdatesPerSecond,
              random.Uniform(30.0f, 120.0f));
    const float lifespan = random.Uniform(0.2f, 1.0f);
    SetValues(kLinkLifespanMin, lifespan, kLinkLifespanMax, lifespan + random.Uniform(0.0f, 1.5f));
    // Several particles born on one vertex coincide.
    SetValue(kLinkVertexEmissions, random.Chance(0.25) ? 1.0f : 0.0f);
    SetValue(kLinkReplaceOldParticles, random.Chance(0.5) ? 1.0f : 0.0f);
    const float cloud = random.Uniform(2.0f, 20.0f);
    const float force_x = random.Uniform(-0.01f, 0.01f);
    SetVector(kLinkGlobalForce, {force_x, random.Uniform(-0.03f, 0.0f), 0.0f});
    const bool limited = random.Chance(0.3);
    const float limit = random.Uniform(0.05f, 0.5f);
    if (limited) SetValue(kLinkMaximumSpeed, limit);
    Tetrahedron(cloud);

    LinkSmoke();
    const auto envelope = [this](int link, const std::vector<Key>& keys) {
      Link(*Settings(), link, Make<Tev_EnvelopeStorage>())->SetKeys(keys);
    };
    envelope(Smoke::kLinkForceStrengthEnvelope, random.Envelope(0.0f, 1.0f, -0.5f, 2.0f));
    // Reaches from a twentieth to a half of the cloud; now and then one no pair can use (a window
    // below 0) or one wider than the whole cloud, where the grid steps aside.
    const float reach = cloud * random.Uniform(0.05f, 0.5f);
    // Fast enough that a particle's own updates of a step (several for a late birth of a frame)
    // and its collisions carry it across cells before its pair stage.
    SetValue(kLinkInitialForceStrength, random.Uniform(0.0f, 1.0f) * reach);
    std::vector<Key> repulsion, attraction;
    const int shape = random.Between(0, 9);
    if (shape != 0) repulsion = random.Envelope(-0.2f * reach, reach, -0.01f, 0.05f);
    if (shape == 0 || random.Chance(0.5))
      attraction = random.Envelope(random.Uniform(0.0f, reach), 1.5f * reach, -0.01f, 0.03f);
    if (shape == 1) attraction = random.Envelope(-2.0f, -1.0f, 0.0f, 1.0f);
    if (shape == 2) repulsion = random.Envelope(0.0f, 10.0f * cloud, 0.0f, 0.01f);
    if (!repulsion.empty()) envelope(Smoke::kLinkRepulsionEnvelope, repulsion);
    if (!attraction.empty()) envelope(Smoke::kLinkAttractionEnvelope, attraction);
    SetSmokeValues(Smoke::kLinkDrag, random.Chance(0.5) ? random.Uniform(0.8f, 1.0f) : 1.0f);
    SetSmokeValues(Smoke::kLinkDragFadesWithAge, random.Chance(0.3) ? 1.0f : 0.0f);

    const bool plane = random.Chance(0.6);
    const float rates[] = {random.Uniform(0.0f, 0.6f), random.Uniform(0.0f, 1.0f),
                           random.Uniform(0.0f, 1.0f), random.Uniform(0.0f, 0.2f)};
    SetSmokeValues(Smoke::kLinkCollisionEnabled, random.Chance(0.4) ? 1.0f : 0.0f);
    SetSmokeValues(Smoke::kLinkRecheckCollision, random.Chance(0.5) ? 1.0f : 0.0f);
    SetSmokeValues(Smoke::kLinkCollisionProbeMinimum, random.Uniform(0.0f, 1.0f));
    if (plane) {
      Link(*emitter, kLinkMultiCollisionManager, Make<Tev_MultiCollisionManager>())
          ->AddPlane(kZero, {0.0f, 1.0f, 0.0f});
      SetValues(kLinkAttachRate, rates[0], kLinkBounceRate, rates[1], kLinkAttachedSlideRate,
                rates[2], kLinkAttachedSlidingHeight, rates[3], kLinkAttachedLifespan, 0.5f);
    }

    const bool oddities = random.Chance(0.3);
    const bool far_outliers = random.Chance(0.1);
    sim::SmokePairGrid& grid = emitter->Step.SmokePairs;
    grid.Search = search;
    grid.MinimumGridParticles = random.Chance(0.8) ? 16 : 128;
    if (random.Chance(0.1)) grid.HitCapacity = random.Between(1, 4);
    std::vector<double> frames(static_cast<std::size_t>(random.Between(20, 40)));
    for (double& ms : frames) ms = random.Uniform(5.0f, 45.0f);

    std::srand(seed);
    Start();
    if (oddities) PlaceOddities(repulsion.empty() ? 1.0f : repulsion.back().X, far_outliers);
    for (double ms : frames) RunFrame(ms);
    return {emitter->Particles, grid.GridSteps};
  }

 private:
  // Four faces just above the ground, `size` across.
  void Tetrahedron(float size) {
    SetEmitterMesh({{0.0f, 0.1f * size, 0.0f},
                    {size, 0.1f * size, 0.0f},
                    {0.5f * size, 0.1f * size, size},
                    {0.5f * size, size, 0.4f * size}},
                   {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
  }

  // Records the grid must treat exactly as the loop does, at the lowest indexes (births take
  // the lowest free record, so these are not overwritten unless old particles are replaced).
  void PlaceOddities(float reach, bool far_outliers) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<D3DXVECTOR3> places = {
        {1.0f, 2.0f, 1.0f}, {1.0f, 2.0f, 1.0f},          // coincident
        {2.0f, 3.0f, 2.0f}, {2.0f + reach, 3.0f, 2.0f},  // exactly at the reach
        {nan, 1.0f, 1.0f},  {kInf, 1.0f, 1.0f},         {1.0f, -kInf, 1.0f}};
    if (far_outliers)
      places.insert(places.end(),
                    {{3e38f, 1.0f, 1.0f}, {-3e38f, 1.0f, 1.0f}, {1e30f, 1e30f, 1e30f}});
    for (std::size_t i = 0; i < places.size() && i < emitter->Particles.size(); ++i)
      PlaceParticle(static_cast<int>(i), places[i], kZero).Bouncing = false;
  }
};

// The first particle that differs, named; empty when none does.
std::string FirstDifference(const Outcome& grid, const Outcome& loop) {
  if (grid.Particles.size() != loop.Particles.size()) return "pool sizes differ";
  for (std::size_t i = 0; i < grid.Particles.size(); ++i) {
    const Particle& a = grid.Particles[i];
    const Particle& b = loop.Particles[i];
    const char* field = a.Active != b.Active                    ? "Active"
                        : !SameBits(a.SmokeForce, b.SmokeForce) ? "SmokeForce"
                        : !SameBits(a.Position, b.Position)     ? "Position"
                        : !SameBits(a.Velocity, b.Velocity)     ? "Velocity"
                                                                : nullptr;
    if (field) return "particle " + std::to_string(i) + " " + field;
  }
  return "";
}

// Each block of seeds is one test, so that the blocks run in parallel.
class GridMatchesAllPairs : public ::testing::TestWithParam<unsigned> {};

constexpr unsigned kScenesPerBlock = 25;

TEST_P(GridMatchesAllPairs, BitForBitInRandomScenes) {
  int gridScenes = 0;
  int pushed = 0;
  for (unsigned k = 0; k < kScenesPerBlock; ++k) {
    const unsigned seed = GetParam() * kScenesPerBlock + k + 1;
    const Outcome grid = SceneRun().Run(seed, sim::PairSearch::Automatic);
    const Outcome loop = SceneRun().Run(seed, sim::PairSearch::AllPairs);
    EXPECT_EQ(loop.GridSteps, 0);
    EXPECT_EQ(FirstDifference(grid, loop), "") << "scene seed " << seed;
    if (grid.GridSteps > 0) ++gridScenes;
    for (const Particle& p : grid.Particles) pushed += p.Active && !(p.SmokeForce == kZero);
  }
  // The comparison means something only if the grid ran and forces acted.
  EXPECT_GE(gridScenes, static_cast<int>(kScenesPerBlock) / 2);
  EXPECT_GT(pushed, 0);
}

INSTANTIATE_TEST_SUITE_P(SeedBlocks, GridMatchesAllPairs, ::testing::Range(0u, 8u));

// The grid builds only where it helps: enough particles, a reach shorter than the cloud, a window
// above 0, and not asked for the loop. Elsewhere the step takes the loop.
TEST(GridBuild, OnlyWhereItHelps) {
  // clang-format off
  const struct { const char* Name; int Count; float Minimum, Maximum; int MinimumParticles;
                 sim::PairSearch Search; bool Builds; } cases[] = {
      {"CloudWithShortReach", 1000, 0.0f, 2.5f, 128, sim::PairSearch::Automatic, true},
      {"WindowStartingInsideTheCloud", 1000, 1.5f, 2.5f, 128, sim::PairSearch::Automatic, true},
      {"TooFewParticles", 100, 0.0f, 2.5f, 128, sim::PairSearch::Automatic, false},
      {"FewParticlesWithALowerMinimum", 100, 0.0f, 1.2f, 8, sim::PairSearch::Automatic, true},
      {"ReachAcrossTheCloud", 1000, 0.0f, 4.0f, 128, sim::PairSearch::Automatic, false},
      {"NoWindowAbove0", 1000, -3.0f, -1.0f, 128, sim::PairSearch::Automatic, false},
      {"AllPairsAsked", 1000, 0.0f, 2.5f, 128, sim::PairSearch::AllPairs, false}};
  // clang-format on
  EmitterHost host;  // the context the envelopes need
  for (const auto& c : cases) {
    // Active particles one unit apart in a cube, filled layer by layer.
    std::vector<Particle> pool(static_cast<std::size_t>(c.Count));
    const int side = c.Count == 1000 ? 10 : 5;
    for (int i = 0; i < c.Count; ++i) {
      pool[i].Active = true;
      pool[i].Position = D3DXVECTOR3(i % side, i / side % side, i / (side * side));
    }
    Tev_EnvelopeStorage repulsion, attraction;
    repulsion.SetKeys({{c.Minimum, 1.0f}, {c.Maximum, 0.25f}});
    attraction.SetKeys({{c.Maximum * 0.5f, 0.1f}, {c.Maximum, 0.5f}});
    repulsion.Initialize();
    attraction.Initialize();
    sim::PairEnvelopes envelopes;
    envelopes.Repulsion = sim::DistanceEnvelope(&repulsion);
    envelopes.Attraction = sim::DistanceEnvelope(&attraction);
    sim::SmokePairGrid grid;
    grid.MinimumGridParticles = c.MinimumParticles;
    grid.Search = c.Search;
    ASSERT_TRUE(grid.Reserve(c.Count));
    grid.Build(pool, c.Count, envelopes);
    EXPECT_EQ(grid.Built(), c.Builds) << c.Name;
  }
}

}  // namespace
