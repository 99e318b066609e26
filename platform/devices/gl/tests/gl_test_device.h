// Shared pieces of the GlDevice tests: meshes to draw, a fixture that makes a small device (see
// gl_required.h for a machine without OpenGL), and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/devices/gl/gl_device.h"

constexpr D3DCOLOR kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

struct ColouredVertex {
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  float x, y, z;
  D3DCOLOR colour;
};
struct TexturedVertex {
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
struct PointVertex {
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE;
  float x, y, z;
  float size;  // pixels
  D3DCOLOR colour;
};

// Vertices of one FVF as a vertex buffer holds them, and the primitives they are drawn as.
struct Mesh {
  DWORD fvf;
  UINT stride;  // bytes
  D3DPRIMITIVETYPE type;
  std::vector<BYTE> bytes;
  UINT Primitives() const;
};
template <typename Vertex>
Mesh MeshOf(const std::vector<Vertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
  const auto* first = reinterpret_cast<const BYTE*>(vertices.data());
  return {Vertex::kFvf, sizeof(Vertex), type, {first, first + vertices.size() * sizeof(Vertex)}};
}
Mesh operator+(Mesh first, const Mesh& second);  // both in one mesh of the first's FVF

// A triangle-list quad over x0..x1, y0..y1 in clip space at depth z, clockwise as seen.
Mesh Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour);
// The full-screen quad, u and v running from the top-left corner; its lower-left triangle is
// `lower_left`, the other `colour`.
Mesh TexturedQuad(D3DCOLOR colour, D3DCOLOR lower_left);
Mesh TexturedQuad(D3DCOLOR colour);
// A point list of one point `size` pixels wide.
Mesh Point(float x, float y, float z, float size, D3DCOLOR colour = kRed);

// Passes when every channel is within `tolerance` of the expected one.
::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected,
                                     int tolerance = 2);

// A kSize x kSize device, lighting off (so vertex colours draw as they are, as the emitter's
// base sets it), cleared to black with depth 1. What the helpers create is released at the end,
// and the device must then hold nothing.
class GlDeviceTest : public ::testing::Test {
 public:
  static constexpr UINT kSize = 64;  // pixels a side

 protected:
  void SetUp() override;
  void TearDown() override;

  // Render states, or stage 0's states, from a list of state, value, state, value...
  void SetStates(const std::vector<DWORD>& states_and_values, bool stage0 = false);
  void ClearTo(D3DCOLOR colour, float z = 1.0f);
  // A vertex buffer holding the mesh, bound to stream 0 with its stride and FVF.
  IDirect3DVertexBuffer9* Upload(const Mesh& mesh);
  void Draw(const Mesh& mesh);  // uploads all of it and draws it
  // An index buffer holding these 32-bit indices, bound.
  void MakeIndices(const std::vector<std::uint32_t>& indices);
  // A one-level texture filled row by row from `texels` (top row first), bound to stage 0.
  IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels,
                                 D3DFORMAT format = D3DFMT_A8R8G8B8);
  // The framebuffer read back; pixel (x, y) counts from the top-left corner.
  void Read();
  std::uint32_t Pixel(int x, int y) const;
  // How many pixels of the last Read are within the tolerance of `colour`.
  int CountNear(std::uint32_t colour, int tolerance = 0) const;

  GlDevice* device_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  std::vector<IUnknown*> owned_;  // released in TearDown
};
