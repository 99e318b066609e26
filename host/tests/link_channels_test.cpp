// The texture and device channels: what the emitter's rendering tests do not reach (references,
// failures, other levels). Devices and textures that come and go are the fuzz harness's.
#include <cstring>

#include "host/link_channels.h"
#include "host/tests/test_channels.h"

namespace {

using TextureChannel = DeviceTest;

TEST_F(TextureChannel, WorksOnLevelZeroAndKeepsItsTextureWhenCreationFails) {
  Qen_TextureChannel texture;
  ASSERT_EQ(texture.CreateTexture(4, 4), S_OK);
  ASSERT_EQ(texture.CreateTexture(16, 2), S_OK);  // replaces the first, releasing it
  texture.SetTexture(texture.GetTexture());       // the same texture again must not drop it
  device_->Release();                  // the device channel's reference is the only one now
  device_channel_.SetDevice(device_);  // the same device again must not drop it
  device_->AddRef();
  device_->FailNextCreateTexture();
  EXPECT_EQ(texture.CreateTexture(32, 32), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->LiveObjectCount(), 1);
  EXPECT_TRUE(texture.GetWidth() == 16 && texture.GetHeight() == 2);
  EXPECT_EQ(texture.GetLevelDesc(0).Format, D3DFMT_A8R8G8B8);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture.LockLevel(0, &locked), S_OK);
  ASSERT_GE(locked.Pitch, 16 * 4);
  std::memset(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch, 0x7F, 16 * 4);
  EXPECT_EQ(texture.UnlockLevel(0), S_OK);
  EXPECT_EQ(texture.GetLevelDesc(1).Width, 0u);
  EXPECT_TRUE(texture.LockLevel(1, &locked) < 0 && texture.LockLevel(0, nullptr) < 0);
  EXPECT_EQ(texture.SetToStage(0), S_OK);
  EXPECT_EQ(device_->BoundTexture(0), texture.GetTexture());
  EXPECT_EQ(Qen_TextureChannel().SetToStage(0), S_OK);  // no texture unbinds
  EXPECT_EQ(device_->BoundTexture(0), nullptr);
}

}  // namespace
