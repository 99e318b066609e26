// Sliding records' updates, sixteen records at a time in two vectors of eight. Each lane keeps its
// record's motion in vectors through all the updates it owes; what depends only on the age
// (death, size, colour) is done once per record, since a record's age stays as it is through its
// updates in one step.
#include "emitter/simulation/slide_runs.h"

#include <algorithm>
#include <cstddef>

#include "channels/collision/multi_collision_manager.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/simulation/attractor_lanes.h"
#include "emitter/simulation/facing.h"
#include "emitter/simulation/motion_lanes.h"
#include "emitter/simulation/plane_lanes.h"
#include "emitter/simulation/resting_slides.h"
#include "emitter/simulation/step_blocks.h"
#include "emitter/simulation/vector_math.h"

namespace sim {

namespace {

// Up to eight records, lane k for record k of a group: their motion, and what their look is
// taken from and comes to.
struct SlideLanes {
  Vec8 Position, Velocity, AttractorForce, SurfaceNormal;
  F8 SpinAngle, SpinSpeed;
  I8 Updates;  // owed, then run; 0 for no record, and for a record that dies in its first update
  F8 Age, Lifespan, SizeMultiplier, AttachSize;
  F8 NormalizedAge, Size;
  Words Color;
  I8 Dies;
  I8 Rested;  // the lane's last update left its motion as it was
};

// The stages that depend only on the age, once for all of a record's updates: the death at the
// end of life (its other updates then do nothing), the normalised age, the sliding size (the
// offset curve, when linked, added to the multiplier and the size captured on contact) and the
// colour.
APE_BLOCK_STEP void TakeLooks(const BlockStep& step, const BlockCurve* slidingSize, SlideLanes& l) {
  l.Dies = (l.Updates > 0) & (l.Age > l.Lifespan);
  l.Updates = l.Dies ? I8{} : l.Updates;
  const F8 x = l.Age / l.Lifespan;
  l.NormalizedAge = x;
  SegmentLookup found;
  // The main size curve first: a colour curve may take what its lookup finds.
  (void)Sample(step.Curves[0], x, found);
  l.Color = Color(step.Curves, x, found);
  SegmentLookup own;
  const F8 offset = slidingSize ? Sample(*slidingSize, x, own) : Floats(0.0f);
  const F8 size = offset + l.SizeMultiplier + l.AttachSize;
  l.Size = size < 0.0f ? Floats(0.0f) : size;
}

// The lanes `hit` names take a and the others b, for each component.
APE_BLOCK_STEP Vec8 Pick(I8 hit, const Vec8& a, const Vec8& b) {
  return {hit ? a.x : b.x, hit ? a.y : b.y, hit ? a.z : b.z};
}

// The collider's closest query for the lanes `asking` names, in one call.
APE_BLOCK_STEP SegmentHits AskCollider(const BlockStep& step, I8 asking, const Vec8& origin,
                                       const Vec8& ray) {
  const AskedSegments asked = Asked(asking, origin, ray);
  D3DXVECTOR3 points[8], normals[8];
  int ids[8];
  step.Collider->FindClosestFrontFaceHits(asked.Origins, asked.Rays, asked.Count, ids, points,
                                          normals);
  const F8 zero = Floats(0.0f);
  SegmentHits hits{I8{}, {zero, zero, zero}, {zero, zero, zero}};
  for (int c = 0; c < asked.Count; ++c) {
    if (ids[c] < 0) continue;
    const int k = asked.Lanes[c];
    hits.Hit[k] = -1;
    hits.Point.x[k] = points[c].x;
    hits.Point.y[k] = points[c].y;
    hits.Point.z[k] = points[c].z;
    hits.Normal.x[k] = normals[c].x;
    hits.Normal.y[k] = normals[c].y;
    hits.Normal.z[k] = normals[c].z;
  }
  return hits;
}

// The collision stage of a sliding record after the probe: on a hit, the motion continued in the
// surface's plane, the record the sliding height above it.
APE_BLOCK_STEP void StayOnSurface(const BlockStep& step, const SegmentHits& hits, const Vec8& ray,
                                  Vec8& p, Vec8& v, Vec8& n) {
  const Vec8& at = hits.Point;
  const Vec8& normal = hits.Normal;
  // ProjectOntoPlane(p + ray, at, normal): Dot(normal, end) - Dot(normal, at), then off the end.
  const Vec8 end{p.x + ray.x, p.y + ray.y, p.z + ray.z};
  const F8 distance = (normal.x * end.x + normal.y * end.y + normal.z * end.z) -
                      (normal.x * at.x + normal.y * at.y + normal.z * at.z);
  const Vec8 onSurface{end.x - normal.x * distance, end.y - normal.y * distance,
                       end.z - normal.z * distance};
  const float height = step.SlidingHeight;
  const Vec8 lifted{onSurface.x + normal.x * height, onSurface.y + normal.y * height,
                    onSurface.z + normal.z * height};
  const Vec8 along{onSurface.x - at.x, onSurface.y - at.y, onSurface.z - at.z};
  p = Pick(hits.Hit, lifted, p);
  v = Pick(hits.Hit, along, v);
  n = Pick(hits.Hit, normal, n);
}

// The lanes whose words are the same in a and b, bit for bit.
APE_BLOCK_STEP I8 Same(F8 a, F8 b) {
  return __builtin_bit_cast(Words, a) == __builtin_bit_cast(Words, b);
}
APE_BLOCK_STEP I8 Same(const Vec8& a, const Vec8& b) {
  return Same(a.x, b.x) & Same(a.y, b.y) & Same(a.z, b.z);
}

// Two groups at a time, stage by stage: each update is one long chain of square roots and
// divisions, and the two groups' chains overlap.
constexpr int kGroups = 2;

// Every update the groups' lanes owe, `most` the largest: forces, speed limit, collision, move,
// attractors (none for a sliding record immune to them) and spin. An update is a function of the
// lane's position, velocity, attractor force and spin angle (the age and the step's facts stay as
// they are, and the surface normal it writes is not read back): one that leaves each of them as it
// was, bit for bit, would leave them so again, so such a lane is done. A spark at rest on the
// floor is, from its second update on.
APE_BLOCK_STEP void Slide(const BlockStep& step, SlideLanes (&l)[kGroups], int most) {
  const float s = step.Scale;
  const bool attracted = AttractsSlidingRecords(step);
  const F8 zero = Floats(0.0f);
  for (int n = 0; n < most; ++n) {
    // Only an update with more to come may end a lane's run.
    const bool settling = n + 1 < most;
    I8 running[kGroups];
    Vec8 v[kGroups], p[kGroups], normal[kGroups];
    for (int g = 0; g < kGroups; ++g) {
      running[g] = l[g].Updates > n;
      v[g] = Integrated(step, l[g].Velocity, l[g].AttractorForce);
      p[g] = l[g].Position;
      normal[g] = l[g].SurfaceNormal;
    }
    if (step.Collider) {
      Vec8 ray[kGroups];
      SegmentHits hits[kGroups];
      for (int g = 0; g < kGroups; ++g) ray[g] = ProbeRay(step, v[g]);
      for (int g = 0; g < kGroups; ++g)
        hits[g] = step.Planes ? PlaneQuery(step.Planes, step.PlaneCount, running[g], p[g], ray[g])
                              : AskCollider(step, running[g], p[g], ray[g]);
      for (int g = 0; g < kGroups; ++g) StayOnSurface(step, hits[g], ray[g], p[g], v[g], normal[g]);
    }
    for (int g = 0; g < kGroups; ++g) {
      p[g] = {p[g].x + v[g].x, p[g].y + v[g].y, p[g].z + v[g].z};
      const Vec8 force = attracted ? AttractorForces(step.Attractors, step.AttractorCount, p[g],
                                                     step.AttractorsBounded)
                                   : Vec8{zero, zero, zero};
      const F8 angle = step.Spin ? Spun(l[g].SpinAngle, l[g].SpinSpeed, s) : l[g].SpinAngle;
      const I8 still = Same(p[g], l[g].Position) & Same(v[g], l[g].Velocity) &
                       Same(force, l[g].AttractorForce) & Same(angle, l[g].SpinAngle);
      l[g].Rested = running[g] ? still : l[g].Rested;
      // Done: it owes no more than it ran.
      if (settling) l[g].Updates = running[g] & still ? I8{} + (n + 1) : l[g].Updates;
      l[g].Position = Pick(running[g], p[g], l[g].Position);
      l[g].Velocity = Pick(running[g], v[g], l[g].Velocity);
      l[g].SurfaceNormal = Pick(running[g], normal[g], l[g].SurfaceNormal);
      l[g].AttractorForce = Pick(running[g], force, l[g].AttractorForce);
      if (step.Spin) l[g].SpinAngle = running[g] ? angle : l[g].SpinAngle;
    }
    if (!settling) break;
    Words more{};
    for (int g = 0; g < kGroups; ++g) more |= __builtin_bit_cast(Words, l[g].Updates > n + 1);
    if (!Any(more)) break;
  }
}

// The groups' looks, then their updates unless `atRest` (every record in a state remembered as
// at rest: its updates would leave its motion as it is).
APE_BLOCK_STEP void LookAndSlide(const BlockStep& step, const BlockCurve* slidingSize,
                                 SlideLanes (&lanes)[kGroups], bool atRest) {
  int most = 0;
  for (SlideLanes& group : lanes) {
    TakeLooks(step, slidingSize, group);
    for (int k = 0; k < 8; ++k) most = std::max(most, static_cast<int>(group.Updates[k]));
  }
  if (!atRest) Slide(step, lanes, most);
}

APE_BLOCK_AVX2 void SlideAvx2(const BlockStep& step, const BlockCurve* slidingSize,
                              SlideLanes (&lanes)[kGroups], bool atRest) {
  LookAndSlide(step, slidingSize, lanes, atRest);
}

void SlidePlain(const BlockStep& step, const BlockCurve* slidingSize, SlideLanes (&lanes)[kGroups],
                bool atRest) {
  LookAndSlide(step, slidingSize, lanes, atRest);
}

const auto kSlide = blocks::Choose(&SlideAvx2, &SlidePlain);

void Put(Vec8& lanes, int k, const D3DXVECTOR3& v) {
  lanes.x[k] = v.x;
  lanes.y[k] = v.y;
  lanes.z[k] = v.z;
}
D3DXVECTOR3 Take(const Vec8& lanes, int k) {
  return {lanes.x[k], lanes.y[k], lanes.z[k]};
}

// Up to kGroups * 8 runs, lane k % 8 of group k / 8 for runs[k]. `atRest`: every record is in a
// state `resting` remembers; else the records left at rest are remembered, when `resting` is
// usable.
void RunGroups(Tev_AdvancedParticleEmitter& e, const BlockStep& step, const BlockCurve* slidingSize,
               const SlideRun* runs, int count, bool atRest, RestingSlides& resting) {
  SlideLanes lanes[kGroups] = {};
  for (int k = 0; k < count; ++k) {
    const Particle& p = e.Particles[runs[k].Index];
    SlideLanes& group = lanes[k / 8];
    const int lane = k % 8;
    group.Age[lane] = p.Age;
    group.Lifespan[lane] = p.Lifespan;
    group.SizeMultiplier[lane] = p.SizeMultiplier;
    group.AttachSize[lane] = p.AttachSize;
    group.Updates[lane] = runs[k].Updates;
    if (atRest) continue;
    Put(group.Position, lane, p.Position);
    Put(group.Velocity, lane, p.Velocity);
    Put(group.AttractorForce, lane, p.AttractorForce);
    Put(group.SurfaceNormal, lane, p.SurfaceNormal);
    group.SpinAngle[lane] = p.SpinAngle;
    group.SpinSpeed[lane] = p.SpinSpeed;
  }
  kSlide(step, slidingSize, lanes, atRest);
  if (!atRest)
    for (const SlideLanes& group : lanes)
      for (int lane = 0; lane < 8; ++lane) e.Step.SlideUpdates += group.Updates[lane];
  e.VerticesDirty = true;  // every record was active when its first update began
  for (int k = 0; k < count; ++k) {
    const SlideLanes& group = lanes[k / 8];
    const int lane = k % 8;
    Particle& p = e.Particles[runs[k].Index];
    if (group.Dies[lane]) {
      p.Active = false;
      continue;
    }
    p.NormalizedAge = group.NormalizedAge[lane];
    p.Size = group.Size[lane];
    p.Color = group.Color[lane];
    p.SmokeForce = kZeroVector;
    if (!atRest) {
      p.Position = Take(group.Position, lane);
      p.Velocity = Take(group.Velocity, lane);
      p.AttractorForce = Take(group.AttractorForce, lane);
      p.SurfaceNormal = Take(group.SurfaceNormal, lane);
      if (step.Spin) p.SpinAngle = group.SpinAngle[lane];
      if (resting.Usable() && group.Rested[lane] != 0) resting.Remember(runs[k].Index, p);
    }
    p.RenderPosition = p.Position;
    // The facing stage of the last update.
    Face(p, p.Position, step.AlignToNormals, step.LookAtLocal, step.LookAt);
    if (step.Spin) p.RenderSpinAngle = p.SpinAngle;
  }
}

}  // namespace

void RunSlides(Tev_AdvancedParticleEmitter& e, const BlockStep& step, std::vector<SlideRun>& runs) {
  if (runs.empty()) return;
  // Records in a state remembered as at rest first: they take only their look.
  RestingSlides& resting = e.Step.Resting;
  const auto moving =
      resting.BeginStep(step, e.ParticleCount)
          ? std::partition(runs.begin(), runs.end(),
                           [&](const SlideRun& run) {
                             return resting.Rests(run.Index, e.Particles[run.Index]);
                           })
          : runs.begin();
  // Records owing alike share a group, so that few lanes idle. Most owe one update (those not
  // catching up): only the others are sorted.
  const auto ones =
      std::partition(moving, runs.end(), [](const SlideRun& run) { return run.Updates > 1; });
  std::sort(moving, ones, [](const SlideRun& a, const SlideRun& b) {
    return a.Updates != b.Updates ? a.Updates > b.Updates : a.Index < b.Index;
  });
  BlockCurve slidingSize;
  const EnvelopeSampler* view = e.SlidingSizeOffsetView();
  if (view) PrepareCurve(*view, &slidingSize);
  constexpr std::size_t kRuns = kGroups * 8;
  const auto atRest = static_cast<std::size_t>(moving - runs.begin());
  const auto run = [&](std::size_t first, std::size_t end, bool still) {
    for (; first < end; first += kRuns)
      RunGroups(e, step, view ? &slidingSize : nullptr, &runs[first],
                static_cast<int>(std::min(kRuns, end - first)), still, resting);
  };
  run(0, atRest, true);
  run(atRest, runs.size(), false);
  runs.clear();
}

}  // namespace sim
