/*
 * Creates the texture at the picture's size, locks level 0 and copies the picture row by row,
 * stepping by the lock's pitch. A failed create or lock returns false before anything is copied.
 */
#include "scene/image_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/link_channels.h"

namespace apescene {

bool FillTexture(Qen_TextureChannel* texture, const Image& image) {
  const UINT width = static_cast<UINT>(image.Width), height = static_cast<UINT>(image.Height);
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->CreateTexture(width, height)) || FAILED(texture->LockLevel(0, &locked)))
    return false;
  // The device pads rows to its pitch.
  for (UINT y = 0; y < height; ++y)
    std::copy_n(&image.Argb[static_cast<std::size_t>(y) * width], width,
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(y) * locked.Pitch));
  texture->UnlockLevel(0);
  return true;
}

}  // namespace apescene
