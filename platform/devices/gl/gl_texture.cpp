/*
 * Backs Direct3D 9 A8R8G8B8 and X8R8G8B8 textures with a GL texture. ComTexture keeps the CPU copy
 * of each level, and GlTexture mirrors that copy into immutable GL storage. Prepare makes storage
 * with as many levels as ComTexture holds and uploads each level whole. LevelWritten uploads again
 * only the area recorded for the written level. Every GL call runs under a GlContext::Use on the
 * shared context.
 */
#include "platform/devices/gl/gl_texture.h"

#include <cstdint>
#include <utility>

#include "platform/devices/com_texture.h"

namespace {

class GlTexture final : public ComTexture {
 public:
  GlTexture(std::shared_ptr<GlContext> context, std::shared_ptr<DeviceJournal> journal,
            const D3DSURFACE_DESC& top, UINT levels)
      : ComTexture(std::move(journal), top, levels), context_(std::move(context)) {}

  ~GlTexture() override {
    // A zero name means Prepare never made a texture, so there is nothing to delete and no context
    // is made current.
    if (name_ == 0) return;
    GlContext::Use use(*context_);
    glDeleteTextures(1, &name_);
    // The result is dropped, since a destructor cannot report it.
    TakeGlErrors();
  }

  GLuint Name() const { return name_; }

 private:
  // The GL texture with every (zeroed) level uploaded.
  HRESULT Prepare() override {
    const TextureLevel& top = Levels()[0];
    GlContext::Use use(*context_);
    glCreateTextures(GL_TEXTURE_2D, 1, &name_);
    // GL_RGBA8 holds both accepted formats, because the upload in Upload takes the same BGRA bytes
    // for either one.
    glTextureStorage2D(name_, static_cast<GLsizei>(Levels().size()), GL_RGBA8,
                       static_cast<GLsizei>(top.width), static_cast<GLsizei>(top.height));
    // Direct3D's default sampler: point sampling from the top level (no mip filter).
    glTextureParameteri(name_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Without this swizzle, X8R8G8B8's unused byte would be sampled as alpha; with it, alpha
    // always reads 1.
    if (Format() == D3DFMT_X8R8G8B8) glTextureParameteri(name_, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Each level goes up whole, so GL holds the same zeroed texels as the CPU copy before any
    // lock.
    for (UINT i = 0; i < Levels().size(); ++i) {
      const TextureLevel& level = Levels()[i];
      Upload(i, RECT{0, 0, static_cast<std::int32_t>(level.width),
                     static_cast<std::int32_t>(level.height)});
    }
    // This reports an error from any step of the creation above as one HRESULT.
    return TakeGlErrors();
  }

  HRESULT LevelWritten(UINT level) override {
    GlContext::Use use(*context_);
    Upload(level, Levels()[level].area);
    return TakeGlErrors();
  }

  // The CPU copy's rectangle into the GL level; the context is current.
  void Upload(UINT level_index, const RECT& area) {
    const TextureLevel& level = Levels()[level_index];
    const UINT bytes_per_pixel = BytesPerPixel();
    // The caller's unpack state is not relied on, so the alignment is set here.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length in pixels comes from the padded pitch. For example, a 16-byte pitch at 4 bytes
    // per pixel gives 4, so the padding after a 3-pixel row is skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.pitch / bytes_per_pixel));
    // For example, area {1, 0, 3, 2} at pitch 16 starts at 0 * 16 + 1 * 4 = byte 4.
    const std::size_t first_byte =
        std::size_t(area.top) * level.pitch + std::size_t(area.left) * bytes_per_pixel;
    glTextureSubImage2D(name_, static_cast<GLint>(level_index), area.left, area.top,
                        area.right - area.left, area.bottom - area.top, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, level.bytes.data() + first_byte);
    // Row length goes back to GL's default of tight rows for later unpacks in this context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  std::shared_ptr<GlContext> context_;
  GLuint name_ = 0;
};

}  // namespace

HRESULT CreateGlTexture(const std::shared_ptr<GlContext>& context,
                        const std::shared_ptr<DeviceJournal>& journal, const D3DSURFACE_DESC& top,
                        UINT levels, IDirect3DTexture9** out) {
  // The format is checked before any object exists, which leaves *out untouched on refusal.
  if (top.Format != D3DFMT_A8R8G8B8 && top.Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  return MakeComObject<GlTexture>(out, context, journal, top, levels);
}

GLuint GlTextureName(IDirect3DTexture9* texture) {
  return static_cast<GlTexture*>(texture)->Name();
}
