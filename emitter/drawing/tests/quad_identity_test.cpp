// The block-wise quad build against the rule written out slot by slot with the D3DX functions (a
// known quad anchors it): random pools (ordinary, vertical, tied, coincident, huge, tiny and
// non-finite facings, dead, attached and sliding slots, any spin angle) give the same vertex bytes,
// with and without spin and a composite texture, in full and partial last blocks.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "emitter/tests/emitter_fixture.h"

namespace {

// Slot i's four corners by the rule, one D3DX call at a time.
void ReferenceQuad(const Particle& p, bool spin, bool composite, LocalVertex* corners) {
  const D3DXVECTOR3 right_axis(1.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 up_axis(0.0f, 1.0f, 0.0f);
  const float h = p.Active ? p.Size * 0.5f : 0.0f;
  const float offset = composite && p.Attached ? 0.5f : 0.0f;
  const float span = composite ? 0.5f : 1.0f;
  const D3DXVECTOR3 to_look_at = p.LookAtPoint - p.RenderPosition;
  D3DXVECTOR3 n, r, u, cross;
  D3DXVec3Normalize(&n, &to_look_at);
  if (std::fabs(n.x) + std::fabs(n.z) < std::fabs(n.y)) {
    D3DXVec3Cross(&cross, &n, &right_axis);
    D3DXVec3Normalize(&u, &cross);
    D3DXVec3Cross(&r, &u, &n);
  } else {
    D3DXVec3Cross(&cross, &up_axis, &n);
    D3DXVec3Normalize(&r, &cross);
    D3DXVec3Cross(&u, &n, &r);
  }
  D3DXVECTOR3 a = r * h;
  D3DXVECTOR3 b = u * h;
  if (spin) {
    const float c = static_cast<float>(std::cos(static_cast<double>(p.RenderSpinAngle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(p.RenderSpinAngle)));
    a = (r * h) * c + (u * h) * s;
    b = (u * h) * c + ((-r) * h) * s;
  }
  const D3DXVECTOR3& at = p.RenderPosition;
  corners[0] = {at + a + b, n, p.Color, 0.0f, offset};
  corners[1] = {at - a + b, n, p.Color, 1.0f, offset};
  corners[2] = {at - a - b, n, p.Color, 1.0f, offset + span};
  corners[3] = {at + a - b, n, p.Color, 0.0f, offset + span};
}

class QuadPools {
 public:
  explicit QuadPools(unsigned seed) : engine_(seed) {}

  std::vector<Particle> Pool(int count) {
    std::vector<Particle> pool(static_cast<std::size_t>(count));
    for (Particle& p : pool) {
      p.Active = Pick(8) != 0;
      p.Attached = Pick(4) == 0;
      p.Sliding = Pick(4) == 0;  // shows the free particles' half, as any unattached one
      p.Size = Pick(10) == 0 ? Special() : Between(-1.0f, 4.0f);
      p.Color = static_cast<std::uint32_t>(engine_());
      p.RenderPosition = Vector(100.0f);
      p.LookAtPoint = Facing(p.RenderPosition);
      p.RenderSpinAngle = Pick(10) == 0 ? Special() : Between(-400.0f, 400.0f);
    }
    return pool;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  float Between(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }
  float Special() {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1e-45f, 1e-30f, 3e38f, -3e38f, kInf, -kInf, nan};
    return values[Pick(9)];
  }
  D3DXVECTOR3 Vector(float range) {
    return {Between(-range, range), Between(-range, range), Between(-range, range)};
  }
  // A facing point: anywhere, straight up or down, on the tie |x| + |z| = |y|, at the particle
  // itself, a hair away, or at a special coordinate.
  D3DXVECTOR3 Facing(const D3DXVECTOR3& at) {
    const int kind = Pick(8);
    if (kind == 0) return {at.x, at.y + Between(-5.0f, 5.0f), at.z};
    if (kind == 1) return {at.x + 1.0f, at.y + 2.0f, at.z + 1.0f};
    if (kind == 2) return at;
    if (kind == 3) return {std::nextafter(at.x, 1e9f), at.y, at.z};
    if (kind == 4) return {Special(), at.y, Special()};
    return at + Vector(50.0f);
  }

  std::mt19937 engine_;
};

// Bit for bit, except that a NaN matches any NaN: which NaN an operation passes on when both
// operands are NaN depends on their order, which the compiler may swap.
bool SameVertex(const LocalVertex& a, const LocalVertex& b) {
  const float fa[] = {a.Position.x, a.Position.y, a.Position.z, a.Normal.x,
                      a.Normal.y,   a.Normal.z,   a.Tu,         a.Tv};
  const float fb[] = {b.Position.x, b.Position.y, b.Position.z, b.Normal.x,
                      b.Normal.y,   b.Normal.z,   b.Tu,         b.Tv};
  for (int k = 0; k < 8; ++k) {
    if (std::isnan(fa[k]) && std::isnan(fb[k])) continue;
    if (std::memcmp(&fa[k], &fb[k], sizeof(float)) != 0) return false;
  }
  return a.Color == b.Color;
}

class QuadIdentity : public EmitterTest {
 protected:
  // Builds the pool's quads and expects the rule's bytes in every slot.
  void ExpectRuleBytes(std::vector<Particle> pool, bool spin, bool composite) {
    const int count = static_cast<int>(pool.size());
    SetPool(std::move(pool));
    emitter->SpinEnabled = spin;
    emitter->HasCompositeTexture = composite;
    emitter->InitializeLocalVertexBuffer();
    emitter->UpdateLocalVertexBuffer();
    for (int i = 0; i < count; ++i) {
      LocalVertex expected[4];
      ReferenceQuad(emitter->Particles[static_cast<std::size_t>(i)], spin, composite, expected);
      for (int c = 0; c < 4; ++c)
        ASSERT_TRUE(SameVertex(expected[c], emitter->LocalVertices[4 * i + c]))
            << "slot " << i << ", corner " << c;
    }
  }
};

// Slot 1 owns vertices 4 to 7: size 2 at (10, 0, 0) facing +z. The slots after it face exactly
// along the basis branch's tie |x| + |z| = |y|, and a hair beyond it.
TEST_F(QuadIdentity, AKnownQuadAndTheBasisTie) {
  constexpr std::uint32_t kColor = 0xFF336699;
  ExpectRuleBytes(
      {LiveParticle(kZero, {0, 0, 1}, 1.0f, 0), LiveParticle({10, 0, 0}, {10, 0, 10}, 2.0f, kColor),
       LiveParticle(kZero, {1, 2, 1}, 2.0f, 0), LiveParticle(kZero, {-1, -2, 1}, 2.0f, 0),
       LiveParticle(kZero, {1, 2.001f, 1}, 2.0f, 0)},
      false, false);
  const LocalVertex expected[] = {{{11, 1, 0}, {0, 0, 1}, kColor, 0, 0},
                                  {{9, 1, 0}, {0, 0, 1}, kColor, 1, 0},
                                  {{9, -1, 0}, {0, 0, 1}, kColor, 1, 1},
                                  {{11, -1, 0}, {0, 0, 1}, kColor, 0, 1}};
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(SameVertex(emitter->LocalVertices[4 + k], expected[k])) << "corner " << k;
}

TEST_F(QuadIdentity, BlocksGiveTheRulesBytesForRandomPools) {
  QuadPools pools(21);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Full and partial last blocks.
    ExpectRuleBytes(pools.Pool(1 + round * 13 % 97), round % 2 == 1, round % 4 >= 2);
  }
}

}  // namespace
