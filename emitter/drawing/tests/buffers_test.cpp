// The vertex data handed on: the quad mesh declared to the object-data base, and the point-sprite
// buffer with its contents and draw.
#include <cstring>
#include <vector>

#include "emitter/tests/emitter_fixture.h"

namespace {

class VertexHandoffTest : public EmitterTest {
 protected:
  // Initialization's quad-path sequence for `count` live particles in a row.
  void DeclareQuads(int count) {
    std::vector<Particle> pool;
    for (int i = 0; i < count; ++i)
      pool.push_back(LiveParticle({float(i), 0, 0}, {float(i), 0, 1}, 1.0f, 0xFF000000u | i));
    SetPool(std::move(pool));
    emitter->InitializeLocalVertexBuffer();
    emitter->UpdateLocalVertexBuffer();
    emitter->InitializeBaseClassBuffers();
  }
  std::vector<BYTE> LocalBytes() {
    const auto* first = reinterpret_cast<const BYTE*>(emitter->LocalVertices);
    return {first, first + emitter->ParticleCount * 4 * sizeof(LocalVertex)};
  }
};

// The last quad of each pool is declared as its four vertices and six indices; counted in 32 bits
// the declaration never wraps, and the index buffer widens once vertex numbers need more than 16
// bits. The base's buffer holds the quads in the same layout.
TEST_F(VertexHandoffTest, EachQuadIsDeclaredAsFourVerticesAndSixIndices) {
  for (const auto& [count, format] :
       {std::pair{1, D3DFMT_INDEX16}, {10922, D3DFMT_INDEX16}, {16385, D3DFMT_INDEX32}}) {
    DeclareQuads(count);
    Tev_AdvancedParticleEmitter& e = (*emitter);
    ASSERT_EQ(e.GetVertexCount(), 4 * count);
    ASSERT_EQ(e.GetIndexCount(), 6 * count);
    const int last = 4 * (count - 1);
    const DWORD corners[] = {0, 1, 2, 2, 3, 0};
    for (DWORD k = 0; k < 6; ++k)
      EXPECT_EQ(e.GetIndexes(6 * DWORD(count - 1) + k), DWORD(last) + corners[k]) << count;
    for (int v = last; v < last + 4; ++v) {
      EXPECT_EQ(e.GetVertexPosition(v), e.LocalVertices[v].Position);
      EXPECT_EQ(e.GetVertexNormals(v), e.LocalVertices[v].Normal);
      EXPECT_EQ(e.GetVertexTUV(0, v), D3DXVECTOR2(e.LocalVertices[v].Tu, e.LocalVertices[v].Tv));
      EXPECT_EQ(e.GetVertexColor(v), e.LocalVertices[v].Color);
    }
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_TRUE(SUCCEEDED(e.GetIndexBuffer()->GetDesc(&desc)));
    EXPECT_EQ(desc.Format, format) << count;
    EXPECT_EQ(BufferBytes(e.VertexBuffer), LocalBytes());
  }
}

using PointSpritesTest = EmitterTest;

// Every slot is written; a dead one keeps its place with size 0, a never-born one is all zero;
// all are drawn.
TEST_F(PointSpritesTest, EverySlotBecomesOnePointOfTheBuffer) {
  Particle dead = LiveParticle({4, 5, 6}, {0, 0, 0}, 3.0f, 0xFF00FF00);
  dead.Active = false;
  SetPool({LiveParticle({1, 2, 3}, {0, 0, 0}, 4.0f, 0x80FF0000), dead, Particle{}});
  emitter->InitializePointSpriteVertexBuffer();
  emitter->UpdatePointSpriteVertexBuffer();
  const PointSpriteVertex expected[] = {
      {{1, 2, 3}, 4.0f, 0x80FF0000}, {{4, 5, 6}, 0.0f, 0xFF00FF00}, {{0, 0, 0}, 0.0f, 0}};
  const std::vector<BYTE> bytes = BufferBytes(emitter->PointSpriteVertexBuffer);
  ASSERT_EQ(bytes.size(), sizeof(expected));
  EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
  TakeCalls();
  emitter->StreamPointSprites();
  const std::uint64_t id = IdOf(emitter->PointSpriteVertexBuffer);
  EXPECT_EQ(TakeCalls(), (Calls{Call("SetStreamSource", {0, id, 0, 20}), Call("SetFVF", {0x62}),
                                Call("DrawPrimitive", {D3DPT_POINTLIST, 0, 3})}));
  EXPECT_TRUE(debugMessages.empty());
}

}  // namespace
