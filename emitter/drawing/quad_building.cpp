// Camera-facing quads: every pool slot becomes the four corners 4i to 4i+3 of LocalVertices.
//
// The slots are worked a block at a time: their positions, facing points and sizes are gathered
// into one array per quantity (a full block as 8 x 8 tiles of words turned over), the facing
// direction and the quad's half extents are computed for the whole block in loops the compiler
// turns into vector code, and the corners are written out. Every lane does exactly the float32
// operations the per-slot rule below names, in the same order, so the corners are the same bit for
// bit: each lane picks its basis branch's cross product before the one normalization, then both
// branches' second cross products are computed and the lane's own is selected. The corners leave
// the block as 8 x 8 tiles of 32-bit words turned from rows (one quantity for 8 slots) into columns
// (8 words of one slot's quad).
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

constexpr float kHalfSizeFactor = 0.5f;     // Size is the full edge length
constexpr float kCompositeHalfSpan = 0.5f;  // each image fills half of the composite's height
constexpr int kBlock = 8;                   // slots per block

// One block of slots, one array per quantity.
struct QuadBlock {
  // In: the render position P, the facing point, the half size h, and cos and sin of the spin.
  float Px[kBlock], Py[kBlock], Pz[kBlock];
  float Lx[kBlock], Ly[kBlock], Lz[kBlock];
  float Half[kBlock];
  float Cos[kBlock], Sin[kBlock];
  // Out: the facing direction N and the half extents A (along u) and B (along v).
  float Nx[kBlock], Ny[kBlock], Nz[kBlock];
  float Ax[kBlock], Ay[kBlock], Az[kBlock];
  float Bx[kBlock], By[kBlock], Bz[kBlock];
  // Out: the corners P + A + B, P - A + B, P - A - B and P + A - B.
  float Cx[4][kBlock], Cy[4][kBlock], Cz[4][kBlock];
  // Passed through: the colour and the texture's top and bottom v.
  std::uint32_t Color[kBlock];
  float Top[kBlock], Bottom[kBlock];
};

#if defined(__GNUC__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define APE_QUAD_SHUFFLE 1
#endif
#endif

#ifdef APE_QUAD_SHUFFLE
using Lanes = blocks::Words;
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
APE_BLOCK_STEP void GatherSpin(QuadBlock& b, int k, const Particle& p) {
  b.Cos[k] = static_cast<float>(std::cos(static_cast<double>(p.RenderSpinAngle)));
  b.Sin[k] = static_cast<float>(std::sin(static_cast<double>(p.RenderSpinAngle)));
}

APE_BLOCK_STEP void GatherSlot(QuadBlock& b, int k, const Particle& p, bool spin,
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
// Eight words from byte `offset` of each of 8 slots, turned so col[i] holds word i of all 8.
APE_BLOCK_STEP void LoadTile(const Particle* slots, std::size_t offset, Lanes (&col)[8]) {
  blocks::LoadTile(slots, sizeof(Particle), offset / sizeof(std::uint32_t), col);
}

// The words a full block needs, read 8 slots at a time: the record's leading words (the size,
// the active flag, the colour, the attached flag), the render position and the facing point.
// A flag is the low byte of its word on a little-endian machine; the padding bytes beside it are
// masked off.
constexpr std::size_t kLeadOffset = 0;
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

APE_BLOCK_STEP void GatherTiles(QuadBlock& b, const Particle* slots, bool has_composite) {
  Lanes lead[8], position[4], look_at[4];
  LoadTile(slots, kLeadOffset, lead);
  blocks::LoadNarrowTile(slots, sizeof(Particle), offsetof(Particle, RenderPosition) / 4, position);
  blocks::LoadNarrowTile(slots, sizeof(Particle), offsetof(Particle, LookAtPoint) / 4, look_at);
  std::memcpy(b.Px, &position[0], sizeof(Lanes));
  std::memcpy(b.Py, &position[1], sizeof(Lanes));
  std::memcpy(b.Pz, &position[2], sizeof(Lanes));
  std::memcpy(b.Lx, &look_at[0], sizeof(Lanes));
  std::memcpy(b.Ly, &look_at[1], sizeof(Lanes));
  std::memcpy(b.Lz, &look_at[2], sizeof(Lanes));
  std::memcpy(b.Color, &lead[kColorWord], sizeof(Lanes));
  float size[kBlock];
  std::memcpy(size, &lead[kSizeWord], sizeof(Lanes));
  for (int k = 0; k < kBlock; ++k) {
    const bool active = (lead[kActiveWord][k] & 0xffu) != 0;
    const bool attached = (lead[kAttachedWord][k] & 0xffu) != 0;
    const float half = size[k] * kHalfSizeFactor;
    b.Half[k] = active ? half : 0.0f;
    const TextureRows rows = RowsFor(has_composite, attached);
    b.Top[k] = rows.Offset;
    b.Bottom[k] = rows.Offset + rows.Span;
  }
}
#endif

APE_BLOCK_STEP void Gather(QuadBlock& b, const Particle* slots, int count, bool spin,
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
  for (int k = 0; k < kBlock; ++k) {
    if (k < count) {
      GatherSlot(b, k, slots[k], spin, has_composite);
      continue;
    }
    // Unused lanes compute on zeros and are never written out.
    b.Px[k] = b.Py[k] = b.Pz[k] = b.Lx[k] = b.Ly[k] = b.Lz[k] = b.Half[k] = 0.0f;
    b.Cos[k] = b.Sin[k] = b.Top[k] = b.Bottom[k] = 0.0f;
    b.Color[k] = 0;
  }
}

// Per lane:
//   N = normalize(LookAtPoint - P) (D3DXVec3Normalize: a zero vector stays zero).
//   Mostly vertical N (|N.x| + |N.z| < |N.y|, ties not): U = normalize(N x Right), R = U x N;
//   otherwise R = normalize(Up x N), U = N x R; with Right = (1, 0, 0) and Up = (0, 1, 0). Only
//   the first cross product is normalized: the second is of two perpendicular unit vectors.
//   A = R h and B = U h, before any spin.
APE_BLOCK_STEP void ComputeExtents(QuadBlock& b) {
  for (int k = 0; k < kBlock; ++k) {
    const float dx = b.Lx[k] - b.Px[k];
    const float dy = b.Ly[k] - b.Py[k];
    const float dz = b.Lz[k] - b.Pz[k];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Every lane divides (straight-line code vectorizes); a zero length's quotients are dropped.
    const bool none = length == 0.0f;
    const float qx = dx / length, qy = dy / length, qz = dz / length;
    const float nx = none ? 0.0f : qx;
    const float ny = none ? 0.0f : qy;
    const float nz = none ? 0.0f : qz;

    // Mostly vertical: c = N x Right, U = normalize(c), R = U x N.
    const float cx1 = ny * 0.0f - nz * 0.0f;
    const float cy1 = nz * 1.0f - nx * 0.0f;
    const float cz1 = nx * 0.0f - ny * 1.0f;
    // Otherwise: c = Up x N, R = normalize(c), U = N x R.
    const float cx2 = 1.0f * nz - 0.0f * ny;
    const float cy2 = 0.0f * nx - 0.0f * nz;
    const float cz2 = 0.0f * ny - 1.0f * nx;

    // Only the lane's own branch's c is normalized: one square root and three divides per lane.
    const bool vertical = std::fabs(nx) + std::fabs(nz) < std::fabs(ny);
    const float cx = vertical ? cx1 : cx2;
    const float cy = vertical ? cy1 : cy2;
    const float cz = vertical ? cz1 : cz2;
    const float lc = std::sqrt(cx * cx + cy * cy + cz * cz);
    const bool nonec = lc == 0.0f;
    const float qcx = cx / lc, qcy = cy / lc, qcz = cz / lc;
    const float ex = nonec ? 0.0f : qcx;
    const float ey = nonec ? 0.0f : qcy;
    const float ez = nonec ? 0.0f : qcz;

    // Vertical: U = e, R = U x N.
    const float rx1 = ey * nz - ez * ny;
    const float ry1 = ez * nx - ex * nz;
    const float rz1 = ex * ny - ey * nx;
    // Otherwise: R = e, U = N x R.
    const float ux2 = ny * ez - nz * ey;
    const float uy2 = nz * ex - nx * ez;
    const float uz2 = nx * ey - ny * ex;

    const float h = b.Half[k];
    b.Nx[k] = nx;
    b.Ny[k] = ny;
    b.Nz[k] = nz;
    b.Ax[k] = (vertical ? rx1 : ex) * h;
    b.Ay[k] = (vertical ? ry1 : ey) * h;
    b.Az[k] = (vertical ? rz1 : ez) * h;
    b.Bx[k] = (vertical ? ex : ux2) * h;
    b.By[k] = (vertical ? ey : uy2) * h;
    b.Bz[k] = (vertical ? ez : uz2) * h;
  }
}

// The spin turns R h and U h (in A and B): A = (R h) cos + (U h) sin and
// B = (U h) cos + ((-R) h) sin, where (-R) h is exactly -(R h).
APE_BLOCK_STEP void Spin(QuadBlock& b) {
  for (int k = 0; k < kBlock; ++k) {
    const float c = b.Cos[k];
    const float s = b.Sin[k];
    const float rx = b.Ax[k], ry = b.Ay[k], rz = b.Az[k];
    const float ux = b.Bx[k], uy = b.By[k], uz = b.Bz[k];
    b.Ax[k] = rx * c + ux * s;
    b.Ay[k] = ry * c + uy * s;
    b.Az[k] = rz * c + uz * s;
    b.Bx[k] = ux * c + -rx * s;
    b.By[k] = uy * c + -ry * s;
    b.Bz[k] = uz * c + -rz * s;
  }
}

// Each coordinate summed left to right, as the rule writes the corners.
APE_BLOCK_STEP void ComputeCorners(QuadBlock& b) {
  for (int k = 0; k < kBlock; ++k) {
    b.Cx[0][k] = b.Px[k] + b.Ax[k] + b.Bx[k];
    b.Cy[0][k] = b.Py[k] + b.Ay[k] + b.By[k];
    b.Cz[0][k] = b.Pz[k] + b.Az[k] + b.Bz[k];
    b.Cx[1][k] = b.Px[k] - b.Ax[k] + b.Bx[k];
    b.Cy[1][k] = b.Py[k] - b.Ay[k] + b.By[k];
    b.Cz[1][k] = b.Pz[k] - b.Az[k] + b.Bz[k];
    b.Cx[2][k] = b.Px[k] - b.Ax[k] - b.Bx[k];
    b.Cy[2][k] = b.Py[k] - b.Ay[k] - b.By[k];
    b.Cz[2][k] = b.Pz[k] - b.Az[k] - b.Bz[k];
    b.Cx[3][k] = b.Px[k] + b.Ax[k] - b.Bx[k];
    b.Cy[3][k] = b.Py[k] + b.Ay[k] - b.By[k];
    b.Cz[3][k] = b.Pz[k] + b.Az[k] - b.Bz[k];
  }
}

constexpr int kVertexWords = sizeof(LocalVertex) / sizeof(std::uint32_t);  // 9
constexpr int kQuadWords = 4 * kVertexWords;                               // 36 per slot

constexpr float kTu[4][kBlock] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                  {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
                                  {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
                                  {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};

// Where word j of every lane's quad is found in the block: row j holds it for slots 0 to 7, so
// the quads leave the block as rows turned into columns. The corners come in the order the fixed
// index list draws them, (0, 1, 2) and (2, 3, 0), each laid out as LocalVertex: position, normal,
// colour, u, v. The rows past the quad's words are never stored; they read u's zeros. In the
// unrolled tile loops j is a constant, so the row is a fixed place in the block and rows that
// repeat (the normal, the colour, u) are read and turned once.
APE_BLOCK_STEP const void* QuadRow(const QuadBlock& b, int j) {
  if (j >= kQuadWords) return kTu[0];
  const int c = j / kVertexWords;
  switch (j % kVertexWords) {
    case 0:
      return b.Cx[c];
    case 1:
      return b.Cy[c];
    case 2:
      return b.Cz[c];
    case 3:
      return b.Nx;
    case 4:
      return b.Ny;
    case 5:
      return b.Nz;
    case 6:
      return b.Color;
    case 7:
      return kTu[c];
    default:
      return c < 2 ? b.Top : b.Bottom;
  }
}

#ifdef APE_QUAD_SHUFFLE
// Rows first_row to first_row + 7 turned into columns: slot k gets words first_row.. of its quad
// (only `words` of them, the rest belong to no quad).
APE_BLOCK_STEP void WriteTile(unsigned char* quads, const QuadBlock& b, int first_row, int count,
                              int words) {
  Lanes r[8], col[8];
  APE_BLOCK_UNROLL
  for (int i = 0; i < 8; ++i) std::memcpy(&r[i], QuadRow(b, first_row + i), sizeof(Lanes));
  Transpose(r, col);
  APE_BLOCK_UNROLL
  for (int k = 0; k < count; ++k)
    std::memcpy(quads + (k * kQuadWords + first_row) * sizeof(std::uint32_t), &col[k],
                static_cast<std::size_t>(words) * sizeof(std::uint32_t));
}

APE_BLOCK_STEP void WriteQuads(LocalVertex* out, const QuadBlock& b, int count) {
  unsigned char* quads = reinterpret_cast<unsigned char*>(out);
  if (count == kBlock) {
    // Fixed sizes, so every store is a whole vector.
    APE_BLOCK_UNROLL
    for (int row = 0; row + 8 <= kQuadWords; row += 8) WriteTile(quads, b, row, kBlock, 8);
    // The last four words of each quad as a 4 x 8 tile.
    static_assert(kQuadWords % 8 == 4);
    constexpr int kLastRow = kQuadWords - 4;
    Lanes last[4];
    APE_BLOCK_UNROLL
    for (int i = 0; i < 4; ++i) std::memcpy(&last[i], QuadRow(b, kLastRow + i), sizeof(Lanes));
    blocks::StoreNarrowTile(quads, kQuadWords * sizeof(std::uint32_t), kLastRow, last);
    return;
  }
  for (int row = 0; row < kQuadWords; row += 8)
    WriteTile(quads, b, row, count, std::min(8, kQuadWords - row));
}
#else
APE_BLOCK_STEP void WriteQuads(LocalVertex* out, const QuadBlock& b, int count) {
  unsigned char* quads = reinterpret_cast<unsigned char*>(out);
  for (int k = 0; k < count; ++k)
    for (int row = 0; row < kQuadWords; ++row)
      std::memcpy(quads + (k * kQuadWords + row) * sizeof(std::uint32_t),
                  static_cast<const unsigned char*>(QuadRow(b, row)) + k * sizeof(std::uint32_t),
                  sizeof(std::uint32_t));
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

APE_BLOCK_STEP void GatherJob(QuadBlock& b, Particle* particles, std::size_t slots,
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

APE_BLOCK_STEP void ComputeJob(QuadBlock& b, bool spin) {
  ComputeExtents(b);
  if (spin) Spin(b);
  ComputeCorners(b);
}

APE_BLOCK_STEP void WriteJob(const QuadBlock& b, LocalVertex* out, const Particle* particles,
                             const BlockJob& job, LocalVertex* staged, BuildPass& pass) {
  if (job.Settled != nullptr) *job.Settled = SettledBits(particles + job.First, pass.Rule.Spin);
  if (!pass.OnlyChanged) {
    WriteQuads(out + 4 * job.First, b, job.Count);
    return;
  }
  WriteQuads(staged, b, job.Count);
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
  QuadBlock pair[2]{};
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
    // Each stage for both blocks before the next stage, so that their chains sit side by side.
    for (int j = 0; j < due; ++j)
      GatherJob(pair[j], particles, slots, jobs[j], spin, has_composite, pass);
    for (int j = 0; j < due; ++j) ComputeJob(pair[j], spin);
    for (int j = 0; j < due; ++j) WriteJob(pair[j], out, particles, jobs[j], staged, pass);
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
