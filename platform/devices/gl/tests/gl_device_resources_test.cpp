// What GlDevice adds to the shared buffers and textures: locks that reach the picture, pictures
// of their own per device, and the draws it refuses because GL could not draw them safely.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/devices/gl/tests/gl_required.h"
#include "platform/devices/gl/tests/gl_test_device.h"

namespace {

// Writes `mesh`'s bytes from `first` on through a lock of the buffer.
void Rewrite(IDirect3DVertexBuffer9* buffer, const Mesh& mesh, UINT first, DWORD flags) {
  const UINT offset = first * mesh.stride, bytes = UINT(mesh.words.size() * 4) - offset;
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(offset, flags == D3DLOCK_DISCARD ? 0 : bytes, &data, flags), S_OK);
  std::memcpy(data, reinterpret_cast<const BYTE*>(mesh.words.data()) + offset, bytes);
  ASSERT_EQ(buffer->Unlock(), S_OK);
}

TEST_F(GlDeviceTest, RelockedVertexDataReachesTheNextDrawOnceTheLastLockIsReleased) {
  IDirect3DVertexBuffer9* buffer = Draw(Quad(-1, -1, 1, 1, kRed), false);
  void* outer = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &outer, 0), S_OK);  // nested: the upload waits for the outer lock
  Rewrite(buffer, Quad(-1, -1, 1, 1, kGreen), 0, D3DLOCK_DISCARD);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
  ASSERT_EQ(buffer->Unlock(), S_OK);
  Read();
  EXPECT_EQ(Count(kRed), int(kSize * kSize));
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
  Read();
  EXPECT_EQ(Count(kGreen), int(kSize * kSize));
  // A partial lock of the second triangle only: the first stays green.
  Rewrite(buffer, Quad(-1, -1, 1, 1, kBlue), 3, D3DLOCK_NOOVERWRITE);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
  Read();
  EXPECT_TRUE(PixelNear(Pixel(50, 10), kGreen));  // upper-right triangle
  EXPECT_TRUE(PixelNear(Pixel(10, 50), kBlue));   // lower-left triangle
}

TEST_F(GlDeviceTest, TextureRectLocksHonourThePitchAndX8TexturesDrawOpaque) {
  // Three texels a row: the pitch is padded past 12 bytes. X8: the unused byte is zero.
  IDirect3DTexture9* texture =
      MakeTexture(3, {0x00FF0000, 0x00FF0000, 0x00FF0000}, D3DFMT_X8R8G8B8);
  const RECT middle{1, 0, 2, 1};
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, &middle, 0), S_OK);
  *static_cast<D3DCOLOR*>(locked.pBits) = 0x0000FF00;
  ASSERT_EQ(texture->UnlockRect(0), S_OK);
  SetStates({D3DRS_ALPHABLENDENABLE, TRUE, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DRS_DESTBLEND,
             D3DBLEND_INVSRCALPHA});
  Draw(TexturedQuad(kWhite, kWhite));
  Read();
  EXPECT_TRUE(PixelNear(Pixel(5, 32), kRed));
  EXPECT_TRUE(PixelNear(Pixel(32, 32), kGreen));
  EXPECT_TRUE(PixelNear(Pixel(58, 32), kRed));
}

TEST(GlDeviceLifetimeTest, TwoDevicesDrawTheirOwnPictures) {
  std::string error;
  EXPECT_EQ(GlDevice::Create(0, 16, &error), nullptr);
  EXPECT_NE(error.find("width"), std::string::npos) << error;
  GlDevice* first = GlDevice::Create(4, 4, &error);
  if (first == nullptr) APE_END_TEST_WITHOUT_GL("no OpenGL context on this machine: " + error);
  GlDevice* second = GlDevice::Create(6, 2, &error);
  ASSERT_NE(second, nullptr) << error;
  ASSERT_EQ(first->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), S_OK);
  ASSERT_EQ(second->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), S_OK);
  EXPECT_EQ(second->Release(), 0u);
  std::vector<std::uint32_t> pixels;
  first->ReadPixels(&pixels);
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(16, kRed));
  first->Release();
}

// Indexed draws read their indices from the base vertex on: each must name a stream vertex.
TEST_F(GlDeviceTest, DrawsOutsideTheStreamOrOfAFormatItCannotHoldAreRefusedWithoutDrawing) {
  constexpr D3DPRIMITIVETYPE kList = D3DPT_TRIANGLELIST;
  // FVF, stride, type, start and count of the quad's six 16-byte vertices
  // clang-format off
  const std::tuple<DWORD, UINT, D3DPRIMITIVETYPE, UINT, UINT> cases[] = {
      {kColouredFvf, 16, kList, 1, 2},                           // past the end
      {kColouredFvf, 16, kList, 0, 0x55555556u},                 // counts that overflow 32 bits
      {kColouredFvf, 16, D3DPT_POINTLIST, 0xFFFFFFFFu, 1},
      {kColouredFvf, 16, kList, 0, 0},                           // no primitives
      {kColouredFvf, 16, D3DPRIMITIVETYPE(9), 0, 1},             // an unknown type
      {kTexturedFvf, 16, kList, 0, 1},                           // a stride below the FVF's size
      {kColouredFvf, 0, kList, 0, 1},                            // no stride
      // FVFs GL cannot draw: pretransformed, no position, three-float texture coordinates, nine sets
      {0x004 | D3DFVF_DIFFUSE, 20, D3DPT_POINTLIST, 0, 1},
      {D3DFVF_DIFFUSE, 16, D3DPT_POINTLIST, 0, 1},
      {D3DFVF_XYZ | D3DFVF_TEX1 | (1u << 16), 24, D3DPT_POINTLIST, 0, 1},
      {D3DFVF_XYZ | (9u << 8), 84, D3DPT_POINTLIST, 0, 1}};
  // clang-format on
  IDirect3DVertexBuffer9* buffer = Draw(Quad(-1, -1, 1, 1, kRed), false);
  for (const auto& [fvf, stride, type, start, count] : cases) {
    ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, stride), S_OK);
    ASSERT_EQ(device_->SetFVF(fvf), S_OK);
    EXPECT_EQ(device_->DrawPrimitive(type, start, count), D3DERR_INVALIDCALL) << count;
  }
  ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, 16), S_OK);
  ASSERT_EQ(device_->SetFVF(kColouredFvf), S_OK);
  IDirect3DIndexBuffer9* indices = nullptr;  // 0 to 3; the quad's vertices are 0 to 5
  ASSERT_EQ(device_->CreateIndexBuffer(16, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr),
            S_OK);
  owned_.push_back(indices);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
  std::memcpy(data, std::vector<std::uint32_t>{0, 1, 2, 3}.data(), 16);
  ASSERT_EQ(indices->Unlock(), S_OK);
  ASSERT_EQ(device_->SetIndices(indices), S_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(kList, 3, 0, 6, 1, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(kList, -1, 0, 6, 0, 1), D3DERR_INVALIDCALL);
  Read();
  EXPECT_EQ(Count(kBlack), int(kSize * kSize));
  // From base vertex 3 the indices name the second (lower-left) triangle.
  ASSERT_EQ(device_->DrawIndexedPrimitive(kList, 3, 0, 3, 0, 1), S_OK);
  Read();
  EXPECT_TRUE(PixelNear(Pixel(10, 50), kRed));
  EXPECT_TRUE(PixelNear(Pixel(50, 10), kBlack));
}

}  // namespace
