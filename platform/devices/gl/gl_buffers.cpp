/*
 * Gives Direct3D vertex and index buffers a GL buffer object beside the CPU copy held by ComBuffer
 * (Bytes). GlBuffer overrides ComBuffer's Prepare, Locked and LastUnlocked hooks. Prepare creates
 * the GL buffer from the zeroed copy. Each write lock widens one dirty byte range, and
 * LastUnlocked uploads that range and resets it. Every GL call runs inside a GlContext::Use, which
 * makes the device's context current or saves the caller's state for its scope.
 */
#include "platform/devices/gl/gl_buffers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/devices/com_buffer.h"

namespace {

template <typename Interface>
class GlBuffer final : public ComBuffer<Interface> {
 public:
  // The usage hint follows D3DUSAGE_DYNAMIC and is passed to every glNamedBufferData call, the
  // orphaning one included.
  GlBuffer(std::shared_ptr<GlContext> context, std::shared_ptr<DeviceJournal> journal,
           const typename ComBuffer<Interface>::Desc& desc)
      : ComBuffer<Interface>(std::move(journal), desc),
        context_(std::move(context)),
        gl_usage_((desc.Usage & D3DUSAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW) {}

  // name_ stays 0 until Prepare creates the buffer, so an unprepared buffer deletes nothing; the
  // Use makes the context usable because the delete needs it. TakeGlErrors clears any error so it
  // does not reach a later call.
  ~GlBuffer() override {
    if (name_ == 0) return;
    GlContext::Use use(*context_);
    glDeleteBuffers(1, &name_);
    TakeGlErrors();
  }

  GlBufferView View() const { return GlBufferView{name_, &this->Bytes()}; }

 private:
  // The GL buffer, holding the (zeroed) copy.
  HRESULT Prepare() override {
    GlContext::Use use(*context_);
    glCreateBuffers(1, &name_);
    glNamedBufferData(name_, Size(), this->Bytes().data(), gl_usage_);
    return TakeGlErrors();
  }

  // offset and end are byte positions in the CPU copy. Example: write locks of [16, 32) and then
  // [64, 80) leave [16, 80), so the bytes between are uploaded too. A read-only lock leaves the
  // range alone but can still set discard_.
  void Locked(UINT offset, std::uint64_t end, DWORD flags) override {
    if ((flags & D3DLOCK_READONLY) == 0) {
      dirty_begin_ = std::min<std::uint64_t>(dirty_begin_, offset);
      dirty_end_ = std::max<std::uint64_t>(dirty_end_, end);
    }
    if ((flags & D3DLOCK_DISCARD) != 0) discard_ = true;
  }

  HRESULT LastUnlocked() override {
    // The initial pair (UINT64_MAX, 0) marks an empty range. After only read-only locks nothing is
    // uploaded, and a discard_ set by them stays set until the next upload.
    if (dirty_end_ <= dirty_begin_) return S_OK;
    GlContext::Use use(*context_);
    // Orphaning drops the old storage, so the dirty range widens to the whole copy before the
    // refill below.
    if (discard_) {
      // Orphan, then refill all of it: the GL buffer always equals the CPU copy.
      glNamedBufferData(name_, Size(), nullptr, gl_usage_);
      dirty_begin_ = 0;
      dirty_end_ = this->Bytes().size();
    }
    glNamedBufferSubData(name_, static_cast<GLintptr>(dirty_begin_),
                         static_cast<GLsizeiptr>(dirty_end_ - dirty_begin_),
                         this->Bytes().data() + dirty_begin_);
    // The range returns to empty, so the next lock starts a new one.
    dirty_begin_ = UINT64_MAX;
    dirty_end_ = 0;
    discard_ = false;
    return TakeGlErrors();
  }

  GLsizeiptr Size() const { return static_cast<GLsizeiptr>(this->Bytes().size()); }

  std::shared_ptr<GlContext> context_;
  GLenum gl_usage_;
  GLuint name_ = 0;
  std::uint64_t dirty_begin_ = UINT64_MAX;  // bytes written through locks since the last upload
  std::uint64_t dirty_end_ = 0;
  bool discard_ = false;
};

}  // namespace

HRESULT CreateGlVertexBuffer(const std::shared_ptr<GlContext>& context,
                             const std::shared_ptr<DeviceJournal>& journal,
                             const D3DVERTEXBUFFER_DESC& desc, IDirect3DVertexBuffer9** out) {
  return MakeComObject<GlBuffer<IDirect3DVertexBuffer9>>(out, context, journal, desc);
}

HRESULT CreateGlIndexBuffer(const std::shared_ptr<GlContext>& context,
                            const std::shared_ptr<DeviceJournal>& journal,
                            const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out) {
  return MakeComObject<GlBuffer<IDirect3DIndexBuffer9>>(out, context, journal, desc);
}

GlBufferView ViewOfGlBuffer(IDirect3DVertexBuffer9* buffer) {
  return static_cast<GlBuffer<IDirect3DVertexBuffer9>*>(buffer)->View();
}

GlBufferView ViewOfGlBuffer(IDirect3DIndexBuffer9* buffer) {
  return static_cast<GlBuffer<IDirect3DIndexBuffer9>*>(buffer)->View();
}
