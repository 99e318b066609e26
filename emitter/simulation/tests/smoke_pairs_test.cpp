// The smoke pair grid against the all-pairs loop. Random scenes (births several per frame, deaths,
// rebirths, particles moved by the collision stage and the smoke collision before their pair
// stage, coincident and far-flung particles, updates with more pairs than the grid holds, steps
// with more pairs than the partner lists hold) run
// each way must leave every particle's SmokeForce, Position and Velocity the same bit for bit.
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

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
  // Two to four keys from `low` to `high` (now and then up to twelve, which the curve looks up
  // another way), values in [minimum, maximum]; now and then stepped or smooth throughout.
  std::vector<Key> Envelope(float low, float high, float minimum, float maximum) {
    std::vector<Key> keys;
    const int count = Between(2, Chance(0.2) ? 12 : 4);
    const int shape = Between(0, 9);
    const auto mode = shape == 0   ? Tev_EnvelopeStorage::Interpolation::Smooth
                      : shape == 1 ? Tev_EnvelopeStorage::Interpolation::Step
                                   : Tev_EnvelopeStorage::Interpolation::Linear;
    for (int k = 0; k < count; ++k) {
      const float x = k == 0 ? low : k == count - 1 ? high : Uniform(low, high);
      keys.push_back({x, Uniform(minimum, maximum), mode});
    }
    return keys;
  }

 private:
  std::mt19937 engine_;
};

struct Outcome {
  std::vector<Particle> Particles;
  std::int64_t GridSteps = 0;
  std::int64_t ListedUpdates = 0;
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
    // Four faces just above the ground.
    SetEmitterMesh({{0.0f, 0.1f * cloud, 0.0f},
                    {cloud, 0.1f * cloud, 0.0f},
                    {0.5f * cloud, 0.1f * cloud, cloud},
                    {0.5f * cloud, cloud, 0.4f * cloud}},
                   {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});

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
    if (random.Chance(0.1)) grid.ListedPairsPerRecord = random.Between(0, 2);
    std::vector<double> frames(static_cast<std::size_t>(random.Between(20, 40)));
    for (double& ms : frames) ms = random.Uniform(5.0f, 45.0f);

    std::srand(seed);
    Start();
    if (oddities) PlaceOddities(repulsion.empty() ? 1.0f : repulsion.back().X, far_outliers);
    for (double ms : frames) RunFrame(ms);
    return {emitter->Particles, grid.GridSteps, grid.ListedUpdates};
  }

 private:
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

// Each block of seeds is one test, so that the blocks run in parallel.
class GridMatchesAllPairs : public ::testing::TestWithParam<unsigned> {};

constexpr unsigned kScenesPerBlock = 25;

TEST_P(GridMatchesAllPairs, BitForBitInRandomScenes) {
  int gridScenes = 0;
  int listedScenes = 0;
  int pushed = 0;
  for (unsigned k = 0; k < kScenesPerBlock; ++k) {
    const unsigned seed = GetParam() * kScenesPerBlock + k + 1;
    const Outcome grid = SceneRun().Run(seed, sim::PairSearch::Automatic);
    const Outcome loop = SceneRun().Run(seed, sim::PairSearch::AllPairs);
    EXPECT_EQ(loop.GridSteps, 0);
    ASSERT_EQ(grid.Particles.size(), loop.Particles.size());
    for (std::size_t i = 0; i < grid.Particles.size(); ++i) {
      const Particle& a = grid.Particles[i];
      const Particle& b = loop.Particles[i];
      ASSERT_TRUE(a.Active == b.Active && SameBits(a.SmokeForce, b.SmokeForce) &&
                  SameBits(a.Position, b.Position) && SameBits(a.Velocity, b.Velocity))
          << "scene seed " << seed << ", particle " << i;
    }
    if (grid.GridSteps > 0) ++gridScenes;
    if (grid.ListedUpdates > 0) ++listedScenes;
    for (const Particle& p : grid.Particles) pushed += p.Active && !(p.SmokeForce == kZero);
  }
  // The comparison means something only if the grid ran and forces acted.
  EXPECT_GE(gridScenes, static_cast<int>(kScenesPerBlock) / 2);
  EXPECT_GE(listedScenes, static_cast<int>(kScenesPerBlock) / 3);
  EXPECT_GT(pushed, 0);
}

INSTANTIATE_TEST_SUITE_P(SeedBlocks, GridMatchesAllPairs, ::testing::Range(0u, 8u));

}  // namespace
