/*
 * Lays out a texture's mip levels as padded byte arrays and implements level queries, locking and
 * unlocking over them. The constructor halves the top size per level, never below 1, and sizes
 * each level by its row pitch. LockRect journals the call, checks the rectangle and hands out a
 * pointer into that level's bytes. UnlockRect then calls the LevelWritten hook unless the lock was
 * read-only.
 */
#include "platform/devices/com_texture.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr UINT kRowAlignment = 16;  // bytes

bool InsideLevel(const RECT& r, const TextureLevel& level) {
  // Right and bottom are exclusive, so a 4 x 4 level accepts {0, 0, 4, 4} but not {0, 0, 5, 4}. An
  // empty or inverted rectangle fails.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<std::int64_t>(r.right) <= level.width &&
         static_cast<std::int64_t>(r.bottom) <= level.height;
}

}  // namespace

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
  // Rounds up to the next multiple of 16: width 10 in R8G8B8 is 30 bytes, padded to 32.
  return (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

UINT FullMipChainLength(UINT width, UINT height) {
  UINT levels = 1;
  // Counts halvings of the longer side: 256 x 64 goes 256, 128, down to 2, giving nine levels.
  for (UINT side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

ComTexture::ComTexture(std::shared_ptr<DeviceJournal> journal, const D3DSURFACE_DESC& top,
                       UINT levels)
    : ComObject(std::move(journal)), top_(top), bytes_per_pixel_(TextureBytesPerPixel(top.Format)) {
  for (UINT i = 0; i < levels; ++i) {
    TextureLevel level;
    // Each side stops at 1, so a 100 x 6 top gives 12 x 1 at level 3.
    level.width = std::max<UINT>(1, top.Width >> i);
    level.height = std::max<UINT>(1, top.Height >> i);
    level.pitch = TextureRowPitch(level.width, bytes_per_pixel_);
    level.bytes.resize(std::size_t{level.pitch} * level.height);
    levels_.push_back(std::move(level));
  }
}

DWORD ComTexture::GetLevelCount() {
  return static_cast<DWORD>(levels_.size());
}

HRESULT ComTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{top_.Format, D3DRTYPE_SURFACE,     top_.Usage,           top_.Pool, 0,
                          0,           levels_[level].width, levels_[level].height};
  return S_OK;
}

HRESULT ComTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  RECT area{0, 0, 0, 0};
  if (rect != nullptr) {
    area = *rect;
  } else if (level < levels_.size()) {
    area = RECT{0, 0, static_cast<std::int32_t>(levels_[level].width),
                static_cast<std::int32_t>(levels_[level].height)};
  }
  DeviceJournal& journal = Journal();
  journal.RecordLockRect(Self(), level, area, flags);
  if (locked != nullptr) *locked = D3DLOCKED_RECT{0, nullptr};
  if (DeviceJournal::TakeFailure(journal.fail_texture_lock)) return D3DERR_INVALIDCALL;
  if (locked == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  TextureLevel& target = levels_[level];
  if (target.locked || !InsideLevel(area, target)) return D3DERR_INVALIDCALL;
  target.locked = true;
  target.area = area;
  target.flags = flags;
  const std::size_t first_byte =
      std::size_t(area.top) * target.pitch + std::size_t(area.left) * bytes_per_pixel_;
  *locked = D3DLOCKED_RECT{static_cast<INT>(target.pitch), target.bytes.data() + first_byte};
  return S_OK;
}

HRESULT ComTexture::UnlockRect(UINT level) {
  Journal().Record("Texture.UnlockRect", {Journal().IdOf(Self()), level});
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  if ((levels_[level].flags & D3DLOCK_READONLY) != 0) return S_OK;
  return LevelWritten(level);
}
