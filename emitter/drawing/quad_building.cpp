// Camera-facing quads: every pool slot becomes the four corners 4i to 4i+3 of LocalVertices.
//
// The slots are worked a block at a time, in eight-lane vectors held as values: their positions,
// facing points and sizes are gathered (a full block as 8 x 8 tiles of words turned over), the
// facing direction, the quad's half extents and its corners are computed lane by lane, and the
// vertices are written out. Every lane does exactly the float32 operations the per-slot rule below
// names, in the same order, so the corners are the same bit for bit: each lane picks its basis
// branch's cross product before the one normalization, then both branches' second cross products
// are computed and the lane's own is selected. The vertices leave the block as 8 x 8 tiles of
// 32-bit words turned from rows (one quantity for 8 slots) into columns (8 words of one slot's
// quad).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/block_tiles.h"
#include "emitter/block_variant.h"
#include "emitter/drawing/buffer_sizes.h"
#include "emitter/simulation/drawn_state.h"

namespace {

using blocks::F8;
using blocks::Floats;
using blocks::I8;

constexpr float kHalfSizeFactor = 0.5f;     // Size is the full edge length
constexpr float kCompositeHalfSpan = 0.5f;  // each image fills half of the composite's height
constexpr int kBlock = 8;                   // slots per block

// One block of slots as vectors, lane k for slot k: the render position P, the facing point, the
// half size h, cos and sin of the spin, and what passes through (the colour, the texture's top and
// bottom v). Values, not arrays, so that the compiler keeps them in registers where it can.
struct QuadLanes {
  F8 Px, Py, Pz;
  F8 Lx, Ly, Lz;
  F8 Half;
  F8 Cos, Sin;
  blocks::Words Color;
  F8 Top, Bottom;
};

// The block's facing direction N and the quad's half extents A (along u) and B (along v).
struct QuadShape {
  F8 Nx, Ny, Nz;
  F8 Ax, Ay, Az;
  F8 Bx, By, Bz;
};

#if defined(__GNUC__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define APE_QUAD_SHUFFLE 1
#endif
#endif

using Lanes = blocks::Words;
#ifdef APE_QUAD_SHUFFLE
using blocks::Transpose;
#endif

struct TextureRows {
  float Offset;  // v of the top edge
  float Span;    // v from the top edge to the bottom edge
};

// Free particles show the composite's upper image, attached ones its lower image.
APE_BLOCK_STEP TextureRows RowsFor(bool has_composite, bool attached) {
  if (!has_composite) return {0.0f, 1.0f};
  return {attached ? kCompositeHalfSpan : 0.0f, kCompositeHalfSpan};
}

// The angle is in radians; sine and cosine are the C library's, in double, rounded to float
// before use.
APE_BLOCK_STEP void GatherSpin(QuadLanes& b, int k, const Particle& p) {
  b.Cos[k] = static_cast<float>(std::cos(static_cast<double>(p.RenderSpinAngle)));
  b.Sin[k] = static_cast<float>(std::sin(static_cast<double>(p.RenderSpinAngle)));
}

APE_BLOCK_STEP void GatherSlot(QuadLanes& b, int k, const Particle& p, bool spin,
                               bool has_composite) {
  b.Px[k] = p.RenderPosition.x;
  b.Py[k] = p.RenderPosition.y;
  b.Pz[k] = p.RenderPosition.z;
  b.Lx[k] = p.LookAtPoint.x;
  b.Ly[k] = p.LookAtPoint.y;
  b.Lz[k] = p.LookAtPoint.z;
  // An inactive slot collapses to a zero-area quad at its render position.
  const float half = p.Size * kHalfSizeFactor;
  b.Half[k] = p.Active ? half : 0.0f;
  if (spin) GatherSpin(b, k, p);
  const TextureRows rows = RowsFor(has_composite, p.Attached);
  b.Top[k] = rows.Offset;
  b.Bottom[k] = rows.Offset + rows.Span;
  b.Color[k] = p.Color;
}

#ifdef APE_QUAD_SHUFFLE
// The words a full block needs, read 8 slots at a time: the record's leading words (the size,
// the active flag, the colour, the attached flag), the render position and the facing point.
// A flag is the low byte of its word on a little-endian machine; the padding bytes beside it are
// masked off.
constexpr int kSizeWord = static_cast<int>(offsetof(Particle, Size) / 4);
constexpr int kActiveWord = static_cast<int>(offsetof(Particle, Active) / 4);
constexpr int kColorWord = static_cast<int>(offsetof(Particle, Color) / 4);
constexpr int kAttachedWord = static_cast<int>(offsetof(Particle, Attached) / 4);
static_assert(offsetof(Particle, Active) % 4 == 0 && offsetof(Particle, Attached) % 4 == 0);
static_assert(offsetof(Particle, Size) % 4 == 0 && offsetof(Particle, Color) % 4 == 0);
static_assert(offsetof(Particle, Attached) + 4 <= 8 * 4 && offsetof(Particle, Color) + 4 <= 8 * 4);
static_assert(offsetof(Particle, RenderPosition) % 4 == 0 &&
              offsetof(Particle, LookAtPoint) % 4 == 0);
static_assert(offsetof(Particle, RenderPosition) + 4 * sizeof(float) <= sizeof(Particle));
static_assert(offsetof(Particle, LookAtPoint) + 4 * sizeof(float) <= sizeof(Particle));
static_assert(sizeof(bool) == 1);

APE_BLOCK_STEP void GatherTiles(QuadLanes& b, const Particle* slots, bool has_composite) {
  Lanes lead[8], position[4], look_at[4];
  blocks::LoadTile(slots, sizeof(Particle), 0, lead);
  blocks::LoadNarrowTile(slots, sizeof(Particle), offsetof(Particle, RenderPosition) / 4, position);
  blocks::LoadNarrowTile(slots, sizeof(Particle), offsetof(Particle, LookAtPoint) / 4, look_at);
  b.Px = __builtin_bit_cast(F8, position[0]);
  b.Py = __builtin_bit_cast(F8, position[1]);
  b.Pz = __builtin_bit_cast(F8, position[2]);
  b.Lx = __builtin_bit_cast(F8, look_at[0]);
  b.Ly = __builtin_bit_cast(F8, look_at[1]);
  b.Lz = __builtin_bit_cast(F8, look_at[2]);
  b.Color = lead[kColorWord];
  const F8 half = __builtin_bit_cast(F8, lead[kSizeWord]) * kHalfSizeFactor;
  const I8 active = __builtin_bit_cast(I8, lead[kActiveWord] & 0xffu) != 0;
  b.Half = active ? half : Floats(0.0f);
  const TextureRows free_rows = RowsFor(has_composite, false);
  const TextureRows attached_rows = RowsFor(has_composite, true);
  const I8 attached = __builtin_bit_cast(I8, lead[kAttachedWord] & 0xffu) != 0;
  b.Top = attached ? Floats(attached_rows.Offset) : Floats(free_rows.Offset);
  b.Bottom = b.Top + (attached ? Floats(attached_rows.Span) : Floats(free_rows.Span));
}
#endif

APE_BLOCK_STEP void Gather(QuadLanes& b, const Particle* slots, int count, bool spin,
                           bool has_composite) {
  if (count == kBlock) {
#ifdef APE_QUAD_SHUFFLE
    if constexpr (std::endian::native == std::endian::little) {
      GatherTiles(b, slots, has_composite);
      if (spin)
        for (int k = 0; k < kBlock; ++k) GatherSpin(b, k, slots[k]);
      return;
    }
#endif
    for (int k = 0; k < kBlock; ++k) GatherSlot(b, k, slots[k], spin, has_composite);
    return;
  }
  // Unused lanes compute on zeros and are never written out.
  b = QuadLanes{};
  for (int k = 0; k < count; ++k) GatherSlot(b, k, slots[k], spin, has_composite);
}

// Lane by lane, which this file's options let the compiler turn into one vector root.
APE_BLOCK_STEP F8 Sqrt(F8 v) {
  F8 r;
  APE_BLOCK_UNROLL
  for (int k = 0; k < kBlock; ++k) r[k] = std::sqrt(v[k]);
  return r;
}

APE_BLOCK_STEP F8 Abs(F8 v) {
  return __builtin_bit_cast(F8, __builtin_bit_cast(Lanes, v) & 0x7fffffffu);
}

// Per lane:
//   N = normalize(LookAtPoint - P) (D3DXVec3Normalize: a zero vector stays zero).
//   Mostly vertical N (|N.x| + |N.z| < |N.y|, ties not): U = normalize(N x Right), R = U x N;
//   otherwise R = normalize(Up x N), U = N x R; with Right = (1, 0, 0) and Up = (0, 1, 0). Only
//   the first cross product is normalized: the second is of two perpendicular unit vectors.
//   A = R h and B = U h, turned by the spin when it is on:
//   A = (R h) cos + (U h) sin and B = (U h) cos + ((-R) h) sin, where (-R) h is exactly -(R h).
APE_BLOCK_STEP QuadShape ComputeShape(const QuadLanes& b, bool spin) {
  const F8 zero = Floats(0.0f);
  const F8 dx = b.Lx - b.Px;
  const F8 dy = b.Ly - b.Py;
  const F8 dz = b.Lz - b.Pz;
  const F8 length = Sqrt(dx * dx + dy * dy + dz * dz);
  // Every lane divides; a zero length's quotients are dropped.
  const I8 none = length == 0.0f;
  const F8 nx = none ? zero : dx / length;
  const F8 ny = none ? zero : dy / length;
  const F8 nz = none ? zero : dz / length;

  // Mostly vertical: c = N x Right, U = normalize(c), R = U x N.
  const F8 cx1 = ny * 0.0f - nz * 0.0f;
  const F8 cy1 = nz * 1.0f - nx * 0.0f;
  const F8 cz1 = nx * 0.0f - ny * 1.0f;
  // Otherwise: c = Up x N, R = normalize(c), U = N x R.
  const F8 cx2 = 1.0f * nz - 0.0f * ny;
  const F8 cy2 = 0.0f * nx - 0.0f * nz;
  const F8 cz2 = 0.0f * ny - 1.0f * nx;

  // Only the lane's own branch's c is normalized: one square root and three divides per lane.
  const I8 vertical = Abs(nx) + Abs(nz) < Abs(ny);
  const F8 cx = vertical ? cx1 : cx2;
  const F8 cy = vertical ? cy1 : cy2;
  const F8 cz = vertical ? cz1 : cz2;
  const F8 lc = Sqrt(cx * cx + cy * cy + cz * cz);
  const I8 nonec = lc == 0.0f;
  const F8 ex = nonec ? zero : cx / lc;
  const F8 ey = nonec ? zero : cy / lc;
  const F8 ez = nonec ? zero : cz / lc;

  // Vertical: U = e, R = U x N. Otherwise: R = e, U = N x R.
  const F8 rx1 = ey * nz - ez * ny;
  const F8 ry1 = ez * nx - ex * nz;
  const F8 rz1 = ex * ny - ey * nx;
  const F8 ux2 = ny * ez - nz * ey;
  const F8 uy2 = nz * ex - nx * ez;
  const F8 uz2 = nx * ey - ny * ex;

  const F8 h = b.Half;
  F8 ax = (vertical ? rx1 : ex) * h;
  F8 ay = (vertical ? ry1 : ey) * h;
  F8 az = (vertical ? rz1 : ez) * h;
  F8 bx = (vertical ? ex : ux2) * h;
  F8 by = (vertical ? ey : uy2) * h;
  F8 bz = (vertical ? ez : uz2) * h;
  if (spin) {
    const F8 c = b.Cos;
    const F8 s = b.Sin;
    const F8 rx = ax, ry = ay, rz = az;
    ax = rx * c + bx * s;
    ay = ry * c + by * s;
    az = rz * c + bz * s;
    bx = bx * c + -rx * s;
    by = by * c + -ry * s;
    bz = bz * c + -rz * s;
  }

  return {nx, ny, nz, ax, ay, az, bx, by, bz};
}

// Corner c of the quad, P + A + B, P - A + B, P - A - B or P + A - B, summed left to right as the
// rule writes it; taken where its row is written, so that only A, B and P stay live.
APE_BLOCK_STEP F8 Corner(F8 p, F8 a, F8 b, int c) {
  switch (c) {
    case 0:
      return p + a + b;
    case 1:
      return p - a + b;
    case 2:
      return p - a - b;
    default:
      return p + a - b;
  }
}

constexpr int kVertexWords = sizeof(LocalVertex) / sizeof(std::uint32_t);  // 9
constexpr int kQuadWords = 4 * kVertexWords;                               // 36 per slot

// Word j of every lane's quad: row j holds it for slots 0 to 7, so the quads leave the block as
// rows turned into columns. The corners come in the order the fixed index list draws them,
// (0, 1, 2) and (2, 3, 0), each laid out as LocalVertex: position, normal, colour, u, v (u is 0,
// 1, 1, 0). The rows past the quad's words are never stored. In the unrolled tile loops j is a
// constant, so each row is one known vector.
APE_BLOCK_STEP Lanes QuadRow(const QuadShape& q, const QuadLanes& b, int j) {
  if (j >= kQuadWords) return Lanes{};
  const int c = j / kVertexWords;
  switch (j % kVertexWords) {
    case 0:
      return __builtin_bit_cast(Lanes, Corner(b.Px, q.Ax, q.Bx, c));
    case 1:
      return __builtin_bit_cast(Lanes, Corner(b.Py, q.Ay, q.By, c));
    case 2:
      return __builtin_bit_cast(Lanes, Corner(b.Pz, q.Az, q.Bz, c));
    case 3:
      return __builtin_bit_cast(Lanes, q.Nx);
    case 4:
      return __builtin_bit_cast(Lanes, q.Ny);
    case 5:
      return __builtin_bit_cast(Lanes, q.Nz);
    case 6:
      return b.Color;
    case 7:
      return __builtin_bit_cast(Lanes, Floats(c == 1 || c == 2 ? 1.0f : 0.0f));
    default:
      return __builtin_bit_cast(Lanes, c < 2 ? b.Top : b.Bottom);
  }
}

#ifdef APE_QUAD_SHUFFLE
// Rows first_row to first_row + 7 turned into columns: slot k gets words first_row.. of its quad
// (only `words` of them, the rest belong to no quad).
APE_BLOCK_STEP void WriteTile(unsigned char* quads, const QuadShape& q, const QuadLanes& b,
                              int first_row, int count, int words) {
  Lanes r[8], col[8];
  APE_BLOCK_UNROLL
  for (int i = 0; i < 8; ++i) r[i] = QuadRow(q, b, first_row + i);
  Transpose(r, col);
  APE_BLOCK_UNROLL
  for (int k = 0; k < count; ++k)
    std::memcpy(quads + (k * kQuadWords + first_row) * sizeof(std::uint32_t), &col[k],
                static_cast<std::size_t>(words) * sizeof(std::uint32_t));
}

APE_BLOCK_STEP void WriteQuads(LocalVertex* out, const QuadShape& q, const QuadLanes& b,
                               int count) {
  unsigned char* quads = reinterpret_cast<unsigned char*>(out);
  if (count == kBlock) {
    // Fixed sizes, so every store is a whole vector.
    APE_BLOCK_UNROLL
    for (int row = 0; row + 8 <= kQuadWords; row += 8) WriteTile(quads, q, b, row, kBlock, 8);
    // The last four words of each quad as a 4 x 8 tile.
    static_assert(kQuadWords % 8 == 4);
    constexpr int kLastRow = kQuadWords - 4;
    Lanes last[4];
    APE_BLOCK_UNROLL
    for (int i = 0; i < 4; ++i) last[i] = QuadRow(q, b, kLastRow + i);
    blocks::StoreNarrowTile(quads, kQuadWords * sizeof(std::uint32_t), kLastRow, last);
    return;
  }
  for (int row = 0; row < kQuadWords; row += 8)
    WriteTile(quads, q, b, row, count, std::min(8, kQuadWords - row));
}
#else
APE_BLOCK_STEP void WriteQuads(LocalVertex* out, const QuadShape& q, const QuadLanes& b,
                               int count) {
  unsigned char* quads = reinterpret_cast<unsigned char*>(out);
  for (int k = 0; k < count; ++k)
    for (int row = 0; row < kQuadWords; ++row) {
      const std::uint32_t word = QuadRow(q, b, row)[k];
      std::memcpy(quads + (k * kQuadWords + row) * sizeof(std::uint32_t), &word, sizeof(word));
    }
}
#endif

constexpr std::size_t kQuadBytes = 4 * sizeof(LocalVertex);

// Whether two quads' bytes are the same.
APE_BLOCK_STEP bool SameQuad(const unsigned char* a, const unsigned char* b) {
  std::uint64_t x[kQuadBytes / 8], y[kQuadBytes / 8];
  std::memcpy(x, a, kQuadBytes);
  std::memcpy(y, b, kQuadBytes);
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i < kQuadBytes / 8; ++i) differ |= x[i] ^ y[i];
  return differ == 0;
}

// What a build does besides the quads. The frame pass first interpolates each block's records,
// and stores only the quads whose bytes change, keeping the slots it stored.
struct BuildPass {
  bool Interpolate = false;
  sim::DrawnRule Rule;
  float T = 0.0f;
  bool OnlyChanged = false;
  std::size_t ChangedBegin = 0;  // out: the first and one past the last slot stored
  std::size_t ChangedEnd = 0;
  // With the frame pass: each full block's settled bits, read to skip it and set once built.
  std::uint8_t* Settled = nullptr;
  bool SameBlend = false;
  std::size_t Skipped = 0;  // out: blocks skipped
};

// A built block's settled bits: whether all its records are inactive, and whether none moves with
// the blend (velocity and, with spin, spin speed all zeros of either sign).
APE_BLOCK_STEP std::uint8_t SettledBits(const Particle* slots, bool spin) {
  using drawing::SettledBlocks;
  bool inactive = true;
  std::uint32_t moving = 0;
  for (int k = 0; k < kBlock; ++k) {
    const Particle& p = slots[k];
    inactive = inactive && !p.Active;
    moving |= std::bit_cast<std::uint32_t>(p.Velocity.x) |
              std::bit_cast<std::uint32_t>(p.Velocity.y) |
              std::bit_cast<std::uint32_t>(p.Velocity.z);
    if (spin) moving |= std::bit_cast<std::uint32_t>(p.SpinSpeed);
  }
  if (!inactive) return 0;
  const bool still = (moving & 0x7fffffffu) == 0;
  return static_cast<std::uint8_t>(SettledBlocks::kInactive | (still ? SettledBlocks::kStill : 0));
}

// The records two blocks ahead are asked for early (see blocks::PrefetchRecords).
constexpr std::size_t kPrefetchSlots = 2 * kBlock;

// One block of a build: its slots and, in the frame pass, its settled bits.
struct BlockJob {
  std::size_t First = 0;
  int Count = 0;
  std::uint8_t* Settled = nullptr;
};

APE_BLOCK_STEP void GatherJob(QuadLanes& b, Particle* particles, std::size_t slots,
                              const BlockJob& job, bool spin, bool has_composite,
                              const BuildPass& pass) {
  Particle* block_slots = particles + job.First;
  // Only whole blocks inside the pool: no pointer is formed past its end.
  if (job.First + kPrefetchSlots + kBlock <= slots)
    blocks::PrefetchRecords(block_slots + kPrefetchSlots, sizeof(Particle), kBlock);
  if (pass.Interpolate)
    for (int k = 0; k < job.Count; ++k) sim::Interpolate(block_slots[k], pass.T, pass.Rule);
  Gather(b, block_slots, job.Count, spin, has_composite);
}

APE_BLOCK_STEP void WriteJob(const QuadShape& q, const QuadLanes& b, LocalVertex* out,
                             const Particle* particles, const BlockJob& job, LocalVertex* staged,
                             BuildPass& pass) {
  if (job.Settled != nullptr) *job.Settled = SettledBits(particles + job.First, pass.Rule.Spin);
  if (!pass.OnlyChanged) {
    WriteQuads(out + 4 * job.First, q, b, job.Count);
    return;
  }
  WriteQuads(staged, q, b, job.Count);
  for (int k = 0; k < job.Count; ++k) {
    auto* to = reinterpret_cast<unsigned char*>(out + 4 * (job.First + k));
    const auto* from = reinterpret_cast<const unsigned char*>(staged + 4 * k);
    if (SameQuad(to, from)) continue;
    std::memcpy(to, from, kQuadBytes);
    const std::size_t slot = job.First + static_cast<std::size_t>(k);
    if (pass.ChangedEnd == 0) pass.ChangedBegin = slot;
    pass.ChangedEnd = slot + 1;
  }
}

// Blocks are built two at a time where two are due: each block's arithmetic is one long chain of
// square roots and divides, and with the second block's chain right after the first's the
// processor runs both at once.
APE_BLOCK_STEP void BuildQuads(LocalVertex* out, Particle* particles, std::size_t slots, bool spin,
                               bool has_composite, BuildPass& pass) {
  alignas(32) LocalVertex staged[4 * kBlock];
  std::size_t next = 0;
  while (next < slots) {
    BlockJob jobs[2];
    int due = 0;
    while (due < 2 && next < slots) {
      BlockJob job;
      job.First = next;
      job.Count = static_cast<int>(std::min<std::size_t>(kBlock, slots - next));
      next += kBlock;
      if (pass.Settled != nullptr && job.Count == kBlock) {
        job.Settled = pass.Settled + job.First / kBlock;
        if (drawing::SettledBlocks::Skips(*job.Settled, pass.SameBlend)) {
          ++pass.Skipped;
          continue;
        }
      }
      jobs[due++] = job;
    }
    if (due == 0) continue;
    QuadLanes first, second;
    GatherJob(first, particles, slots, jobs[0], spin, has_composite, pass);
    if (due == 1) {
      WriteJob(ComputeShape(first, spin), first, out, particles, jobs[0], staged, pass);
      continue;
    }
    // Each stage for both blocks before the next stage, so that their chains sit side by side.
    GatherJob(second, particles, slots, jobs[1], spin, has_composite, pass);
    const QuadShape first_shape = ComputeShape(first, spin);
    const QuadShape second_shape = ComputeShape(second, spin);
    WriteJob(first_shape, first, out, particles, jobs[0], staged, pass);
    WriteJob(second_shape, second, out, particles, jobs[1], staged, pass);
  }
}

// Built twice: the AVX2 build does a block of 8 lanes per instruction (its divides and square
// roots are the same correctly rounded IEEE operations, and no multiply-add is formed).
APE_BLOCK_AVX2 void BuildQuadsAvx2(LocalVertex* out, Particle* particles, std::size_t slots,
                                   bool spin, bool has_composite, BuildPass& pass) {
  BuildQuads(out, particles, slots, spin, has_composite, pass);
}

void BuildQuadsPlain(LocalVertex* out, Particle* particles, std::size_t slots, bool spin,
                     bool has_composite, BuildPass& pass) {
  BuildQuads(out, particles, slots, spin, has_composite, pass);
}

const auto kBuildQuads = blocks::Choose(&BuildQuadsAvx2, &BuildQuadsPlain);

}  // namespace

void Tev_AdvancedParticleEmitter::UpdateLocalVertexBuffer() {
  if (LocalVertices == nullptr) return;
  const std::size_t slots = std::min(DrawnSlotCount(ParticleCount), Particles.size());
  // Built from the records as they are, which need not be as the last frame pass left them.
  SettledQuads.Forget();
  BuildPass pass;
  kBuildQuads(LocalVertices, Particles.data(), slots, SpinEnabled, HasCompositeTexture, pass);
  QuadHandoff.Changed(0, slots);
}

void Tev_AdvancedParticleEmitter::InterpolateParticlesAndQuads(float t) {
  if (LocalVertices == nullptr) return InterpolateParticles(t);
  const std::size_t slots = std::min(DrawnSlotCount(ParticleCount), Particles.size());
  BuildPass pass;
  pass.Interpolate = true;
  pass.Rule = sim::DrawnRuleOf(*this);
  pass.T = t;
  pass.OnlyChanged = true;
  const drawing::PassFacts facts{.Vertices = LocalVertices,
                                 .Slots = slots,
                                 .Blend = t,
                                 .Rule = pass.Rule,
                                 .Composite = HasCompositeTexture};
  pass.Settled = SettledQuads.Begin(facts, &pass.SameBlend);
  kBuildQuads(LocalVertices, Particles.data(), slots, SpinEnabled, HasCompositeTexture, pass);
  // Records past the drawn slots (none unless the pool outgrew the cap) are still interpolated.
  for (int i = static_cast<int>(slots); i < ParticleCount; ++i)
    sim::Interpolate(Particles[i], t, pass.Rule);
  SettledQuads.NoteSkipped(pass.Skipped);
  if (pass.ChangedEnd > 0) QuadHandoff.Changed(pass.ChangedBegin, pass.ChangedEnd);
}
