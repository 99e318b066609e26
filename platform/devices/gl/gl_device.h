// The drawing device: IDirect3DDevice9 over OpenGL, headless through EGL into an offscreen
// framebuffer of its own, or with the caller's context into the caller's framebuffer; ReadPixels
// gives the picture back as A8R8G8B8 pixels. Its log, state tables, bindings and inspection are
// RecordingDevice's, as MemoryDevice's are, so a sequence of calls can be checked on either device
// and seen on this one. Limits and choices: README.md beside this file.
//
// One thread at a time: the device makes its own GL context current on the calling thread; the
// caller's context must be current there whenever the device is called (and when it goes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/recording_device.h"

class GlDevice final : public RecordingDevice {
 public:
  // A device drawing into a width x height framebuffer, with a reference count of 1; null, with
  // the reason in *error, when no OpenGL 4.5 compatibility context can be made.
  static GlDevice* Create(UINT width, UINT height, std::string* error);
  // A device drawing with the OpenGL context current on the calling thread (4.5 or later,
  // compatibility profile) into whatever framebuffer is bound when it draws, which it takes to be
  // width x height pixels; ReadPixels reads the framebuffer bound for reading. Each call saves
  // the GL state the device changes and puts it back before returning. Null, with the reason in
  // *error, when no such context is current.
  static GlDevice* CreateInCurrentContext(UINT width, UINT height, std::string* error);

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex_index, UINT min_vertex_index,
                               UINT num_vertices, UINT start_index, UINT primitive_count) override;
  // Clears colour, depth and stencil whatever the write masks say, inside the viewport.
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;

  // --- The picture ---
  UINT Width() const;   // pixels
  UINT Height() const;  // pixels
  // Width x Height A8R8G8B8 pixels, top row first.
  void ReadPixels(std::vector<std::uint32_t>* argb);
  // The GL renderer ("llvmpipe (LLVM ...)" without a GPU) and the EGL platform that gave it.
  const std::string& Renderer() const;
  const std::string& Platform() const;
  // The driver's largest point, in pixels; point sprites are clamped to it.
  float MaxPointSizePx() const;
  // Direct3D 9 samples textures by nearest texel unless told otherwise, and this interface has
  // no sampler states; a tool that wants smoother sprites can ask for bilinear filtering here.
  void SetLinearFiltering(bool linear);

  struct State;  // defined in gl_device_state.h

 private:
  static GlDevice* Make(UINT width, UINT height, bool callers_context, std::string* error);
  GlDevice(UINT width, UINT height);
  ~GlDevice() override;

  HRESULT NewVertexBuffer(const D3DVERTEXBUFFER_DESC& desc, IDirect3DVertexBuffer9** out) override;
  HRESULT NewIndexBuffer(const D3DINDEXBUFFER_DESC& desc, IDirect3DIndexBuffer9** out) override;
  HRESULT NewTexture(const D3DSURFACE_DESC& top, UINT levels, IDirect3DTexture9** out) override;
  // As Direct3D, inside the render target with its depth range in [0, 1].
  bool ViewportFits(const D3DVIEWPORT9& viewport) const override;
  // Flushes the scene's drawing.
  HRESULT SceneEnded() override;

  State* state_;
};
