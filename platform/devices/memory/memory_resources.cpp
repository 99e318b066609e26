/*
 * Provides vertex buffers, index buffers and textures backed by CPU memory. Each object is
 * reference-counted and registers itself with a shared DeviceJournal when built and forgets itself
 * when destroyed. Every lock and unlock call is logged there before it is checked. Both buffer
 * kinds delegate to BufferBytes, which owns the bytes and a nesting lock count. A texture keeps
 * one padded byte array per mip level, each with a single lock flag. The Create functions at the
 * end validate every argument before constructing, so the constructors assume valid input, and
 * they turn allocation failure into E_OUTOFMEMORY.
 */
#include "platform/devices/memory/memory_resources.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

// The largest texture side the device accepts, as a common Direct3D 9 device reports it.
constexpr UINT kMaxTextureSide = 8192;
// TextureRowPitch rounds every row up to a multiple of this.
constexpr UINT kRowAlignment = 16;  // bytes

// The lock bookkeeping shared by vertex and index buffers.
class BufferBytes {
 public:
  // The two names let one class log under the vertex or the index buffer's label. The byte vector
  // starts zero-filled at the requested length.
  BufferBytes(std::shared_ptr<DeviceJournal> journal, const char* lock_name,
              const char* unlock_name, UINT length)
      : journal_(std::move(journal)),
        lock_name_(lock_name),
        unlock_name_(unlock_name),
        bytes_(length) {}

  HRESULT Lock(const void* self, UINT offset, UINT size, void** data, DWORD flags) {
    // Logging comes first, so even refused locks are recorded.
    journal_->Record(lock_name_, {journal_->IdOf(self), offset, size, flags});
    // Clearing the output before any check leaves it null on every failure path.
    if (data != nullptr) *data = nullptr;
    // An armed injected failure is taken here, and the injected-failure test shows it fails only
    // this one call.
    if (DeviceJournal::TakeFailure(journal_->fail_buffer_lock)) return D3DERR_INVALIDCALL;
    // An offset at or past the end is refused even with size 0, so offset 32 fails on a 32-byte
    // buffer.
    if (data == nullptr || offset >= bytes_.size()) return D3DERR_INVALIDCALL;
    // Size 0 locks from the offset to the end.
    const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t{offset} + size;
    if (end > bytes_.size()) return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    // Each successful lock needs its own Unlock.
    ++lock_count_;
    return S_OK;
  }

  HRESULT Unlock(const void* self) {
    journal_->Record(unlock_name_, {journal_->IdOf(self)});
    // An unlock with nothing locked is refused but, being logged above, still appears in the log.
    if (lock_count_ == 0) return D3DERR_INVALIDCALL;
    --lock_count_;
    return S_OK;
  }

  UINT Size() const { return static_cast<UINT>(bytes_.size()); }
  DeviceJournal& Journal() { return *journal_; }

 private:
  std::shared_ptr<DeviceJournal> journal_;
  const char* lock_name_;
  const char* unlock_name_;
  std::vector<BYTE> bytes_;
  int lock_count_ = 0;  // buffers, unlike textures, may be locked more than once
};

class MemoryVertexBuffer final : public IDirect3DVertexBuffer9 {
 public:
  MemoryVertexBuffer(std::shared_ptr<DeviceJournal> journal, UINT length, DWORD usage, DWORD fvf,
                     D3DPOOL pool)
      : bytes_(std::move(journal), "VertexBuffer.Lock", "VertexBuffer.Unlock", length),
        desc_{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf} {
    // Registration and every later log entry use the same Self() pointer, so the journal can map
    // it to one id.
    bytes_.Journal().Register(Self());
  }

  ULONG AddRef() override { return ++refs_; }
  // The count starts at 1, so the creator holds the first reference, and the object deletes itself
  // when the count reaches 0.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return bytes_.Lock(Self(), offset, size, data, flags);
  }
  HRESULT Unlock() override { return bytes_.Unlock(Self()); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
  }

 private:
  // The destructor is private, so only Release can destroy the object. It drops the registration
  // made in the constructor.
  ~MemoryVertexBuffer() override { bytes_.Journal().Forget(Self()); }
  // Casting to the interface gives the pointer callers hold, which is the key the journal knows
  // the object by.
  const void* Self() const { return static_cast<const IDirect3DVertexBuffer9*>(this); }

  BufferBytes bytes_;
  D3DVERTEXBUFFER_DESC desc_;
  ULONG refs_ = 1;
};

// Matches the vertex buffer apart from its labels and a description with a format and no FVF.
class MemoryIndexBuffer final : public IDirect3DIndexBuffer9 {
 public:
  MemoryIndexBuffer(std::shared_ptr<DeviceJournal> journal, UINT length, DWORD usage,
                    D3DFORMAT format, D3DPOOL pool)
      : bytes_(std::move(journal), "IndexBuffer.Lock", "IndexBuffer.Unlock", length),
        desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, length} {
    bytes_.Journal().Register(Self());
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return bytes_.Lock(Self(), offset, size, data, flags);
  }
  HRESULT Unlock() override { return bytes_.Unlock(Self()); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
  }

 private:
  ~MemoryIndexBuffer() override { bytes_.Journal().Forget(Self()); }
  const void* Self() const { return static_cast<const IDirect3DIndexBuffer9*>(this); }

  BufferBytes bytes_;
  D3DINDEXBUFFER_DESC desc_;
  ULONG refs_ = 1;
};

// One mip level's bytes; its single lock flag lets a level be locked only once at a time.
struct TextureLevel {
  UINT width = 0;   // pixels
  UINT height = 0;  // pixels
  UINT pitch = 0;   // bytes per row
  std::vector<BYTE> bytes;
  bool locked = false;
};

class MemoryTexture final : public IDirect3DTexture9 {
 public:
  MemoryTexture(std::shared_ptr<DeviceJournal> journal, UINT width, UINT height, UINT levels,
                DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : journal_(std::move(journal)),
        format_(format),
        usage_(usage),
        pool_(pool),
        bytes_per_pixel_(TextureBytesPerPixel(format)) {
    for (UINT i = 0; i < levels; ++i) {
      TextureLevel level;
      // Halving stops at 1. For 8 x 4, level 2 is 2 x 1 and level 3 is 1 x 1.
      level.width = std::max<UINT>(1, width >> i);
      level.height = std::max<UINT>(1, height >> i);
      level.pitch = TextureRowPitch(level.width, bytes_per_pixel_);
      // The size_t product keeps pitch times height from overflowing UINT.
      level.bytes.resize(std::size_t{level.pitch} * level.height);
      levels_.push_back(std::move(level));
    }
    journal_->Register(Self());
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    // The two zeros are the multisample type and quality; the width and height are the level's
    // own.
    if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_,
                            D3DRTYPE_SURFACE,
                            usage_,
                            pool_,
                            0,
                            0,
                            levels_[level].width,
                            levels_[level].height};
    return S_OK;
  }

  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    // A null rect is logged as the whole level it stands for.
    RECT area{0, 0, 0, 0};
    // With a null rect, the whole level is logged. A null rect on a level that does not exist logs
    // an all-zero rect.
    if (rect != nullptr) {
      area = *rect;
    } else if (level < levels_.size()) {
      area = RECT{0, 0, static_cast<std::int32_t>(levels_[level].width),
                  static_cast<std::int32_t>(levels_[level].height)};
    }
    journal_->RecordLockRect(Self(), level, area, flags);
    // The output is reset before any check, so a failed lock leaves pBits null.
    if (locked != nullptr) *locked = D3DLOCKED_RECT{0, nullptr};
    if (DeviceJournal::TakeFailure(journal_->fail_texture_lock)) return D3DERR_INVALIDCALL;
    if (locked == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    TextureLevel& target = levels_[level];
    // A level already locked is refused, unlike buffers. Levels lock independently of each other.
    if (target.locked || !InsideLevel(area, target)) return D3DERR_INVALIDCALL;
    target.locked = true;
    // With pitch 16 and 4 bytes per pixel, rect {1, 1, 2, 2} starts 1 * 16 + 1 * 4 = 20 bytes in.
    const std::size_t first_byte =
        std::size_t(area.top) * target.pitch + std::size_t(area.left) * bytes_per_pixel_;
    *locked = D3DLOCKED_RECT{static_cast<INT>(target.pitch), target.bytes.data() + first_byte};
    return S_OK;
  }

  HRESULT UnlockRect(UINT level) override {
    // Logged before the checks, so refused unlocks are recorded too.
    journal_->Record("Texture.UnlockRect", {journal_->IdOf(Self()), level});
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    return S_OK;
  }

 private:
  ~MemoryTexture() override { journal_->Forget(Self()); }
  const void* Self() const { return static_cast<const IDirect3DTexture9*>(this); }

  static bool InsideLevel(const RECT& r, const TextureLevel& level) {
    // Rectangles must be non-empty with exclusive right and bottom edges. The 64-bit casts compare
    // the signed edges with the unsigned sizes. On a 4-wide level, {2, 2, 5, 3} fails because
    // right 5 > 4.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<std::int64_t>(r.right) <= level.width &&
           static_cast<std::int64_t>(r.bottom) <= level.height;
  }

  std::shared_ptr<DeviceJournal> journal_;
  D3DFORMAT format_;
  DWORD usage_;
  D3DPOOL pool_;
  UINT bytes_per_pixel_;
  std::vector<TextureLevel> levels_;
  ULONG refs_ = 1;
};

}  // namespace

// A result of 0 makes CreateMemoryTexture refuse the format, as it does for D3DFMT_UNKNOWN or
// D3DFMT_INDEX16.
UINT TextureBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D24S8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
      return 2;
    case D3DFMT_A8:
      return 1;
    default:
      return 0;
  }
}

UINT TextureRowPitch(UINT width, UINT bytes_per_pixel) {
  const UINT row = width * bytes_per_pixel;
  // Rounds up to kRowAlignment: width 2 at 4 bytes gives 8 → 16, width 5 at 4 bytes gives 20 → 32,
  // and width 17 at 1 byte gives 17 → 32.
  return (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

UINT FullMipChainLength(UINT width, UINT height) {
  UINT levels = 1;
  // Counts halvings of the longer side: 8 x 4 goes 8, 4, 2, 1, giving 4 levels.
  for (UINT side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

HRESULT CreateMemoryVertexBuffer(const std::shared_ptr<DeviceJournal>& journal, UINT length,
                                 DWORD usage, DWORD fvf, D3DPOOL pool,
                                 IDirect3DVertexBuffer9** out) {
  // A null out cannot be cleared, so it is refused first; every later failure leaves *out null.
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0) return D3DERR_INVALIDCALL;
  // bad_alloc from the byte vector or from new becomes E_OUTOFMEMORY.
  try {
    *out = new MemoryVertexBuffer(journal, length, usage, fvf, pool);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CreateMemoryIndexBuffer(const std::shared_ptr<DeviceJournal>& journal, UINT length,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DIndexBuffer9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Only 16- and 32-bit index formats are accepted.
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  try {
    *out = new MemoryIndexBuffer(journal, length, usage, format, pool);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CreateMemoryTexture(const std::shared_ptr<DeviceJournal>& journal, UINT width, UINT height,
                            UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DTexture9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The side limit also keeps width times 4 bytes well inside UINT for the pitch.
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return D3DERR_INVALIDCALL;
  if (TextureBytesPerPixel(format) == 0) return D3DERR_INVALIDCALL;
  const UINT chain = FullMipChainLength(width, height);
  // A levels value of 0 passes this check and is expanded to the full chain below.
  if (levels > chain) return D3DERR_INVALIDCALL;
  try {
    *out = new MemoryTexture(journal, width, height, levels == 0 ? chain : levels, usage, format,
                             pool);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
