// The logic step's block path against the per-record update: random pools (free, flying, dying,
// attached, sliding and catching-up records, the last run eight at a time where births name them,
// sliding records' updates run eight records at a time after the pass,
// special values anywhere), every curve shape the envelope channel prepares (absent, one key,
// counted, evenly spaced, searched, step and smooth spans, extreme keys), any attractors and
// colliders (some records hitting them) must leave every record, the collision outputs and rand()
// the same bit for bit.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "emitter/block_variant.h"
#include "emitter/simulation/block_curves.h"
#include "emitter/tests/emitter_fixture.h"

namespace {

using Key = Tev_EnvelopeStorage::Key;
using Mode = Tev_EnvelopeStorage::Interpolation;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Draws {
 public:
  explicit Draws(unsigned seed) : engine_(seed) {}
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(engine_); }
  // Mostly ordinary, now and then a value at the edge of the float range.
  float Value(float range) {
    const float specials[] = {0.0f, -0.0f, 1e-45f, -3e38f, 3e38f, kInf, -kInf, kNaN, 359.9f};
    return Chance(0.08) ? specials[Pick(9)] : Uniform(-range, range);
  }
  D3DXVECTOR3 Vector(float range) { return {Value(range), Value(range), Value(range)}; }

  // One of the curve shapes, as keys with their modes (empty: no envelope linked).
  std::vector<Key> Curve(int shape) {
    std::vector<Key> keys;
    const int counts[] = {0, 1, 3, 6, 12, 12, 4, 4, 3, 5, 3};
    for (int k = 0; k < counts[shape]; ++k) {
      float x = static_cast<float>(k) / static_cast<float>(counts[shape] - 1 + (k == 0));
      if (shape == 5 && k > 0) x = x * x;                             // uneven: searched
      if (shape == 3 && k == 2) x = keys.back().X;                    // equal key x's
      if (shape == 8) x = k == 0 ? -3e38f : k == 1 ? 1e-45f : 3e38f;  // extreme x's
      const float y = shape == 8 ? (k == 1 ? -3e38f : 3e38f) : Uniform(-300.0f, 300.0f);
      const Mode mode = shape == 6 ? Mode::Step : shape == 7 ? Mode::Smooth : Mode::Linear;
      // Ends at -0: a NaN or infinite x must give that sign on its held end.
      const bool negativeZero = (shape == 9 || shape == 10) && k % 2 == 0;
      keys.push_back({x, negativeZero ? -0.0f : y, mode});
    }
    return keys;
  }

  Particle Record(double rare) {
    Particle p;
    p.Active = Pick(5) != 0;
    p.Attached = Chance(rare);
    p.Sliding = Chance(rare);
    p.PendingSteps = Chance(rare) ? 2 + Pick(2) : 1;
    p.Lifespan = Chance(0.05) ? 0.0f : Uniform(0.5f, 4.0f);  // 0: a NaN or infinite age
    const float ages[] = {0.0f, p.Lifespan, p.Lifespan * 1.01f, Uniform(0.0f, p.Lifespan)};
    p.Age = ages[Chance(0.9) ? 3 : Pick(3)];
    p.NormalizedAge = Value(1.0f);
    p.Size = Value(4.0f);
    p.SizeMultiplier = Value(2.0f);
    p.Color = static_cast<std::uint32_t>(Pick(1 << 30)) * 3u;
    p.SpinSpeed = Value(0.5f);
    p.SpinAngle = Value(400.0f);
    p.RenderSpinAngle = Value(400.0f);
    p.Position = Vector(100.0f);
    p.RenderPosition = Vector(100.0f);
    p.Velocity = Vector(2.0f);
    p.LookAtPoint = Vector(100.0f);
    p.SurfaceNormal = Vector(1.0f);
    p.SmokeForce = Chance(0.5) ? kZero : Vector(0.1f);
    p.AttractorForce = Vector(0.1f);
    return p;
  }

 private:
  std::mt19937 engine_;
};

// Bit for bit; a NaN matches any NaN (which one an operation passes on when both operands are NaN
// depends on their order, which the compiler may swap).
bool Same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || SameBits(a, b);
}
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}
bool SameRecord(const Particle& a, const Particle& b) {
  return Same(a.Lifespan, b.Lifespan) && Same(a.NormalizedAge, b.NormalizedAge) &&
         Same(a.Size, b.Size) && Same(a.SizeMultiplier, b.SizeMultiplier) && Same(a.Age, b.Age) &&
         a.Active == b.Active && a.Color == b.Color && a.Attached == b.Attached &&
         a.Sliding == b.Sliding && Same(a.SpinSpeed, b.SpinSpeed) &&
         Same(a.SpinAngle, b.SpinAngle) && Same(a.RenderSpinAngle, b.RenderSpinAngle) &&
         a.PendingSteps == b.PendingSteps && Same(a.RenderPosition, b.RenderPosition) &&
         Same(a.Velocity, b.Velocity) && Same(a.Position, b.Position) &&
         Same(a.LookAtPoint, b.LookAtPoint) && Same(a.SurfaceNormal, b.SurfaceNormal) &&
         Same(a.SmokeForce, b.SmokeForce) && Same(a.AttractorForce, b.AttractorForce) &&
         a.Bouncing == b.Bouncing && Same(a.AttachSize, b.AttachSize) &&
         a.AttachAlpha == b.AttachAlpha && a.AttachRed == b.AttachRed &&
         a.AttachGreen == b.AttachGreen && a.AttachBlue == b.AttachBlue;
}

class BlockRound : public EmitterHost {
 public:
  // A working emitter of `count` records with this round's curves, attractors and settings. A
  // still round has no global force, a scale of 1 and a first attractor at the origin pulling
  // without a minimum radius (up to +-3e38), so that records put at rest on a centre, or a hair
  // from the origin, meet zero and overflowing fields and, under a negative speed limit, a zero
  // speed.
  void Configure(Draws& draw, int count, bool still, bool collide) {
    LinkBasics(static_cast<float>(count), 50.0f, 0.0f);
    const int links[] = {kLinkSizeEnvelope,      kLinkVertexAlphaEnvelope,
                         kLinkRedColorEnvelope,  kLinkGreenColorEnvelope,
                         kLinkBlueColorEnvelope, kLinkSlidingSizeOffsetEnvelope};
    int shape = 0;
    for (int link : links) {
      // Often the shape before, whose key x's are the same: lanes then share their segments.
      shape = draw.Chance(0.3) ? shape : draw.Pick(11);
      const std::vector<Key> keys = draw.Curve(shape);
      if (keys.empty()) continue;
      Tev_EnvelopeStorage* envelope = SetEnvelope(link, {});
      envelope->SetKeys(keys);
    }
    for (int a = still ? 1 + draw.Pick(3) : draw.Pick(4); a > 0; --a) {
      auto* attractor = Make<Tev_AdvPE_Attractor>();
      attractor->Position = draw.Vector(50.0f);
      attractor->Strength = draw.Chance(0.3) ? draw.Value(3e38f) : draw.Uniform(-2.0f, 2.0f);
      attractor->FalloffMode = draw.Chance(0.5) ? Tev_AdvPE_Attractor::Falloff::Linear
                                                : Tev_AdvPE_Attractor::Falloff::InverseSquare;
      attractor->MinimumRadius = draw.Chance(0.2) ? 0.0f : draw.Uniform(0.0f, 2.0f);
      attractor->Radius = draw.Uniform(-5.0f, 80.0f);
      const float vortex[] = {0.0f, -0.0f, draw.Uniform(-1.0f, 1.0f)};
      attractor->VortexStrength = vortex[draw.Pick(3)];
      attractor->VortexAxis = draw.Chance(0.2) ? kZero : draw.Vector(1.0f);
      if (still && Centres.empty()) {
        attractor->Position = kZero;
        attractor->MinimumRadius = 0.0f;
        attractor->FalloffMode = Tev_AdvPE_Attractor::Falloff::InverseSquare;
      }
      Centres.push_back(attractor->Position);
      emitter->AddChild(kLinkAttractors, attractor);
    }
    if (draw.Chance(0.5)) SetValues(kLinkSpinSpeedMin, 0.1f, kLinkSpinSpeedMax, 0.2f);
    if (draw.Chance(0.5)) SetValue(kLinkMaximumSpeed, draw.Uniform(still ? -1.0f : -0.1f, 1.5f));
    SetValues(kLinkLookAtLocal, draw.Chance(0.5) ? 1.0f : 0.0f, kLinkSimulationScaler,
              still ? 1.0f : draw.Uniform(0.1f, 3.0f));
    SetVector(kLinkLookAt, draw.Vector(50.0f));
    SetValues(kLinkAlignToNormals, draw.Chance(0.5) ? 1.0f : 0.0f, kLinkSlidingAttractorImmunity,
              draw.Chance(0.5) ? 1.0f : 0.0f);
    const D3DXVECTOR3 force =
        draw.Chance(0.3) ? D3DXVECTOR3{-0.0f, -0.01f, -0.0f} : draw.Vector(0.05f);
    SetVector(kLinkGlobalForce, still ? kZero : force);
    if (collide) AddColliders(draw);
    Start();
    RunFrame(0.0);  // reads the links
  }

  // The ground, a random plane, and half the time a sphere and a box, with reports and responses
  // each on or off (at least one: else the stage does not run); Targets get a point just above
  // each shape's top (the ground's, without the sphere and the box).
  void AddColliders(Draws& draw) {
    auto* manager = Link(*emitter, kLinkMultiCollisionManager, Make<Tev_MultiCollisionManager>());
    manager->AddPlane(kZero, kUp);
    manager->AddPlane(draw.Vector(50.0f), draw.Vector(1.0f));  // refused when not a plane
    const D3DXVECTOR3 centre = draw.Vector(50.0f), half{2.0f, draw.Uniform(0.5f, 5.0f), 3.0f};
    const float radius = draw.Uniform(1.0f, 10.0f);
    Targets = {{draw.Uniform(-50.0f, 50.0f), 0.5f, 0.0f},
               -centre + kUp * (radius + 0.5f),
               centre + kUp * (half.y + 0.5f)};
    // Planes only (the lanes then test them themselves) or with a sphere and a box.
    if (draw.Chance(0.5)) {
      for (int t = 1; t < 3; ++t) Targets[t] = {Targets[t].x, 0.5f, Targets[t].z};
    } else {
      manager->AddSphere(-centre, radius);
      D3DXMATRIX box;
      manager->AddBox(*D3DXMatrixTranslation(&box, centre.x, centre.y, centre.z), half);
    }
    const bool report = draw.Chance(0.5), respond = !report || draw.Chance(0.5);
    if (report) SetValue(kLinkCollisionReportRate, draw.Uniform(0.0f, 1.0f));
    if (respond)
      SetValues(kLinkAttachRate, draw.Uniform(0.0f, 1.0f), kLinkBounceRate,
                draw.Uniform(0.0f, 1.0f), kLinkAttachedSlideRate, draw.Uniform(0.0f, 1.0f));
    SetValue(kLinkAttachedSlidingHeight, draw.Uniform(0.0f, 0.5f));
    Outputs[0] = SetVector(kLinkOutCollisionPosition, kZero);
    Outputs[1] = SetVector(kLinkOutCollisionNormal, kZero);
    Id = SetValue(kLinkOutCollisionId, 0.0f);
  }

  // A floor at y = 0 that sliding records stay on, under `gravity`; `count` records.
  Tev_MultiCollisionManager* SlideOnFloor(int count, const D3DXVECTOR3& gravity, bool spin) {
    LinkBasics(static_cast<float>(count), 50.0f, 0.0f);
    SetVector(kLinkGlobalForce, gravity);
    if (spin) SetValues(kLinkSpinSpeedMin, 0.1f, kLinkSpinSpeedMax, 0.2f);
    auto* manager = Link(*emitter, kLinkMultiCollisionManager, Make<Tev_MultiCollisionManager>());
    manager->AddPlane(kZero, kUp);
    SetValues(kLinkAttachRate, 0.5f, kLinkBounceRate, 0.5f, kLinkAttachedSlideRate, 1.0f,
              kLinkAttachedSlidingHeight, 0.005f);
    Start();
    RunFrame(0.0);
    return manager;
  }

  // A record sliding on that floor, half-way through a long life.
  static Particle Sliding(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int owed) {
    Particle p;
    p.Active = p.Sliding = true;
    p.Lifespan = 10.0f;
    p.Age = 1.0f;
    p.Position = position;
    p.Velocity = velocity;
    p.SurfaceNormal = kUp;
    p.PendingSteps = owed;
    return p;
  }

  // One logic step taken both ways from the same pool; true when the block path ran. `drew` is
  // set when the step took rand() values.
  bool ExpectSameStep(const std::vector<Particle>& pool, bool ageing, bool* drew) {
    const std::int64_t blocksBefore = emitter->Step.BlocksUpdated;
    const std::int64_t slidesBefore = emitter->Step.SlideUpdates;
    Particle* outcomes[2] = {};
    std::vector<Particle> stepped[2];
    bool dirty[2] = {};
    int nextRand[2] = {};
    std::array<D3DXVECTOR3, 3> reported[2];
    for (int way = 0; way < 2; ++way) {
      std::srand(7u);
      TakeReports();
      emitter->Particles = pool;
      emitter->VerticesDirty = false;
      emitter->Step.Path = way == 0 ? sim::UpdatePath::Automatic : sim::UpdatePath::PerRecord;
      // As births name them: records owing several updates, some twice, and stale names.
      std::vector<int>& named = emitter->Step.CatchingUp;
      named = {-1, static_cast<int>(pool.size())};
      for (std::size_t i = 0; i < pool.size(); ++i)
        if (pool[i].PendingSteps > 1) named.insert(named.end(), 1 + i % 2, static_cast<int>(i));
      emitter->Step.AgeingPending = ageing;
      emitter->Step.AgeSeconds = 0.013f;
      emitter->RunLogicStep();
      EXPECT_TRUE(emitter->Step.CatchingUp.empty());
      stepped[way] = emitter->Particles;
      outcomes[way] = stepped[way].data();
      dirty[way] = emitter->VerticesDirty;
      nextRand[way] = std::rand();
      reported[way] = TakeReports();
    }
    EXPECT_EQ(dirty[0], dirty[1]);
    EXPECT_EQ(nextRand[0], nextRand[1]);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Same(reported[0][k], reported[1][k])) << k;
    std::srand(7u);
    *drew = nextRand[0] != std::rand();
    for (std::size_t i = 0; i < pool.size(); ++i)
      if (!SameRecord(outcomes[0][i], outcomes[1][i])) {
        ADD_FAILURE() << "record " << i;
        break;
      }
    Slides = emitter->Step.SlideUpdates - slidesBefore;
    return emitter->Step.BlocksUpdated > blocksBefore;
  }

  // The collision outputs (the id first) when colliders are linked, cleared for the next step.
  std::array<D3DXVECTOR3, 3> TakeReports() {
    if (!Id) return {};
    const std::array<D3DXVECTOR3, 3> now{
        {{Id->GetValue(), 0.0f, 0.0f}, Outputs[0]->GetVector(), Outputs[1]->GetVector()}};
    Id->SetValue(0.0f);
    for (auto* output : Outputs) output->SetVector(kZero);
    return now;
  }

  std::vector<D3DXVECTOR3> Centres;  // the attractors' positions
  std::vector<D3DXVECTOR3> Targets;  // just above the colliders
  Qen_ValueChannel* Id = nullptr;    // the collision outputs, when colliders are linked
  Qen_ValueVectorChannel* Outputs[2] = {};
  std::int64_t Slides = 0;  // sliding records' updates the last step ran eight at a time
};

TEST(BlockIdentity, BlocksLeaveEveryRecordAsThePerRecordUpdateDoes) {
  int roundsWithBlocks = 0, collidingRoundsWithBlocksAndHits = 0, roundsWithSlides = 0;
  std::int64_t slides = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    Draws draw(static_cast<unsigned>(round) + 1u);
    const int count = 8 * (1 + draw.Pick(12)) + draw.Pick(8);  // partial last blocks too
    BlockRound host;
    const bool still = round % 4 == 3;
    const bool collide = round % 5 < 3;
    host.Configure(draw, count, still, collide);
    const double rare = round % 3 == 0 ? 0.0 : round % 3 == 1 ? 0.01 : 0.2;
    std::vector<Particle> pool;
    for (int i = 0; i < count; ++i) {
      Particle p = draw.Record(rare);
      if (still && draw.Chance(0.3)) {
        p.Velocity = p.AttractorForce = kZero;
        p.Position = draw.Chance(0.5) ? host.Centres[static_cast<std::size_t>(
                                            draw.Pick(static_cast<int>(host.Centres.size())))]
                                      : D3DXVECTOR3{1e-30f, 0.0f, 0.0f};
      }
      // Falling onto a collider: most hit; sliding records then stay on it.
      if (collide && (i % 8 == 5 || draw.Chance(0.05) || (p.Sliding && draw.Chance(0.6)))) {
        p.Position = host.Targets[draw.Pick(3)] + draw.Vector(1.0f);
        p.Velocity.y = -draw.Uniform(0.0f, 2.0f);
      }
      // Newborns catching up on a frame's births, each owing a different number of updates.
      if (round % 7 < 4 && draw.Chance(0.3)) p.PendingSteps = 2 + draw.Pick(40);
      pool.push_back(p);
    }
    bool drew = false;
    const bool blocks = host.ExpectSameStep(pool, round % 2 == 0, &drew);
    roundsWithBlocks += blocks;
    collidingRoundsWithBlocksAndHits += collide && blocks && drew;
    roundsWithSlides += host.Slides > 0;
    slides += host.Slides;
  }
  EXPECT_GT(roundsWithBlocks, 50);
  EXPECT_GT(collidingRoundsWithBlocksAndHits, 20);
  EXPECT_GT(roundsWithSlides, 30);
  EXPECT_GT(slides, 500);
}

// Sparks on the floor owing up to hundreds of updates (newborns that landed while catching up).
// A record at rest stops running them, since they would leave it as it is; any other keeps
// running all it owes.
TEST(BlockIdentity, SlidingRecordsStopOnlyWhenAtRest) {
  const struct {
    const char* Name;
    D3DXVECTOR3 Force, Velocity;
    bool Spin, Rests;
  } rows[] = {
      {"landing, at rest under gravity", {0.0f, -0.01f, 0.0f}, {0.0f, -0.3f, 0.0f}, false, true},
      {"zeros of either sign", {-0.0f, -0.01f, -0.0f}, {-0.0f, -0.3f, 0.0f}, false, true},
      {"gliding at a steady speed", {0.0f, -0.01f, 0.0f}, {0.002f, -0.3f, 0.0f}, false, false},
      {"drawn along by slanted gravity", {1e-6f, -0.01f, 0.0f}, {0.0f, -0.3f, 0.0f}, false, false},
      {"at rest but spinning", {0.0f, -0.01f, 0.0f}, {0.0f, -0.3f, 0.0f}, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    constexpr int kCount = 37;
    BlockRound host;
    host.SlideOnFloor(kCount, row.Force, row.Spin);
    std::vector<Particle> pool;
    std::int64_t owed = 0;
    for (int i = 0; i < kCount; ++i) {
      const float x = 0.1f * static_cast<float>(i), y = 0.005f + 0.01f * static_cast<float>(i % 5);
      pool.push_back(BlockRound::Sliding({x, y, 0.0f}, row.Velocity, 1 + 7 * i));
      pool.back().SpinSpeed = 0.1f;
      owed += pool.back().PendingSteps;
    }
    bool drew = false;
    host.ExpectSameStep(pool, false, &drew);
    if (row.Rests) {
      EXPECT_GT(host.Slides, 0);
      EXPECT_LT(host.Slides, owed / 10);
    } else {
      EXPECT_EQ(host.Slides, owed);
    }
  }
}

// Sparks at rest on the floor, a second step later: under the same facts their motion is not run
// again; whatever their motion reads that changed in between (the step's facts, or the record
// itself), it is, and every record comes out as the per-record update leaves it.
TEST(BlockIdentity, RestingRecordsSkipTheirMotionOnlyUnderTheSameFacts) {
  enum class Change { None, Gravity, Scale, Floor, Record };
  const struct {
    const char* Name;
    Change Between;
    float Glide;  // the records' speed along the floor
    bool Skips;
  } rows[] = {
      {"nothing", Change::None, 0.0f, true},
      {"nothing, but gliding", Change::None, 0.002f, false},
      {"gravity slanted", Change::Gravity, 0.0f, false},
      {"time scale", Change::Scale, 0.0f, false},
      {"a second floor", Change::Floor, 0.0f, false},
      {"one record lifted a hair", Change::Record, 0.0f, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    constexpr int kCount = 40;
    BlockRound host;
    auto* manager = host.SlideOnFloor(kCount, {0.0f, -0.01f, 0.0f}, false);
    std::vector<Particle> pool;
    for (int i = 0; i < kCount; ++i)
      pool.push_back(BlockRound::Sliding({0.1f * static_cast<float>(i), 0.3f, 0.0f},
                                         {row.Glide, -0.3f, 0.0f}, 1 + i % 3));
    // Two steps land them and leave them at rest; the third finds them so.
    bool drew = false;
    host.ExpectSameStep(pool, true, &drew);
    host.ExpectSameStep(std::vector<Particle>(host.emitter->Particles), true, &drew);
    std::vector<Particle> resting = host.emitter->Particles;
    switch (row.Between) {
      case Change::None:
        break;
      case Change::Gravity:
        host.emitter->GlobalForce = {1e-4f, -0.01f, 0.0f};
        break;
      case Change::Scale:
        host.emitter->SimulationScaler = 0.5f;
        break;
      case Change::Floor:
        manager->AddPlane({0.0f, 0.001f, 0.0f}, kUp);
        break;
      case Change::Record:
        resting[7].Position.y += 1e-3f;
        break;
    }
    host.ExpectSameStep(resting, true, &drew);
    // The lifted record's one update, or every record's.
    EXPECT_EQ(host.Slides, row.Skips ? (row.Between == Change::Record ? 1 : 0) : kCount);
  }
}

// Fields whose force can leave the float range at some finite position: there the lanes must
// clamp it as the attractor channel does.
TEST(BlockIdentity, FieldsThatCanOverflowAreClamped) {
  using Falloff = Tev_AdvPE_Attractor::Falloff;
  const struct {
    const char* Name;
    Falloff Mode;
    float MinimumRadius, Strength, VortexStrength;
    D3DXVECTOR3 Offset;  // of the records from the centre
  } rows[] = {
      {"no minimum radius", Falloff::InverseSquare, 0.0f, 1.0f, 0.0f, {1e-30f, 0.0f, 0.0f}},
      {"a negative minimum radius", Falloff::InverseSquare, -1e-3f, 1.0f, 0.0f, {1e-25f, 0, 0}},
      {"a minimum radius too small", Falloff::InverseSquare, 1e-20f, 1.0f, 0.0f, {1e-20f, 0, 0}},
      {"pull and swirl too strong together", Falloff::Linear, 0.0f, 1.6e38f, 3.4e38f, {1, 1, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    constexpr int kCount = 16;
    BlockRound host;
    host.LinkBasics(static_cast<float>(kCount), 50.0f, 0.0f);
    auto* attractor = host.Make<Tev_AdvPE_Attractor>();
    attractor->Position = kZero;  // where the offsets stay as they are
    attractor->FalloffMode = row.Mode;
    attractor->MinimumRadius = row.MinimumRadius;
    attractor->Radius = 1e30f;
    attractor->Strength = row.Strength;
    attractor->VortexStrength = row.VortexStrength;
    attractor->VortexAxis = {0.0f, 0.0f, 1.0f};
    host.emitter->AddChild(kLinkAttractors, attractor);
    host.Start();
    host.RunFrame(0.0);
    std::vector<Particle> pool(kCount);
    for (Particle& p : pool) {
      p.Active = true;
      p.Lifespan = 10.0f;
      p.Position = attractor->Position + row.Offset;
    }
    bool drew = false;
    EXPECT_TRUE(host.ExpectSameStep(pool, false, &drew));
    // The force the channel gives there is clamped.
    EXPECT_EQ(std::fabs(host.P(0).AttractorForce.x), FLT_MAX);
  }
}

// The curve lanes at the x's where a slip would show: non-finite x's on held ends of -0 and of
// extreme y's, key x's, between them and beyond them. Every lane must give the sampler's bits.
TEST(BlockIdentity, CurveLanesGiveTheSamplersBitsForEveryX) {
  const struct {
    const char* name;
    std::vector<Key> keys;
  } curves[] = {
      {"ends at -0", {{0.0f, -0.0f}, {0.5f, 7.0f}, {1.0f, -0.0f}}},
      {"one key at -0", {{0.25f, -0.0f}}},
      {"extreme keys", {{-3e38f, 3e38f}, {1e-45f, -3e38f}, {3e38f, 3e38f}}},
      {"equal key x's", {{0.0f, 1.0f}, {0.5f, 2.0f}, {0.5f, -4.0f}}},
      {"step spans", {{0.0f, 1.0f, Mode::Step}, {0.5f, 2.0f, Mode::Step}, {1.0f, -0.0f}}},
      {"six keys", {{0, 1}, {0.2f, -2}, {0.4f, 3}, {0.6f, -0.0f}, {0.8f, 5}, {1, -0.0f}}},
  };
  const sim::F8 xs[] = {{kNaN, kInf, -kInf, -0.0f, 0.0f, 1e-45f, 0.25f, 0.5f},
                        {0.7f, 1.0f, 1.5f, -1.0f, 3e38f, -3e38f, 0.49999997f, 0.2f}};
  for (const auto& curve : curves) {
    SCOPED_TRACE(curve.name);
    Tev_EnvelopeStorage envelope;
    envelope.SetKeys(curve.keys);
    envelope.Initialize();
    const EnvelopeSampler view = envelope.GetSampler();
    sim::BlockCurve lanes;
    sim::PrepareCurve(view, &lanes);
    for (const sim::F8& x : xs) {
      sim::SegmentLookup found;
      const sim::F8 y = sim::Sample(lanes, x, found);
      for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(Same(y[k], view.At(x[k]))) << "x " << x[k] << ": " << y[k];
    }
  }
}

// CI runs this suite a second time with APE_PLAIN_BLOCKS set: it must then run the plain build.
TEST(BlockVariant, TheEnvironmentCanForceThePlainBuild) {
  const bool forced = std::getenv("APE_PLAIN_BLOCKS") != nullptr;
  EXPECT_EQ(blocks::UseAvx2(), !forced && __builtin_cpu_supports("avx2"));
}

}  // namespace
