#include "platform/devices/gl/tests/gl_test_device.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/devices/gl/tests/gl_required.h"

UINT Mesh::Primitives() const {
  const auto vertices = UINT(bytes.size() / stride);
  return type == D3DPT_POINTLIST ? vertices : vertices / 3;
}

Mesh operator+(Mesh first, const Mesh& second) {
  first.bytes.insert(first.bytes.end(), second.bytes.begin(), second.bytes.end());
  return first;
}

Mesh Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour) {
  return MeshOf<ColouredVertex>({{x0, y1, z, colour},
                                 {x1, y1, z, colour},
                                 {x1, y0, z, colour},
                                 {x0, y1, z, colour},
                                 {x1, y0, z, colour},
                                 {x0, y0, z, colour}});
}

Mesh TexturedQuad(D3DCOLOR colour, D3DCOLOR lower_left) {
  const D3DCOLOR c = colour, l = lower_left;
  return MeshOf<TexturedVertex>({{-1, 1, 0.5f, c, 0, 0},
                                 {1, 1, 0.5f, c, 1, 0},
                                 {1, -1, 0.5f, c, 1, 1},
                                 {-1, 1, 0.5f, l, 0, 0},
                                 {1, -1, 0.5f, l, 1, 1},
                                 {-1, -1, 0.5f, l, 0, 1}});
}

Mesh TexturedQuad(D3DCOLOR colour) {
  return TexturedQuad(colour, colour);
}

Mesh Point(float x, float y, float z, float size, D3DCOLOR colour) {
  return MeshOf<PointVertex>({{x, y, z, size, colour}}, D3DPT_POINTLIST);
}

::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "pixel " << actual << ", expected "
                                           << expected << std::dec << " +-" << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

namespace {

// Copies `size` bytes into a new vertex or index buffer through a lock of all of it.
template <typename Buffer>
Buffer* Filled(HRESULT created, Buffer* buffer, const void* bytes, UINT size,
               std::vector<IUnknown*>* owned) {
  EXPECT_EQ(created, S_OK);
  if (buffer == nullptr) return nullptr;
  owned->push_back(buffer);
  void* data = nullptr;
  EXPECT_EQ(buffer->Lock(0, size, &data, 0), S_OK);
  if (data != nullptr) std::memcpy(data, bytes, size);
  EXPECT_EQ(buffer->Unlock(), S_OK);
  return buffer;
}

}  // namespace

void GlDeviceTest::SetUp() {
  std::string error;
  device_ = GlDevice::Create(kSize, kSize, &error);
  if (device_ == nullptr) APE_END_TEST_WITHOUT_GL("no OpenGL context on this machine: " + error);
  SetStates({D3DRS_LIGHTING, FALSE});
  ClearTo(kBlack);
}

void GlDeviceTest::TearDown() {
  for (IUnknown* object : owned_) object->Release();
  if (device_ == nullptr) return;
  EXPECT_EQ(device_->LiveObjectCount(), 0);
  device_->Release();
}

void GlDeviceTest::SetStates(const std::vector<DWORD>& states_and_values, bool stage0) {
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

IDirect3DVertexBuffer9* GlDeviceTest::Upload(const Mesh& mesh) {
  const auto size = UINT(mesh.bytes.size());
  IDirect3DVertexBuffer9* buffer = nullptr;
  HRESULT created =
      device_->CreateVertexBuffer(size, 0, mesh.fvf, D3DPOOL_MANAGED, &buffer, nullptr);
  buffer = Filled(created, buffer, mesh.bytes.data(), size, &owned_);
  EXPECT_EQ(device_->SetStreamSource(0, buffer, 0, mesh.stride), S_OK);
  EXPECT_EQ(device_->SetFVF(mesh.fvf), S_OK);
  return buffer;
}

void GlDeviceTest::Draw(const Mesh& mesh) {
  Upload(mesh);
  EXPECT_EQ(device_->DrawPrimitive(mesh.type, 0, mesh.Primitives()), S_OK);
}

void GlDeviceTest::MakeIndices(const std::vector<std::uint32_t>& indices) {
  const auto size = UINT(indices.size() * sizeof(std::uint32_t));
  IDirect3DIndexBuffer9* buffer = nullptr;
  HRESULT created =
      device_->CreateIndexBuffer(size, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &buffer, nullptr);
  EXPECT_EQ(device_->SetIndices(Filled(created, buffer, indices.data(), size, &owned_)), S_OK);
}

IDirect3DTexture9* GlDeviceTest::MakeTexture(UINT width, UINT height,
                                             const std::vector<D3DCOLOR>& texels,
                                             D3DFORMAT format) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
            S_OK);
  if (texture == nullptr) return nullptr;
  owned_.push_back(texture);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  for (UINT y = 0; y < height; ++y) {
    std::memcpy(static_cast<BYTE*>(locked.pBits) + std::size_t(y) * locked.Pitch,
                texels.data() + std::size_t(y) * width, width * sizeof(D3DCOLOR));
  }
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  EXPECT_EQ(device_->SetTexture(0, texture), S_OK);
  return texture;
}

void GlDeviceTest::Read() {
  device_->ReadPixels(&pixels_);
  ASSERT_EQ(pixels_.size(), std::size_t{kSize} * kSize);
}

std::uint32_t GlDeviceTest::Pixel(int x, int y) const {
  return pixels_.at(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x));
}

int GlDeviceTest::CountNear(std::uint32_t colour, int tolerance) const {
  int count = 0;
  for (std::uint32_t p : pixels_) count += PixelNear(p, colour, tolerance) ? 1 : 0;
  return count;
}
