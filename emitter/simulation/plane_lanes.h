// Internal to emitter/simulation. The collision manager's closest query for eight segments at
// once, when all its objects are planes: each lane does the double operations of the query (the
// segment made from its float ends, MeetsFrontFace for each plane, the closest hit winning with
// ties to the lowest id, the answers through ToFiniteFloat) in the same order, so that it gives
// the query's bits. Inlined into the block loops of both builds (emitter/block_variant.h).
#pragma once

#include <cfloat>

#include "channels/collision/collision_shapes.h"
#include "emitter/simulation/attractor_lanes.h"

namespace sim {

typedef std::int32_t I4 __attribute__((vector_size(16)));

// What a closest query answers for each lane (the planes' here, or the collision manager's).
struct SegmentHits {
  I8 Hit;       // a front face met (lanes not asked: none)
  Vec8 Point;   // where, on hit lanes
  Vec8 Normal;  // the plane's normal, on hit lanes
};

// Four lanes' masks of 64 bits, and eight lanes' of 32, one into the other.
APE_BLOCK_STEP I8 Joined(L4 low, L4 high) {
  const I4 a = __builtin_convertvector(low, I4);
  const I4 b = __builtin_convertvector(high, I4);
  return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}
APE_BLOCK_STEP L4 LowMask(I8 m) {
  return __builtin_convertvector(__builtin_shufflevector(m, m, 0, 1, 2, 3), L4);
}
APE_BLOCK_STEP L4 HighMask(I8 m) {
  return __builtin_convertvector(__builtin_shufflevector(m, m, 4, 5, 6, 7), L4);
}

// The closest plane of four segments: its index, or -1; *t where it is met.
APE_BLOCK_STEP L4 ClosestPlane(const CollisionPlane* planes, int count, L4 usable, D4 ox, D4 oy,
                               D4 oz, D4 rx, D4 ry, D4 rz, D4* t) {
  // A zero-length segment meets nothing.
  usable &= rx * rx + ry * ry + rz * rz > 0.0;
  D4 best = Doubles(1.0);
  L4 id = L4{} - 1;
  for (int i = 0; i < count; ++i) {
    const Vec3d& point = planes[i].Point;
    const Vec3d& normal = planes[i].Normal;
    const D4 approach = rx * normal.x + ry * normal.y + rz * normal.z;
    const L4 facing = approach < 0.0;
    const D4 at =
        ((point.x - ox) * normal.x + (point.y - oy) * normal.y + (point.z - oz) * normal.z) /
        (facing ? approach : Doubles(-1.0));
    // Only a strictly closer hit replaces the best, so equal distances keep the lower id.
    const L4 take = usable & facing & (at >= 0.0) & (at <= best) & ((id < 0) | (at < best));
    best = take ? at : best;
    id = take ? L4{} + i : id;
  }
  *t = best;
  return id;
}

// The closest front-face hit of each asked lane's segment origin .. origin + ray.
APE_BLOCK_STEP SegmentHits PlaneQuery(const CollisionPlane* planes, int count, I8 asking,
                                      const Vec8& origin, const Vec8& ray) {
  // Non-finite ends make no segment.
  const I8 usable = asking & Finite(origin.x) & Finite(origin.y) & Finite(origin.z) &
                    Finite(ray.x) & Finite(ray.y) & Finite(ray.z);
  D4 tLow, tHigh;
  const D4 oxl = LowHalf(origin.x), oyl = LowHalf(origin.y), ozl = LowHalf(origin.z);
  const D4 rxl = LowHalf(ray.x), ryl = LowHalf(ray.y), rzl = LowHalf(ray.z);
  const D4 oxh = HighHalf(origin.x), oyh = HighHalf(origin.y), ozh = HighHalf(origin.z);
  const D4 rxh = HighHalf(ray.x), ryh = HighHalf(ray.y), rzh = HighHalf(ray.z);
  const L4 low = ClosestPlane(planes, count, LowMask(usable), oxl, oyl, ozl, rxl, ryl, rzl, &tLow);
  const L4 high =
      ClosestPlane(planes, count, HighMask(usable), oxh, oyh, ozh, rxh, ryh, rzh, &tHigh);
  const I8 id = Joined(low, high);
  SegmentHits hits;
  hits.Hit = id >= 0;
  // ToFiniteFloat(origin + ray * t): lanes without a hit give values no one reads.
  hits.Point = {FiniteFloats(Rounded(oxl + rxl * tLow, oxh + rxh * tHigh)),
                FiniteFloats(Rounded(oyl + ryl * tLow, oyh + ryh * tHigh)),
                FiniteFloats(Rounded(ozl + rzl * tLow, ozh + rzh * tHigh))};
  const F8 zero = Floats(0.0f);
  hits.Normal = {zero, zero, zero};
  for (int i = 0; i < count; ++i) {
    const D3DXVECTOR3 normal = ToFiniteFloat(planes[i].Normal);
    const I8 here = id == i;
    hits.Normal.x = here ? Floats(normal.x) : hits.Normal.x;
    hits.Normal.y = here ? Floats(normal.y) : hits.Normal.y;
    hits.Normal.z = here ? Floats(normal.z) : hits.Normal.z;
  }
  return hits;
}

// The segments of the lanes `asking` names, side by side for one call to the collision manager.
struct AskedSegments {
  D3DXVECTOR3 Origins[8], Rays[8];
  int Lanes[8];  // the lane of each segment
  int Count = 0;
};
APE_BLOCK_STEP AskedSegments Asked(I8 asking, const Vec8& origin, const Vec8& ray) {
  AskedSegments asked;
  for (int k = 0; k < 8; ++k) {
    if (!asking[k]) continue;
    asked.Origins[asked.Count] = {origin.x[k], origin.y[k], origin.z[k]};
    asked.Rays[asked.Count] = {ray.x[k], ray.y[k], ray.z[k]};
    asked.Lanes[asked.Count++] = k;
  }
  return asked;
}

}  // namespace sim
