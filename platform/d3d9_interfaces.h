// The Direct3D 9 interfaces the host and plug-ins draw through, reference counted as COM objects
// are. Two devices implement them: MemoryDevice (records every call) and GlDevice (draws).
#pragma once

#include "platform/d3d9_types.h"
#include "platform/d3dx_math.h"

// The reference count the devices' objects carry. In ComObject a new object starts at one, so
// whoever creates it owes exactly one Release.
struct IUnknown {
  virtual ULONG AddRef() = 0;
  // Destroys the object when the count reaches zero; answers the new count.
  virtual ULONG Release() = 0;

 protected:
  // Protected so that no caller can delete through an interface pointer, leaving Release as the
  // only way to end an object's life. It is virtual so that the delete in ComObject::Release runs
  // the buffer's or texture's own destructor, which unregisters it from its journal.
  virtual ~IUnknown() = default;
};

struct IDirect3DVertexBuffer9 : IUnknown {
  // In ComBuffer, *data is set to null before any check, so a failed lock never leaves a stale
  // pointer behind.
  virtual HRESULT Lock(UINT offset_to_lock, UINT size_to_lock, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer9 : IUnknown {
  virtual HRESULT Lock(UINT offset_to_lock, UINT size_to_lock, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DTexture9 : IUnknown {
  virtual DWORD GetLevelCount() = 0;
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // A null rect locks the whole level.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) = 0;
  // A bound buffer that dies is cleared from the journal's binding together with its offset and
  // stride, so the binding never points at a destroyed object.
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                  UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex_index,
                                       UINT min_vertex_index, UINT num_vertices, UINT start_index,
                                       UINT primitive_count) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                       DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
  // Matrices follow the row-vector convention of d3dx_math.h. The journal logs the state, then the
  // sixteen floats row by row.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
  // The journal reads rects count times only when rects is not null; with null rects the count is
  // still logged.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
};

// Creates a texture of the given size and format on the device (D3DX's helper).
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mip_levels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
