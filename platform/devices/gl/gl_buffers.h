// Vertex and index buffers of GlDevice: the shared buffer (devices/com_buffer.h) mirrored into a
// GL buffer object when its last lock is released; D3DLOCK_DISCARD orphans the GL storage first
// so that a draw still reading the old contents never stalls the update.
#pragma once

#include "platform/devices/gl/gl_api.h"

#include <memory>
#include <vector>

#include "platform/d3d9_interfaces.h"
#include "platform/devices/device_journal.h"
#include "platform/devices/gl/gl_context.h"

// S_OK and a new buffer with a reference count of 1 holding desc.Size zeroed bytes, or
// E_OUTOFMEMORY / D3DERR_OUTOFVIDEOMEMORY and *out untouched. The arguments are the device's
// to check.
HRESULT CreateGlVertexBuffer(const std::shared_ptr<GlContext>& context,
                             const std::shared_ptr<DeviceJournal>& journal,
                             const D3DVERTEXBUFFER_DESC& desc, IDirect3DVertexBuffer9** out);
HRESULT CreateGlIndexBuffer(const std::shared_ptr<GlContext>& context,
                            const std::shared_ptr<DeviceJournal>& journal,
                            const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out);

// What a draw needs of a buffer made by the functions above (and only such a buffer).
struct GlBufferView {
  GLuint name = 0;
  const std::vector<BYTE>* bytes = nullptr;  // the CPU copy, equal to the GL contents
};
GlBufferView ViewOfGlBuffer(IDirect3DVertexBuffer9* buffer);
GlBufferView ViewOfGlBuffer(IDirect3DIndexBuffer9* buffer);
