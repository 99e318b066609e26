/*
 * Tests the resource objects through MemoryDevice's creation calls. It covers shared bytes under
 * nested buffer locks, lock bounds, texture pitch and per-level locking, and mip chain sizes. It
 * also covers refused creations, device and object lifetimes, and one-shot injected failures.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "platform/devices/com_texture.h"
#include "platform/devices/memory/tests/memory_device_fixture.h"

namespace {

TEST_F(MemoryDeviceTest, BufferLocksShareTheBytesAndStayInsideTheBuffer) {
  IDirect3DIndexBuffer9* buffer = NewIndexBuffer(32);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
  // A write through the first lock.
  static_cast<BYTE*>(data)[13] = 39;
  ASSERT_EQ(buffer->Lock(10, 4, &data, D3DLOCK_READONLY), S_OK);  // locks may nest
  // Byte 3 from offset 10 is byte 13, so both locks see the same storage.
  EXPECT_EQ(static_cast<const BYTE*>(data)[3], 39);
  ASSERT_EQ(buffer->Unlock(), S_OK);
  ASSERT_EQ(buffer->Unlock(), S_OK);
  // Size 0 locks to the end; offset + size must not wrap around.
  const std::tuple<UINT, UINT, bool> cases[] = {
      {0, 32, true}, {31, 0, true}, {32, 0, false}, {16, 17, false}, {1, 0xFFFFFFFFu, false}};
  for (const auto& [offset, size, ok] : cases) {
    // A non-null seed shows a failed lock clearing the output.
    data = &data;
    EXPECT_EQ(buffer->Lock(offset, size, &data, 0), ok ? S_OK : D3DERR_INVALIDCALL) << offset;
    EXPECT_EQ(data != nullptr, ok) << offset;
    // Each round unlocks only if its lock succeeded, leaving the count at zero for the next.
    EXPECT_EQ(buffer->Unlock(), ok ? S_OK : D3DERR_INVALIDCALL);  // only what was locked
  }
}

TEST_F(MemoryDeviceTest, TextureRowsArePaddedToSixteenBytesAndLocksAreCheckedPerLevel) {
  // 2 × 4 = 8 bytes pads to 16, 5 × 4 = 20 to 32, and 17 × 1 = 17 to 32.
  const std::tuple<UINT, D3DFORMAT, INT> pitches[] = {
      {2, D3DFMT_A8R8G8B8, 16}, {5, D3DFMT_X8R8G8B8, 32}, {17, D3DFMT_A8, 32}};
  for (const auto& [width, format, pitch] : pitches) {
    IDirect3DTexture9* texture = NewTexture(width, 2, 1, format);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    EXPECT_EQ(locked.Pitch, pitch) << width << " pixels of format " << format;
    const BYTE* whole = static_cast<const BYTE*>(locked.pBits);
    texture->UnlockRect(0);
    const RECT second_row{1, 1, 2, 2};
    ASSERT_EQ(texture->LockRect(0, &locked, &second_row, D3DLOCK_READONLY), S_OK);
    // The second row's second pixel sits one pitch plus one pixel past the start.
    EXPECT_EQ(static_cast<const BYTE*>(locked.pBits), whole + pitch + TextureBytesPerPixel(format));
    texture->UnlockRect(0);
  }
  IDirect3DTexture9* texture = NewTexture(4, 4, 2);
  D3DLOCKED_RECT locked{};
  // Right edge 5 lies past the 4-pixel width.
  const RECT outside{2, 2, 5, 3};
  EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  // A 2-level texture has no level 2.
  EXPECT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  // Unlocking a level that is not locked is refused.
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), S_OK);                // other level
  EXPECT_EQ(texture->UnlockRect(1), S_OK);
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
}

TEST_F(MemoryDeviceTest, LevelsZeroGivesTheFullMipChainAndBadTexturesAreRefused) {
  IDirect3DTexture9* texture = NewTexture(8, 4, 0);
  EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8 x 4, 4 x 2, 2 x 1, 1 x 1
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(2, &desc), S_OK);
  EXPECT_EQ(std::pair(desc.Width, desc.Height), std::pair(2u, 1u));
  EXPECT_EQ(texture->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
  const std::tuple<UINT, UINT, UINT, D3DFORMAT> refused[] = {
      {0, 4, 1, D3DFMT_A8R8G8B8}, {4, 0, 1, D3DFMT_A8R8G8B8}, {8, 4, 5, D3DFMT_A8R8G8B8},
      {4, 4, 1, D3DFMT_UNKNOWN},  {4, 4, 1, D3DFMT_INDEX16},  {100000, 4, 1, D3DFMT_A8R8G8B8}};
  for (const auto& [width, height, levels, format] : refused) {
    // A non-null seed shows each refusal clearing the output.
    texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(device_->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture,
                                     nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
  }
}

// Uses a bare device rather than the fixture, to release it before its buffer.
TEST(MemoryDeviceLifetime, DeviceIsReferenceCountedAndObjectsMayOutliveIt) {
  MemoryDevice* device = MemoryDevice::Create();
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(8, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), S_OK);
  EXPECT_EQ(device->AddRef(), 2u);
  EXPECT_EQ(device->Release(), 1u);
  EXPECT_EQ(device->Release(), 0u);  // deleted: the sanitizers flag any later use of it
  void* data = nullptr;
  // The buffer still locks and writes after its device is gone.
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
  static_cast<BYTE*>(data)[7] = 0xAB;
  EXPECT_EQ(buffer->Unlock(), S_OK);
  EXPECT_EQ(buffer->Release(), 0u);
}

// Armed together, each injected failure waits for a call of its own kind, fails it with a null
// output, and is then used up.
TEST_F(MemoryDeviceTest, InjectedFailuresFailTheNextCallOfTheirKindOnce) {
  IDirect3DVertexBuffer9* buffer = NewVertexBuffer(16);
  IDirect3DTexture9* texture = NewTexture(4, 4);
  device_->FailNextCreateVertexBuffer();
  device_->FailNextCreateIndexBuffer();
  device_->FailNextCreateTexture();
  device_->FailNextBufferLock();
  device_->FailNextTextureLock();
  // The first pass meets every armed failure; the second shows each one was used up.
  for (const HRESULT expected : {D3DERR_INVALIDCALL, S_OK}) {
    D3DLOCKED_RECT locked{7, &locked};
    void* data = &data;
    auto* vertices = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    auto* indices = reinterpret_cast<IDirect3DIndexBuffer9*>(1);
    auto* created = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), expected);
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), expected);
    EXPECT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), expected);
    EXPECT_EQ(device_->CreateIndexBuffer(16, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr),
              expected);
    // D3DX forwards to the device.
    EXPECT_EQ(D3DXCreateTexture(device_, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &created),
              expected);
    if (expected == S_OK) {
      // Successful creations go to the fixture so TearDown releases them.
      owned_.insert(owned_.end(), {vertices, indices, created});
    } else {
      EXPECT_TRUE(!locked.pBits && !data && !vertices && !indices && !created);
    }
  }
  // The second pass's locks are still held and are released here.
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  EXPECT_EQ(buffer->Unlock(), S_OK);
  IDirect3DTexture9* none = texture;
  // A null device is refused, and *out is still cleared.
  EXPECT_EQ(D3DXCreateTexture(nullptr, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
