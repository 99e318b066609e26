// The object-data channel: its Direct3D buffers, the draw's device calls and the built-in shapes.
// Lists written out of range, copies and failed builds are left to the fuzz harness.
#include <bit>

#include "channels/object_data/object_data_channel.h"
#include "host/tests/test_channels.h"

namespace {

// The first `count` elements of type T of a locked buffer, widened to 32 bits.
template <typename T, typename Buffer>
std::vector<DWORD> ReadBuffer(Buffer* buffer, std::size_t count) {
  void* data = nullptr;
  EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
  std::vector<DWORD> elements(static_cast<T*>(data), static_cast<T*>(data) + count);
  buffer->Unlock();
  return elements;
}

using ObjectDataOnDevice = DeviceTest;

// The states before a draw: unlit, stage 0 colour = texture x diffuse. The vertex buffer: 36 bytes
// a vertex, the colour after position and normal; indices of 32 bits once the vertices need more
// than 16 (the example meshes hold the 16-bit ones). The draw: the buffers as built, however the
// lists changed since, with the mesh's world matrix.
TEST_F(ObjectDataOnDevice, StatesBuffersAndDrawAreExact) {
  constexpr int kVertices = 65537;
  Tev_DX8_ObjectDataChannel mesh;
  mesh.SetVertexCount(kVertices);
  for (int v = 0; v < kVertices; ++v) {
    const float f = static_cast<float>(v);
    mesh.SetVertexPosition({f, f + 0.5f, -f}, v);
    mesh.SetVertexNormal({0, 1, 0}, v);
    mesh.SetVertexTUCoord(0, {f / 8.0f, 1.0f - f / 8.0f}, v);
    mesh.SetVertexColor(0xFF000000u | static_cast<DWORD>(v), v);
  }
  const std::vector<DWORD> indices = {0, 1, 65536, 65536, 1, 2};
  mesh.SetIndexCount(6);
  for (int i = 0; i < 6; ++i) mesh.SetIndex(indices[i], i);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 1.5f, -2.0f, 3.0f);
  mesh.SetWorldMatrix(world);
  mesh.DoCustomPreRenderStates();
  EXPECT_EQ(device_->RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device_->TextureStageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(device_->TextureStageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(device_->TextureStageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
  ASSERT_TRUE(mesh.CreateVertexBuffer());
  D3DINDEXBUFFER_DESC desc{};
  ASSERT_EQ(mesh.GetIndexBuffer()->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
  EXPECT_EQ(ReadBuffer<DWORD>(mesh.GetIndexBuffer(), 6), indices);
  const std::vector<DWORD> words = ReadBuffer<DWORD>(mesh.VertexBuffer, 5 * 9);
  for (std::size_t v = 0; v < 5; ++v) {
    const float f = static_cast<float>(v);
    const float position_normal_uv[] = {f, f + 0.5f, -f, 0, 1, 0, f / 8.0f, 1.0f - f / 8.0f};
    for (std::size_t k = 0; k < 8; ++k)
      EXPECT_EQ(words[v * 9 + k + (k >= 6)], std::bit_cast<std::uint32_t>(position_normal_uv[k]));
    EXPECT_EQ(words[v * 9 + 6], 0xFF000000u | v);
  }
  mesh.SetVertexCount(400);
  mesh.SetIndexCount(900);
  device_->ClearCalls();
  mesh.StreamVertexData();
  std::vector<std::uint64_t> transform = {D3DTS_WORLD};
  for (const auto& row : world.m)
    for (float v : row) transform.push_back(std::bit_cast<std::uint32_t>(v));
  const std::vector<DeviceCall> calls = device_->Calls();
  ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(device_->CallStrings());
  EXPECT_EQ(calls.front(), (DeviceCall{"SetTransform", transform}));
  EXPECT_EQ(calls.back(),
            (DeviceCall{"DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 0, 0, kVertices, 0, 2}}));
}

using BuiltInShapes = HostContextTest;
using Mesh = Tev_DX8_ObjectDataChannel;

// Each build replaces what the mesh held; unusable sizes give nothing.
TEST_F(BuiltInShapes, HaveOutwardNormalsAndClockwiseFrontFaces) {
  struct Case {
    void (*build)(Mesh&);
    int vertices, triangles;
    bool closed;  // surrounds its centre; flat shapes face +Y
  };
  const Case cases[] = {
      // clang-format off
      {[](Mesh& m) { m.BuildQuad(2.0f, 3.0f); }, 4, 2, false},
      {[](Mesh& m) { m.BuildBox(D3DXVECTOR3(-1.0f, 2.0f, 0.5f)); }, 24, 12, true},
      {[](Mesh& m) { m.BuildUvSphere(1.5f, 16, 8); }, 17 * 9, 2 * 16 * 8 - 2 * 16, true},
      {[](Mesh& m) { m.BuildUvSphere(1.0f, 1, 1); }, 4 * 3, 2 * 3, true},  // clamped to 3 x 2
      {[](Mesh& m) { m.BuildDisc(1.0f, 12); }, 13, 12, false},
      {[](Mesh& m) { m.BuildBox({1, kNaN, 1}); }, 0, 0, true},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Mesh mesh;
    mesh.BuildBox(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    c.build(mesh);
    ASSERT_EQ(mesh.GetVertexCount(), c.vertices);
    ASSERT_EQ(mesh.GetIndexCount(), c.triangles * 3);
    auto outward = [&](const D3DXVECTOR3& p) { return c.closed ? p : D3DXVECTOR3(0, 1, 0); };
    for (DWORD v = 0; v < static_cast<DWORD>(c.vertices); ++v) {
      const D3DXVECTOR3 normal = mesh.GetVertexNormals(v), out = outward(mesh.GetVertexPosition(v));
      EXPECT_NEAR(D3DXVec3Length(&normal), 1.0f, 1e-5f) << v;
      EXPECT_GT(D3DXVec3Dot(&normal, &out), 0.0f) << v;
    }
    // Direct3D culls counter-clockwise faces: cross(b - a, c - a) must point out of the shape.
    for (DWORD t = 0; t < static_cast<DWORD>(c.triangles * 3); t += 3) {
      D3DXVECTOR3 p[3], face;
      for (DWORD k = 0; k < 3; ++k) p[k] = mesh.GetVertexPosition(mesh.GetIndexes(t + k));
      const D3DXVECTOR3 ab = p[1] - p[0], ac = p[2] - p[0], out = outward((p[0] + p[1] + p[2]) / 3);
      D3DXVec3Cross(&face, &ab, &ac);
      EXPECT_GT(D3DXVec3Dot(&face, &out), 1e-6f * D3DXVec3Length(&out)) << "triangle " << t / 3;
    }
  }
}

}  // namespace
