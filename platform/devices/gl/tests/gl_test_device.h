// Shared pieces of the GlDevice tests: meshes, a fixture that makes a small device (see
// gl_required.h for a machine without OpenGL), and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/devices/gl/gl_device.h"

constexpr D3DCOLOR kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr DWORD kColouredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;                // 16 bytes
constexpr DWORD kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 24 bytes

// Vertices of one FVF as a vertex buffer holds them, and the primitive they draw.
struct Mesh {
  DWORD fvf;
  UINT stride;  // bytes
  D3DPRIMITIVETYPE type;
  std::vector<std::uint32_t> words;  // colours, and floats by their bits
};
Mesh operator+(Mesh first, const Mesh& second);  // both, in the first's FVF
struct Corner {
  float x, y;
  D3DCOLOR colour;
};
// Coloured vertices at depth 0.5 in clip space; as points, D3DRS_POINTSIZE pixels wide.
Mesh Coloured(D3DPRIMITIVETYPE type, std::initializer_list<Corner> corners);
// A triangle-list quad over x0..x1, y0..y1 at depth z, clockwise as seen.
Mesh Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f);
// The full-screen quad, u and v from the top-left corner, its lower-left triangle `lower_left`.
Mesh TexturedQuad(D3DCOLOR colour, D3DCOLOR lower_left);
// A point `size` pixels wide, of its own size.
Mesh Point(float x, float y, float z, float size, D3DCOLOR colour = kRed);

// Passes when every channel is within `tolerance` of the expected one.
::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected,
                                     int tolerance = 2);

// A kSize x kSize device, lighting off (vertex colours as they are, as the emitter's base sets
// it), cleared to black with depth 1; it must hold nothing once what the helpers made is released.
class GlDeviceTest : public ::testing::Test {
 public:
  static constexpr UINT kSize = 64;  // pixels a side

 protected:
  void SetUp() override;
  void TearDown() override;
  // Render states, or stage 0's states, from a list of state, value, state, value...
  void SetStates(const std::vector<DWORD>& states_and_values, bool stage0 = false);
  void ClearTo(D3DCOLOR colour, float z = 1.0f);
  // A vertex buffer of the mesh, bound to stream 0 with its stride and FVF, drawn when `draw`.
  IDirect3DVertexBuffer9* Draw(const Mesh& mesh, bool draw = true);
  // A one-level texture `width` texels wide, filled from `texels` top row first, bound to stage 0.
  IDirect3DTexture9* MakeTexture(UINT width, const std::vector<D3DCOLOR>& texels,
                                 D3DFORMAT format = D3DFMT_A8R8G8B8);
  // The framebuffer read back; pixel (x, y) counts from the top-left corner.
  void Read();
  std::uint32_t Pixel(int x, int y) const { return pixels_.at(std::size_t(y) * kSize + x); }
  int Count(std::uint32_t colour) const;  // pixels of the last Read of exactly this colour

  GlDevice* device_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  std::vector<IUnknown*> owned_;  // released in TearDown
};
