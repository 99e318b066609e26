// What every device of this system does the same behind IDirect3DDevice9: it logs every call,
// keeps the render-state, texture-stage, transform and viewport tables that Get* answers from
// (starting at Direct3D 9's defaults), binds buffers and textures, checks the arguments of
// resource creation and injects failures. A backend adds the draws, Clear and what its buffers
// and textures are: MemoryDevice (devices/memory/) checks and draws nothing, GlDevice
// (devices/gl/) draws through OpenGL.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9_interfaces.h"

struct DeviceJournal;

// One logged device call: the operation's name and its arguments as integers (enumerations and
// DWORDs as they are, signed values sign-extended, floats by bit pattern, pointers as the object's
// id or 0 for null; output pointers are left out). Structures passed in are logged by value:
// SetTransform(state, 16 matrix elements row by row), SetViewport(X, Y, Width, Height, MinZ,
// MaxZ), Clear(count, each rectangle's x1 y1 x2 y2, flags, colour, z, stencil). Buffer and texture
// calls are named after their object: "VertexBuffer.Lock(id, offset, size, flags)",
// "IndexBuffer.Unlock(id)", "Texture.LockRect(id, level, left, top, right, bottom, flags)" (a null
// rect as the whole level), "Texture.UnlockRect(id, level)". AddRef/Release are not logged.
struct DeviceCall {
  std::string Name;
  std::vector<std::uint64_t> Args;

  // "SetRenderState(27, 1)"
  std::string ToString() const;
  friend bool operator==(const DeviceCall&, const DeviceCall&) = default;
};

// Transform states run from D3DTS_VIEW (2) to the last world matrix, D3DTS_WORLDMATRIX(255).
inline constexpr std::uint32_t kTransformStateCount = D3DTS_WORLD + 256;

// The states a draw reads. The bindings live in the journal, which a dying object clears.
struct DeviceTables {
  DWORD render_states[kD3DRenderStateCount] = {};
  DWORD stage_states[kD3DTextureStageCount][kD3DTextureStageStateCount] = {};
  std::array<D3DMATRIX, kTransformStateCount> transforms{};  // by transform state number
  D3DVIEWPORT9 viewport{};
  DWORD fvf = 0;
};

// Binding a buffer or texture takes no reference; releasing a bound object unbinds it. Objects
// of another device cannot be bound.
class RecordingDevice : public IDirect3DDevice9 {
 public:
  // --- IUnknown / IDirect3DDevice9 ---
  ULONG AddRef() final;
  ULONG Release() final;  // the device starts with a count of 1
  // Refused with D3DERR_INVALIDCALL and a null *out: a length of 0, an index format other than
  // 16 or 32 bits, a texture side of 0 or over 8192, a format without a texel size, more levels
  // than the mip chain has (levels 0 asks for all of it), or a format the backend cannot hold.
  // Also E_OUTOFMEMORY, or the backend's own failure.
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, HANDLE* shared) final;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) final;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) final;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                          UINT stride) final;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) final;
  HRESULT SetFVF(DWORD fvf) final;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) final;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) final;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) final;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) final;
  HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) final;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) final;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) final;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) final;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) final;
  HRESULT BeginScene() final;
  HRESULT EndScene() final;

  // --- Inspection for tests and tools ---
  const std::vector<DeviceCall>& Calls() const;
  // The log as "Name(a, b)" lines.
  std::vector<std::string> CallStrings() const;
  void ClearCalls();
  DWORD RenderState(D3DRENDERSTATETYPE state) const;
  DWORD TextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
  IDirect3DTexture9* BoundTexture(DWORD stage) const;
  IDirect3DVertexBuffer9* BoundStream() const;
  UINT BoundStreamStride() const;
  IDirect3DIndexBuffer9* BoundIndices() const;
  DWORD BoundFvf() const;
  D3DMATRIX Transform(D3DTRANSFORMSTATETYPE state) const;
  // The id the log uses for a buffer or texture of this device (0 for null or foreign ones).
  std::uint64_t ObjectId(const void* object) const;
  // Buffers and textures created on this device and not yet released to zero.
  int LiveObjectCount() const;

  // --- Failure injection: the next call of that kind fails once, with D3DERR_INVALIDCALL ---
  void FailNextCreateVertexBuffer();
  void FailNextCreateIndexBuffer();
  void FailNextCreateTexture();
  void FailNextBufferLock();   // vertex or index buffer Lock
  void FailNextTextureLock();  // texture LockRect

 protected:
  explicit RecordingDevice(const D3DVIEWPORT9& viewport);
  ~RecordingDevice() override;

  DeviceJournal& Journal() const { return *journal_; }
  const std::shared_ptr<DeviceJournal>& SharedJournal() const { return journal_; }
  const DeviceTables& Tables() const { return tables_; }
  void SetViewportTable(const D3DVIEWPORT9& viewport) { tables_.viewport = viewport; }

  // The backend's resources, asked for once the call is logged and its arguments pass: each
  // answers S_OK and a new object with a reference count of 1, or a failure and null.
  virtual HRESULT NewVertexBuffer(const D3DVERTEXBUFFER_DESC& desc,
                                  IDirect3DVertexBuffer9** out) = 0;
  virtual HRESULT NewIndexBuffer(const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out) = 0;
  // top: the description of level 0; levels: the count, the full chain already worked out.
  virtual HRESULT NewTexture(const D3DSURFACE_DESC& top, UINT levels, IDirect3DTexture9** out) = 0;
  // Whether a viewport passed to SetViewport fits the render target.
  virtual bool ViewportFits(const D3DVIEWPORT9& /*viewport*/) const { return true; }
  // Called by an EndScene that closes a scene; its answer is EndScene's.
  virtual HRESULT SceneEnded() { return S_OK; }

 private:
  std::shared_ptr<DeviceJournal> journal_;
  ULONG refs_ = 1;
  bool in_scene_ = false;
  DeviceTables tables_;
};
