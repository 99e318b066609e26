// The composite texture: layout, pitches, mismatched sources, formats, messages and failures.
#include <string>
#include <vector>

#include "emitter/tests/emitter_fixture.h"

namespace {

// Distinct pixels per image, so that any shift or mix-up shows.
constexpr auto ParticlePixel = [](UINT x, UINT y) { return 0x11000000u | (y << 12) | x; };
constexpr auto AttachedPixel = [](UINT x, UINT y) { return 0x22000000u | (y << 12) | x; };

class CompositeTextureTest : public EmitterTest {
 protected:
  // The composite holds, in one level, the particle image (w x h) above the attached image, each
  // clipped to the part its source has, transparent black elsewhere.
  void ExpectLayout(UINT w, UINT h, UINT particle_w, UINT particle_h, UINT attached_w,
                    UINT attached_h) {
    ASSERT_EQ(emitter->CompositeTexture->GetLevelCount(), 1u);
    const std::vector<std::uint32_t> pixels = TexturePixels(emitter->CompositeTexture);
    ASSERT_EQ(pixels.size(), std::size_t{w} * 2 * h);
    for (UINT y = 0; y < 2 * h; ++y) {
      for (UINT x = 0; x < w; ++x) {
        std::uint32_t expected = 0;
        if (y < h && x < particle_w && y < particle_h) expected = ParticlePixel(x, y);
        if (y >= h && x < attached_w && y - h < attached_h) expected = AttachedPixel(x, y - h);
        ASSERT_EQ(pixels[std::size_t{y} * w + x], expected) << "(" << x << ", " << y << ")";
      }
    }
  }
};

// The particle image above the attached one. A failure says so and skips its part of the copy; the
// sources are unlocked again either way, and only what was locked is unlocked.
TEST_F(CompositeTextureTest, StacksTheImagesOrSkipsWhatFailed) {
  // Failed: -1 nothing, 0 the creation, 1 or 2 that source's lock.
  // clang-format off
  const struct { int Failed; const char* Message; } cases[] = {
      {-1, nullptr}, {0, "APE: Failed to create composite texture"},
      {1, "APE: Failed to lock tex1"}, {2, "APE: Failed to lock tex2"}};
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Failed);
    MemoryDevice* sources = MemoryDevice::Create();
    Qen_TextureChannel& t1 =
        LinkTexture(kLinkParticleTexture, c.Failed == 1 ? *sources : *device, 8, 8, ParticlePixel);
    Qen_TextureChannel& t2 =
        LinkTexture(kLinkAttachedTexture, c.Failed == 2 ? *sources : *device, 8, 8, AttachedPixel);
    if (c.Failed == 0) device->FailNextCreateTexture();
    if (c.Failed > 0) sources->FailNextTextureLock();
    debugMessages.clear();
    sources->ClearCalls();
    emitter->BuildCompositeTexture();
    Calls messages = {"APE: Tex1 Format is A8R8G8B8", "APE: Tex2 Format is A8R8G8B8"};
    if (c.Message) messages.push_back(c.Message);
    EXPECT_EQ(debugMessages, messages);
    EXPECT_TRUE(emitter->HasCompositeTexture);
    if (c.Failed != 0) ExpectLayout(8, 8, c.Failed == 1 ? 0 : 8, 8, c.Failed == 2 ? 0 : 8, 8);
    for (const DeviceCall& call : sources->Calls()) EXPECT_NE(call.Name, "Texture.UnlockRect");
    D3DLOCKED_RECT locked{};
    for (Qen_TextureChannel* source : {&t1, &t2}) {
      EXPECT_TRUE(SUCCEEDED(source->LockLevel(0, &locked)));  // unlocked again
      source->UnlockLevel(0);
    }
    sources->Release();
  }
}

// Widths 3 and 5 give 16- and 32-byte row pitches: more than 4 x width, so a copy that ignored
// the pitch would shift rows. The attached image is cut or padded to the particle image.
TEST_F(CompositeTextureTest, RowsFollowEachImagesPitchAndStayInsideBothImages) {
  const UINT cases[][4] = {{3, 4, 3, 4}, {5, 4, 5, 4}, {8, 8, 4, 2}, {4, 8, 16, 2}};
  for (const auto& c : cases) {
    LinkTexture(kLinkParticleTexture, *device, c[0], c[1], ParticlePixel);
    LinkTexture(kLinkAttachedTexture, *device, c[2], c[3], AttachedPixel);
    emitter->BuildCompositeTexture();
    ExpectLayout(c[0], c[1], c[0], c[1], c[2], c[3]);
  }
}

}  // namespace
