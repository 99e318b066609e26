/*
 * Builds the meshes the GlDevice tests draw, a per-channel pixel comparison, and the fixture that
 * owns the device. A Mesh holds its vertices as 32-bit words, floats stored by their bits, so Draw
 * can copy them straight into a vertex buffer whose stride and FVF come from the same Mesh. SetUp
 * creates the device and ends the test when there is no OpenGL context. Each buffer and texture a
 * helper makes goes into owned_, which TearDown releases before checking that the device holds no
 * live objects. Read fills pixels_, which Pixel and Count inspect, so checks must come after a
 * Read.
 */
#include "platform/devices/gl/tests/gl_test_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/devices/gl/tests/gl_required.h"

namespace {

// Turns a float into the bits that mesh words and float render states carry.
constexpr auto F = FloatToStateBits;

// A quad's two clockwise triangles as (u, v) corners, u to the right and v down.
constexpr float kQuadCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};

}  // namespace

// `first` is taken by value, so the result is a copy with `second`'s words appended; `second`'s
// FVF, stride and type are ignored.
Mesh operator+(Mesh first, const Mesh& second) {
  first.words.insert(first.words.end(), second.words.begin(), second.words.end());
  return first;
}

// Each corner becomes four words (x, y, depth 0.5, colour), matching the 16-byte stride of
// kColouredFvf.
Mesh Coloured(D3DPRIMITIVETYPE type, std::initializer_list<Corner> corners) {
  Mesh mesh{kColouredFvf, 16, type, {}};
  for (const Corner& c : corners)
    mesh.words.insert(mesh.words.end(), {F(c.x), F(c.y), F(0.5f), c.colour});
  return mesh;
}

Mesh Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z) {
  Mesh mesh{kColouredFvf, 16, D3DPT_TRIANGLELIST, {}};
  // v runs down while y runs up, so v of 0 takes y1: for Quad(-1, -1, 1, 1) the corner (0, 0)
  // lands at (-1, 1), the top-left.
  for (const auto& [u, v] : kQuadCorners)
    mesh.words.insert(mesh.words.end(), {F(u ? x1 : x0), F(v ? y0 : y1), F(z), colour});
  return mesh;
}

Mesh TexturedQuad(D3DCOLOR colour, D3DCOLOR lower_left) {
  Mesh mesh{kTexturedFvf, 24, D3DPT_TRIANGLELIST, {}};
  for (const auto& [u, v] : kQuadCorners) {
    // Each vertex is six words, so fewer than 18 words means one of the first three vertices, the
    // upper-right triangle; the other three take `lower_left`.
    const D3DCOLOR c = mesh.words.size() < 3 * 6 ? colour : lower_left;
    // u and v of 0 to 1 map to clip x of -1 to 1 and y of 1 to -1, and are also the texture
    // coordinates unchanged.
    mesh.words.insert(mesh.words.end(), {F(2 * u - 1), F(1 - 2 * v), F(0.5f), c, F(u), F(v)});
  }
  return mesh;
}

Mesh Point(float x, float y, float z, float size, D3DCOLOR colour) {
  return {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE,
          20,
          D3DPT_POINTLIST,
          {F(x), F(y), F(z), F(size), colour}};
}

::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  // Compares each of the four bytes in turn, from blue at shift 0 to alpha at shift 24, and stops
  // at the first channel that is off by more than `tolerance`.
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "pixel " << actual << ", expected "
                                           << expected << std::dec << " +-" << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

void GlDeviceTest::SetUp() {
  std::string error;
  device_ = GlDevice::Create(kSize, kSize, &error);
  // The macro returns from SetUp, leaving device_ null, which TearDown checks for.
  if (device_ == nullptr) APE_END_TEST_WITHOUT_GL("no OpenGL context on this machine: " + error);
  SetStates({D3DRS_LIGHTING, FALSE});
  ClearTo(kBlack);
}

void GlDeviceTest::TearDown() {
  // Owned objects go first, so that LiveObjectCount can reach zero before the device is released.
  for (IUnknown* object : owned_) object->Release();
  if (device_ == nullptr) return;
  EXPECT_EQ(device_->LiveObjectCount(), 0);
  device_->Release();
}

void GlDeviceTest::SetStates(const std::vector<DWORD>& states_and_values, bool stage0) {
  // The `i + 1` bound means a trailing state without a value is ignored.
  for (std::size_t i = 0; i + 1 < states_and_values.size(); i += 2) {
    const DWORD state = states_and_values[i], value = states_and_values[i + 1];
    EXPECT_EQ(stage0 ? device_->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(state), value)
                     : device_->SetRenderState(D3DRENDERSTATETYPE(state), value),
              S_OK);
  }
}

void GlDeviceTest::ClearTo(D3DCOLOR colour, float z) {
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, z, 0), S_OK);
}

IDirect3DVertexBuffer9* GlDeviceTest::Draw(const Mesh& mesh, bool draw) {
  const auto size = UINT(mesh.words.size() * 4);
  IDirect3DVertexBuffer9* buffer = nullptr;
  void* data = nullptr;
  EXPECT_EQ(device_->CreateVertexBuffer(size, 0, mesh.fvf, D3DPOOL_MANAGED, &buffer, nullptr),
            S_OK);
  if (buffer == nullptr) return nullptr;
  owned_.push_back(buffer);
  EXPECT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
  if (data != nullptr) std::memcpy(data, mesh.words.data(), size);
  EXPECT_EQ(buffer->Unlock(), S_OK);
  EXPECT_EQ(device_->SetStreamSource(0, buffer, 0, mesh.stride), S_OK);
  EXPECT_EQ(device_->SetFVF(mesh.fvf), S_OK);
  // Points draw one primitive per vertex; any other type is counted as a triangle list. For
  // example, a Quad is 96 bytes, which is 6 vertices and 2 triangles.
  const UINT vertices = size / mesh.stride;
  const UINT count = mesh.type == D3DPT_POINTLIST ? vertices : vertices / 3;
  if (draw) {
    EXPECT_EQ(device_->DrawPrimitive(mesh.type, 0, count), S_OK);
  }
  return buffer;
}

IDirect3DTexture9* GlDeviceTest::MakeTexture(UINT width, const std::vector<D3DCOLOR>& texels,
                                             D3DFORMAT format) {
  // Any remainder is dropped, so three texels with a width of 3 give a 3 by 1 texture.
  const auto height = UINT(texels.size() / width);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
            S_OK);
  if (texture == nullptr) return nullptr;
  owned_.push_back(texture);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  for (UINT y = 0; y < height; ++y) {
    // Rows are copied one at a time because Pitch may be wider than `width` times 4 bytes.
    std::memcpy(static_cast<BYTE*>(locked.pBits) + std::size_t(y) * locked.Pitch,
                texels.data() + std::size_t(y) * width, width * sizeof(D3DCOLOR));
  }
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  EXPECT_EQ(device_->SetTexture(0, texture), S_OK);
  return texture;
}

void GlDeviceTest::Read() {
  device_->ReadPixels(&pixels_);
  // A full read is 64 by 64, which is 4096 pixels.
  ASSERT_EQ(pixels_.size(), std::size_t{kSize} * kSize);
}

int GlDeviceTest::Count(std::uint32_t colour) const {
  return int(std::count(pixels_.begin(), pixels_.end(), colour));
}
