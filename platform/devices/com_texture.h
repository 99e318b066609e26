// Internal to the devices. The textures of every device: a copy of each level in memory that
// LockRect hands out, every lock logged. A backend that mirrors the levels elsewhere derives and
// follows the writes (GlDevice uploads on UnlockRect).
#pragma once

#include <memory>
#include <vector>

#include "platform/devices/com_object.h"

// The largest texture side a device accepts, as a common Direct3D 9 device reports it.
inline constexpr UINT kMaxTextureSide = 8192;

// Bytes per pixel of a texture format; 0 for a format no texture can have.
UINT TextureBytesPerPixel(D3DFORMAT format);
// Bytes from one row to the next: the row's bytes rounded up to 16, so a level's rows are
// padded whenever the row is not already a multiple of 16 bytes.
UINT TextureRowPitch(UINT width, UINT bytes_per_pixel);
// Number of levels from width x height down to 1 x 1.
UINT FullMipChainLength(UINT width, UINT height);

struct TextureLevel {
  UINT width = 0;   // pixels
  UINT height = 0;  // pixels
  UINT pitch = 0;   // bytes per row
  std::vector<BYTE> bytes;
  bool locked = false;
  RECT area{};  // of the current or last lock
  DWORD flags = 0;
};

class ComTexture : public ComObject<IDirect3DTexture9> {
 public:
  // top: level 0 (format, usage, pool and size); levels, each half the one before, zeroed.
  ComTexture(std::shared_ptr<DeviceJournal> journal, const D3DSURFACE_DESC& top, UINT levels);

  DWORD GetLevelCount() final;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) final;
  // A null rect locks (and is logged as) the whole level. One lock per level at a time.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) final;
  HRESULT UnlockRect(UINT level) final;

 protected:
  D3DFORMAT Format() const { return top_.Format; }
  UINT BytesPerPixel() const { return bytes_per_pixel_; }
  const std::vector<TextureLevel>& Levels() const { return levels_; }
  // The unlock of a level locked for writing; its answer is UnlockRect's.
  virtual HRESULT LevelWritten(UINT /*level*/) { return S_OK; }

 private:
  D3DSURFACE_DESC top_;
  UINT bytes_per_pixel_;
  std::vector<TextureLevel> levels_;
};
