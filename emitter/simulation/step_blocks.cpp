// The logic step's block path. A block's records are read as tiles of words turned into one
// vector per field, every lane runs the live update's arithmetic, and the fields are turned back
// and stored. Lanes whose record is free, or dies in this update, take nothing but what the
// per-record update gives them (the age, the cleared flag). Both builds of the loop (AVX2 and the
// plain instruction set) do the same IEEE operations: vectors only widen them.
#include "emitter/simulation/step_blocks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "channels/collision/multi_collision_manager.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/block_tiles.h"
#include "emitter/simulation/attractor_lanes.h"
#include "emitter/simulation/motion_lanes.h"
#include "emitter/simulation/plane_lanes.h"

namespace sim {

namespace {

// The record's words in four tiles: its leading words, two of motion, and the gathered forces.
constexpr std::size_t kLead = 0;
constexpr std::size_t kMotion = 8;
constexpr std::size_t kPlace = 16;
constexpr std::size_t kForces = 25;
constexpr std::size_t WordOf(std::size_t offset) {
  return offset / sizeof(std::uint32_t);
}
static_assert(WordOf(offsetof(Particle, Lifespan)) == kLead + 0);
static_assert(WordOf(offsetof(Particle, NormalizedAge)) == kLead + 1);
static_assert(WordOf(offsetof(Particle, Size)) == kLead + 2);
static_assert(WordOf(offsetof(Particle, SizeMultiplier)) == kLead + 3);
static_assert(WordOf(offsetof(Particle, Age)) == kLead + 4);
static_assert(offsetof(Particle, Active) == 4 * (kLead + 5));
static_assert(WordOf(offsetof(Particle, Color)) == kLead + 6);
static_assert(offsetof(Particle, Attached) == 4 * (kLead + 7));
static_assert(offsetof(Particle, Sliding) == 4 * (kLead + 7) + 1);
static_assert(WordOf(offsetof(Particle, SpinSpeed)) == kMotion + 0);
static_assert(WordOf(offsetof(Particle, SpinAngle)) == kMotion + 1);
static_assert(WordOf(offsetof(Particle, RenderSpinAngle)) == kMotion + 2);
static_assert(WordOf(offsetof(Particle, PendingSteps)) == kMotion + 3);
static_assert(WordOf(offsetof(Particle, RenderPosition)) == kMotion + 4);
static_assert(WordOf(offsetof(Particle, Velocity)) == kMotion + 7);
static_assert(WordOf(offsetof(Particle, Position)) == kPlace + 2);
static_assert(WordOf(offsetof(Particle, LookAtPoint)) == kPlace + 5);
static_assert(WordOf(offsetof(Particle, SmokeForce)) == kForces + 2);
static_assert(WordOf(offsetof(Particle, AttractorForce)) == kForces + 5);
static_assert(sizeof(Particle) >= 4 * (kForces + 8) && sizeof(bool) == 1);

// --- The block ---

APE_BLOCK_STEP F8 AsFloats(Words w) {
  return __builtin_bit_cast(F8, w);
}
APE_BLOCK_STEP Words AsWords(F8 f) {
  return __builtin_bit_cast(Words, f);
}
// The new value in the lanes `update` names (every lane when kEvery), the old one elsewhere.
template <bool kEvery = false>
APE_BLOCK_STEP Words Keep(I8 update, F8 value, Words old) {
  if constexpr (kEvery) return AsWords(value);
  return update ? AsWords(value) : old;
}

// A block's records as tiles of words, loaded once for its update.
struct BlockTiles {
  Words Lead[8], Motion[8], Place[8], Forces[8];
};

// Where each lane stands at this update: its age after the frame's ageing, and whether the update
// reaches it (live) and ends its life there (dies).
struct Lives {
  F8 Age;
  I8 Live, Dies;
};

APE_BLOCK_STEP Lives LivesOf(const Words (&lead)[8], bool ageing, float ageSeconds) {
  F8 age = AsFloats(lead[4]);
  if (ageing) age = age + ageSeconds;
  const I8 live = (lead[5] & 0xffu) != 0u;
  return {age, live, live & (age > AsFloats(lead[0]))};
}

// The normalised age, size and colour (the record's leading words); the lanes to update. Lanes
// `kept` (left to the per-record update, or not named) keep every word.
APE_BLOCK_STEP I8 UpdateLook(const BlockStep& step, Particle* records, Words (&lead)[8],
                             const Lives& lives, I8 kept) {
  constexpr std::size_t kStride = sizeof(Particle);
  const F8 lifespan = AsFloats(lead[0]);
  const F8 age = lives.Age;
  const I8 dies = lives.Dies;
  const I8 update = lives.Live & ~dies & ~kept;
  const F8 normalizedAge = age / lifespan;

  SegmentLookup found;
  F8 size = Sample(step.Curves[0], normalizedAge, found) * AsFloats(lead[3]);
  size = size < 0.0f ? Floats(0.0f) : size;
  const Words color = Color(step.Curves, normalizedAge, found);

  // Updated lanes take the new values, dying lanes only the cleared flag.
  lead[1] = Keep(update, normalizedAge, lead[1]);
  lead[2] = Keep(update, size, lead[2]);
  lead[4] = kept ? lead[4] : AsWords(age);
  lead[5] = dies ? lead[5] & ~0xffu : lead[5];
  lead[6] = update ? color : lead[6];
  blocks::StoreTile(records, kStride, kLead, lead);
  return update;
}

// The velocity after this update's forces and speed limit, from the motion, place and forces
// tiles.
APE_BLOCK_STEP Vec8 Integrated(const BlockStep& step, const Words (&motion)[8],
                               const Words (&place)[8], const Words (&forces)[8]) {
  return Integrated(step, {AsFloats(motion[7]), AsFloats(place[0]), AsFloats(place[1])},
                    {AsFloats(forces[5]), AsFloats(forces[6]), AsFloats(forces[7])});
}

// The lanes (bit k for lane k) whose collision stage would find a hit. Only lanes the update
// reaches (live and not dying in it) probe, each as that stage does: from the position before the
// move along the step's motion stretched by the sliding height.
APE_BLOCK_STEP unsigned ProbeLanes(const BlockStep& step, const Words (&place)[8], const Vec8& v,
                                   I8 reached) {
  const Vec8 ray = ProbeRay(step, v);
  const F8 ox = AsFloats(place[2]), oy = AsFloats(place[3]), oz = AsFloats(place[4]);
  if (step.Planes) {
    const I8 hits = PlaneQuery(step.Planes, step.PlaneCount, reached, {ox, oy, oz}, ray).Hit;
    unsigned hit = 0;
    for (int k = 0; k < 8; ++k) hit |= hits[k] != 0 ? 1u << k : 0u;
    return hit;
  }
  const AskedSegments asked = Asked(reached, {ox, oy, oz}, ray);
  bool hits[8];
  step.Collider->FindFrontFaceHits(asked.Origins, asked.Rays, asked.Count, hits);
  unsigned hit = 0;
  for (int n = 0; n < asked.Count; ++n) hit |= hits[n] ? 1u << asked.Lanes[n] : 0u;
  return hit;
}

// Velocity, position, forces, facing and spin of the lanes `update` names (every lane when
// kEvery), in the tiles; whether the forces' tile changed.
template <bool kEvery>
APE_BLOCK_STEP bool Advance(const BlockStep& step, I8 update, BlockTiles& tiles, const Vec8& v) {
  Words(&motion)[8] = tiles.Motion;
  Words(&place)[8] = tiles.Place;
  Words(&forces)[8] = tiles.Forces;
  const float s = step.Scale;
  const F8 vx = v.x, vy = v.y, vz = v.z;

  const F8 px = AsFloats(place[2]) + vx;
  const F8 py = AsFloats(place[3]) + vy;
  const F8 pz = AsFloats(place[4]) + vz;

  const Vec8 f =
      AttractorForces(step.Attractors, step.AttractorCount, {px, py, pz}, step.AttractorsBounded);
  const F8 fx = f.x, fy = f.y, fz = f.z;

  F8 lookX = Floats(step.LookAt.x), lookY = Floats(step.LookAt.y), lookZ = Floats(step.LookAt.z);
  if (step.LookAtLocal) {
    lookX = px + step.LookAt.x;
    lookY = py + step.LookAt.y;
    lookZ = pz + step.LookAt.z;
  }

  if (step.Spin) {
    const F8 angle = Spun(AsFloats(motion[1]), AsFloats(motion[0]), s);
    motion[1] = Keep<kEvery>(update, angle, motion[1]);
    motion[2] = Keep<kEvery>(update, angle, motion[2]);
  }
  motion[4] = Keep<kEvery>(update, px, motion[4]);
  motion[5] = Keep<kEvery>(update, py, motion[5]);
  motion[6] = Keep<kEvery>(update, pz, motion[6]);
  motion[7] = Keep<kEvery>(update, vx, motion[7]);
  place[0] = Keep<kEvery>(update, vy, place[0]);
  place[1] = Keep<kEvery>(update, vz, place[1]);
  place[2] = Keep<kEvery>(update, px, place[2]);
  place[3] = Keep<kEvery>(update, py, place[3]);
  place[4] = Keep<kEvery>(update, pz, place[4]);
  place[5] = Keep<kEvery>(update, lookX, place[5]);
  place[6] = Keep<kEvery>(update, lookY, place[6]);
  place[7] = Keep<kEvery>(update, lookZ, place[7]);
  // The forces' tile is stored only when a lane's forces change (not in a step without
  // attractors whose smoke forces are already zero).
  const Words cleared{};
  Words changed{};
  for (int w = 2; w < 5; ++w) {
    const Words now = kEvery ? cleared : (update ? cleared : forces[w]);
    changed |= now ^ forces[w];
    forces[w] = now;
  }
  const F8 force[3] = {fx, fy, fz};
  for (int w = 5; w < 8; ++w) {
    const Words now = Keep<kEvery>(update, force[w - 5], forces[w]);
    changed |= now ^ forces[w];
    forces[w] = now;
  }
  return Any(changed);
}

APE_BLOCK_STEP void StoreMotion(Particle* records, const BlockTiles& tiles, bool forces) {
  constexpr std::size_t kStride = sizeof(Particle);
  blocks::StoreTile(records, kStride, kMotion, tiles.Motion);
  blocks::StoreTile(records, kStride, kPlace, tiles.Place);
  if (forces) blocks::StoreTile(records, kStride, kForces, tiles.Forces);
}

template <bool kEvery>
APE_BLOCK_STEP void UpdateMotion(const BlockStep& step, Particle* records, I8 update,
                                 BlockTiles& tiles, const Vec8& v) {
  const bool forces = Advance<kEvery>(step, update, tiles, v);
  StoreMotion(records, tiles, forces);
}

// The lanes (bit k for lane k) of a mask as a lane vector.
APE_BLOCK_STEP I8 LanesOf(unsigned mask) {
  return (I8{1, 2, 4, 8, 16, 32, 64, 128} & static_cast<int>(mask)) != 0;
}

// The update of the lanes `named` names; the others are left untouched. A step's block (kCatchUp
// false) names every lane and takes only records with one pending update, or none (caught up
// earlier in the step: those only age, and owe one update again); a catch-up block names records
// the caller found active and flying free, whatever they owe.
template <bool kCatchUp>
APE_BLOCK_STEP bool Update(const BlockStep& step, Particle* records, unsigned named, bool ageing,
                           float ageSeconds, bool* anyActive, unsigned* left) {
  // Attached, sliding and catching-up records take the per-record update.
  bool active = false;
  unsigned ageOnly = 0;
  for (int k = 0; k < 8; ++k) {
    const Particle& p = records[k];
    if (!kCatchUp) {
      if (p.PendingSteps == 0) {
        ageOnly |= 1u << k;
        continue;
      }
      if (p.PendingSteps != 1 || (p.Active && (p.Attached || p.Sliding))) return false;
    }
    active |= (named >> k & 1u) != 0 && p.Active;
  }
  const auto owingAgain = [&] {
    for (int k = 0; k < 8; ++k)
      if ((ageOnly >> k & 1u) != 0) records[k].PendingSteps = 1;
  };
  // Free records need no tiles: only their age moves.
  if (!active) {
    if (ageing)
      for (int k = 0; k < 8; ++k)
        if ((named >> k & 1u) != 0) records[k].Age += ageSeconds;
    owingAgain();
    return true;
  }
  constexpr std::size_t kStride = sizeof(Particle);
  BlockTiles tiles;
  blocks::LoadTile(records, kStride, kLead, tiles.Lead);
  blocks::LoadTile(records, kStride, kMotion, tiles.Motion);
  blocks::LoadTile(records, kStride, kPlace, tiles.Place);
  blocks::LoadTile(records, kStride, kForces, tiles.Forces);
  Lives lives = LivesOf(tiles.Lead, ageing, ageSeconds);
  const I8 untouched = LanesOf(~named & 0xffu);
  if (kCatchUp || ageOnly != 0) {
    const I8 updated = ~untouched & ~LanesOf(ageOnly);
    lives.Live &= updated;
    lives.Dies &= updated;
  }
  const Vec8 v = Integrated(step, tiles.Motion, tiles.Place, tiles.Forces);
  // Records that hit are left whole to the per-record update, which takes their draws and
  // responses in index order; the others' updates touch nothing but their own records.
  *left = step.Collider ? ProbeLanes(step, tiles.Place, v, lives.Live & ~lives.Dies) : 0u;
  *anyActive = true;
  const I8 kept = LanesOf(*left) | untouched;
  const I8 update = UpdateLook(step, records, tiles.Lead, lives, kept);
  const Words lanes = __builtin_bit_cast(Words, update);
  if (!Any(~lanes))
    UpdateMotion<true>(step, records, update, tiles, v);
  else if (Any(lanes))
    UpdateMotion<false>(step, records, update, tiles, v);
  owingAgain();
  return true;
}

APE_BLOCK_AVX2 bool UpdateAvx2(const BlockStep& step, Particle* records, bool ageing,
                               float ageSeconds, bool* anyActive, unsigned* left) {
  return Update<false>(step, records, 0xffu, ageing, ageSeconds, anyActive, left);
}

bool UpdatePlain(const BlockStep& step, Particle* records, bool ageing, float ageSeconds,
                 bool* anyActive, unsigned* left) {
  return Update<false>(step, records, 0xffu, ageing, ageSeconds, anyActive, left);
}

APE_BLOCK_AVX2 void CatchUpAvx2(const BlockStep& step, Particle* records, unsigned named,
                                bool ageing, float ageSeconds, unsigned* left) {
  bool active = false;
  Update<true>(step, records, named, ageing, ageSeconds, &active, left);
}

void CatchUpPlain(const BlockStep& step, Particle* records, unsigned named, bool ageing,
                  float ageSeconds, unsigned* left) {
  bool active = false;
  Update<true>(step, records, named, ageing, ageSeconds, &active, left);
}

// A flight of the lanes `named` names (see FlyBlock): the records' tiles stay in vectors from one
// update to the next, and go back once the first lane stops.
APE_BLOCK_STEP unsigned Fly(const BlockStep& step, Particle* records, unsigned named,
                            std::int32_t* owed) {
  if (named == 0) return 0;
  constexpr std::size_t kStride = sizeof(Particle);
  BlockTiles tiles;
  blocks::LoadTile(records, kStride, kMotion, tiles.Motion);
  blocks::LoadTile(records, kStride, kPlace, tiles.Place);
  blocks::LoadTile(records, kStride, kForces, tiles.Forces);
  I8 running = LanesOf(named);
  I8 owing{};
  for (int k = 0; k < 8; ++k) owing[k] = (named >> k & 1u) != 0 ? owed[k] : 0;
  I8 ran{};
  bool forces = false;
  unsigned hits = 0;
  I8 done{};
  for (;;) {
    const Vec8 v = Integrated(step, tiles.Motion, tiles.Place, tiles.Forces);
    hits = step.Collider ? ProbeLanes(step, tiles.Place, v, running) : 0u;
    const I8 update = running & ~LanesOf(hits);
    forces |= Advance<false>(step, update, tiles, v);
    ran -= update;  // a lane's true is -1
    done = update & (ran >= owing);
    if (hits != 0 || Any(__builtin_bit_cast(Words, done))) break;
  }
  StoreMotion(records, tiles, forces);
  unsigned stopped = hits;
  for (int k = 0; k < 8; ++k) {
    if ((named >> k & 1u) == 0) continue;
    owed[k] -= ran[k];
    if (done[k] != 0) stopped |= 1u << k;
  }
  return stopped;
}

APE_BLOCK_AVX2 unsigned FlyAvx2(const BlockStep& step, Particle* records, unsigned named,
                                std::int32_t* owed) {
  return Fly(step, records, named, owed);
}

unsigned FlyPlain(const BlockStep& step, Particle* records, unsigned named, std::int32_t* owed) {
  return Fly(step, records, named, owed);
}

const auto kUpdate = blocks::Choose(&UpdateAvx2, &UpdatePlain);
const auto kCatchUp = blocks::Choose(&CatchUpAvx2, &CatchUpPlain);
const auto kFly = blocks::Choose(&FlyAvx2, &FlyPlain);

// A permuted curve whose key x's and segment starts equal the previous permuted curve's takes
// what that one found.
void ShareSegments(BlockCurve (&curves)[5]) {
  const BlockCurve* previous = nullptr;
  for (BlockCurve& curve : curves) {
    if (!curve.Permuted) continue;
    curve.SameKeysAsPrevious =
        previous != nullptr && previous->Keys == curve.Keys &&
        std::memcmp(previous->KeyX, curve.KeyX, sizeof(curve.KeyX)) == 0 &&
        std::memcmp(previous->WordsX, curve.WordsX, sizeof(curve.WordsX)) == 0;
    previous = &curve;
  }
}

// Whether the field's force at every finite position is finite and within the float range, so
// that the lanes need no clamp: its strengths finite and its falloff bounded. (A centre or axis
// that is not finite gives a zero falloff or direction, and so a zero force.) Each unit direction
// comes out at most a hair longer than 1; the factor 2 covers that.
bool BoundedField(const Tev_AdvPE_Attractor::Field& f) {
  const double minimum = f.MinimumRadius;
  if (!f.Linear && !(minimum > 0.0)) return false;
  const double falloff = f.Linear ? 1.0 : 1.0 / (minimum * minimum);
  const double strengths =
      std::fabs(static_cast<double>(f.Strength)) + std::fabs(static_cast<double>(f.VortexStrength));
  return strengths * falloff * 2.0 < FLT_MAX;
}

}  // namespace

bool PrepareBlockStep(const Tev_AdvancedParticleEmitter& e, BlockStep* step) {
  if (e.SmokeEnabled || !e.Step.EnvelopesTaken || !e.Step.AttractorsTaken) return false;
  const bool collision = e.Frame.CollisionManager && (e.ReportCollisions || e.CollisionResponse);
  step->Collider = collision ? e.Frame.CollisionManager : nullptr;
  step->SlidingHeight = e.AttachedSlidingHeight;
  step->PlaneCount = 0;
  step->Planes = collision ? step->Collider->OnlyPlanes(&step->PlaneCount) : nullptr;
  step->Scale = e.SimulationScaler;
  step->GlobalForce = e.GlobalForce;
  step->SpeedLimit = e.HasMaximumSpeed;
  step->MaximumSpeed = e.MaximumSpeed;
  step->Spin = e.SpinEnabled;
  step->LookAtLocal = e.LookAtLocal;
  step->LookAt = e.LookAt;
  step->AlignToNormals = e.AlignToNormals;
  step->SlidingImmunity = e.SlidingAttractorImmunity;
  const MainEnvelopeViews& views = e.Step.Envelopes;
  const EnvelopeSampler* curves[5] = {&views.Size, &views.Alpha, &views.Red, &views.Green,
                                      &views.Blue};
  for (int c = 0; c < 5; ++c) {
    step->Curves[c] = BlockCurve();
    PrepareCurve(*curves[c], &step->Curves[c]);
  }
  ShareSegments(step->Curves);
  step->Attractors = e.Step.Attractors.data();
  step->AttractorCount = static_cast<int>(e.Step.Attractors.size());
  step->AttractorsBounded =
      std::all_of(e.Step.Attractors.begin(), e.Step.Attractors.end(), BoundedField);
  return true;
}

bool UpdateBlock(const BlockStep& step, Particle* records, bool ageing, float ageSeconds,
                 bool* anyActive, unsigned* left) {
  *left = 0;
  return kUpdate(step, records, ageing, ageSeconds, anyActive, left);
}

void UpdateCatchUpBlock(const BlockStep& step, Particle* records, unsigned named, bool ageing,
                        float ageSeconds, unsigned* left) {
  *left = 0;
  kCatchUp(step, records, named, ageing, ageSeconds, left);
}

unsigned FlyBlock(const BlockStep& step, Particle* records, unsigned named, std::int32_t* owed) {
  return kFly(step, records, named, owed);
}

}  // namespace sim
