// A8R8G8B8 (and X8R8G8B8) textures of GlDevice: the shared texture (devices/com_texture.h), each
// written level uploaded to a GL texture (GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV: the same bytes)
// on UnlockRect. Rows are padded as MemoryDevice pads them, so callers must honour the pitch on
// both devices.
#pragma once

#include "platform/devices/gl/gl_api.h"

#include <memory>

#include "platform/d3d9_interfaces.h"
#include "platform/devices/device_journal.h"
#include "platform/devices/gl/gl_context.h"

// S_OK and a new texture with a reference count of 1 and `levels` zeroed levels below `top`;
// D3DERR_INVALIDCALL for a format other than A8R8G8B8 / X8R8G8B8; E_OUTOFMEMORY /
// D3DERR_OUTOFVIDEOMEMORY. *out is untouched on failure. The size is the device's to check.
HRESULT CreateGlTexture(const std::shared_ptr<GlContext>& context,
                        const std::shared_ptr<DeviceJournal>& journal, const D3DSURFACE_DESC& top,
                        UINT levels, IDirect3DTexture9** out);

// The GL texture of a texture made by CreateGlTexture (and only such a texture).
GLuint GlTextureName(IDirect3DTexture9* texture);
