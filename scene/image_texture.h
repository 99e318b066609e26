// A picture put into a Texture channel: one A8R8G8B8 level, made on the device of the current
// host context's device channel.
#pragma once

#include "scene/image.h"

class Qen_TextureChannel;

namespace apescene {

// Pictures larger than this a side are refused (64 MB of pixels at most).
inline constexpr int kMaximumTextureSize = 4096;

// False when the device cannot make or lock a texture of the picture's size.
bool FillTexture(Qen_TextureChannel* texture, const Image& image);

}  // namespace apescene
