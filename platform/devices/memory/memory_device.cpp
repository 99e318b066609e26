/*
 * Gives RecordingDevice its resource factories and its draw and clear checks. Each creation hook
 * builds the buffer or texture object with the device's shared journal. Draws and clears first log
 * themselves to that journal. They then check the call against the stream and index buffer the
 * journal holds as bound. A draw works out how many vertices or indices its primitive count reads
 * and compares that byte range with the bound buffer's size, and nothing is rendered.
 */
#include "platform/devices/memory/memory_device.h"

#include <cstdint>

#include "platform/devices/com_buffer.h"
#include "platform/devices/com_texture.h"
#include "platform/devices/device_journal.h"

namespace {

// The viewport of the notional 640 x 480 back buffer.
constexpr D3DVIEWPORT9 kDefaultViewport{0, 0, 640, 480, 0.0f, 1.0f};

// Vertices a draw of this many primitives reads; 0 for an unknown primitive type.
std::uint64_t VerticesOf(D3DPRIMITIVETYPE type, UINT primitive_count) {
  // Widening to 64 bits keeps 3 * n, and the later multiplications by stride or index size, from
  // overflowing for any UINT count.
  const std::uint64_t n = primitive_count;
  switch (type) {
    case D3DPT_POINTLIST:
      return n;
    case D3DPT_LINELIST:
      return 2 * n;
    case D3DPT_LINESTRIP:
      // Lines in a strip share endpoints, so 3 lines read 4 vertices.
      return n + 1;
    case D3DPT_TRIANGLELIST:
      return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      // Each triangle after the first adds one vertex: 2 triangles read 4 vertices.
      return n + 2;
  }
  // The draws treat 0 as invalid. A count of 0 also gives 0 for the point, line and triangle
  // lists, so those draws are refused as well.
  return 0;
}

}  // namespace

// The constructor is private, so this is the only way to make one.
MemoryDevice* MemoryDevice::Create() {
  return new MemoryDevice();
}

MemoryDevice::MemoryDevice() : RecordingDevice(kDefaultViewport) {}

HRESULT MemoryDevice::NewVertexBuffer(const D3DVERTEXBUFFER_DESC& desc,
                                      IDirect3DVertexBuffer9** out) {
  // The journal is passed as a shared handle, and the lifetime test shows a buffer still locking
  // after the device is released.
  return MakeComObject<ComBuffer<IDirect3DVertexBuffer9>>(out, SharedJournal(), desc);
}

HRESULT MemoryDevice::NewIndexBuffer(const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out) {
  return MakeComObject<ComBuffer<IDirect3DIndexBuffer9>>(out, SharedJournal(), desc);
}

HRESULT MemoryDevice::NewTexture(const D3DSURFACE_DESC& top, UINT levels, IDirect3DTexture9** out) {
  return MakeComObject<ComTexture>(out, SharedJournal(), top, levels);
}

HRESULT MemoryDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex,
                                    UINT primitive_count) {
  DeviceJournal& j = Journal();
  // Logging comes before any check, so refused draws appear in the call log too.
  j.Record("DrawPrimitive", {type, start_vertex, primitive_count});
  const std::uint64_t vertices = VerticesOf(type, primitive_count);
  if (vertices == 0 || j.stream == nullptr || j.stream_stride == 0) return D3DERR_INVALIDCALL;
  D3DVERTEXBUFFER_DESC desc{};
  j.stream->GetDesc(&desc);
  // A draw that would read past the end of the bound buffer is refused.
  const std::uint64_t end =
      j.stream_offset + (std::uint64_t{start_vertex} + vertices) * j.stream_stride;
  return end <= desc.Size ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT MemoryDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex_index,
                                           UINT min_vertex_index, UINT num_vertices,
                                           UINT start_index, UINT primitive_count) {
  DeviceJournal& j = Journal();
  // SignedArg lets a negative base index be logged sign-extended to 64 bits.
  j.Record("DrawIndexedPrimitive", {type, SignedArg(base_vertex_index), min_vertex_index,
                                    num_vertices, start_index, primitive_count});
  // Indexed draws read as many indices as a plain draw reads vertices.
  const std::uint64_t indices = VerticesOf(type, primitive_count);
  if (indices == 0 || j.stream == nullptr || j.stream_stride == 0 || j.indices == nullptr)
    return D3DERR_INVALIDCALL;
  D3DINDEXBUFFER_DESC desc{};
  j.indices->GetDesc(&desc);
  // Any format other than INDEX32 is sized as 16-bit indices.
  const std::uint64_t index_size = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
  // Only the index range is compared with its buffer. For a 12-byte INDEX16 buffer, 2 triangles
  // from index 0 need 6 * 2 = 12 bytes and pass. From index 3 they need 18 bytes and are refused.
  return (std::uint64_t{start_index} + indices) * index_size <= desc.Size ? S_OK
                                                                          : D3DERR_INVALIDCALL;
}

HRESULT MemoryDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                            DWORD stencil) {
  // The rectangles are logged field by field, as the log test's Clear entry shows.
  Journal().RecordClear(count, rects, flags, color, z, stencil);
  // A count of 0 passes whatever rects is.
  return count != 0 && rects == nullptr ? D3DERR_INVALIDCALL : S_OK;
}
