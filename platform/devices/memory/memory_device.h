// The reference device: IDirect3DDevice9 over CPU memory. Buffers and textures hold real bytes
// (textures: 4 bytes per pixel for the 32-bit formats, 3, 2, 1 for R8G8B8, R5G6B5, A8, rows
// padded to a multiple of 16 bytes, so honour the pitch); every call is logged for tests to check
// exact call sequences (RecordingDevice). It draws nothing: draws that would read past the bound
// buffers answer D3DERR_INVALIDCALL, the others S_OK.
#pragma once

#include "platform/devices/recording_device.h"

class MemoryDevice final : public RecordingDevice {
 public:
  // Starts with a reference count of 1; Release() destroys it. The viewport is that of a notional
  // 640 x 480 back buffer.
  static MemoryDevice* Create();

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex_index, UINT min_vertex_index,
                               UINT num_vertices, UINT start_index, UINT primitive_count) override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;

 private:
  MemoryDevice();
  ~MemoryDevice() override = default;

  HRESULT NewVertexBuffer(const D3DVERTEXBUFFER_DESC& desc, IDirect3DVertexBuffer9** out) override;
  HRESULT NewIndexBuffer(const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out) override;
  HRESULT NewTexture(const D3DSURFACE_DESC& top, UINT levels, IDirect3DTexture9** out) override;
};
