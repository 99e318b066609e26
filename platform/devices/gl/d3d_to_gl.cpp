/*
 * Translates Direct3D 9 render-state and draw values into OpenGL enums and counts. Each function
 * maps one kind of state, makes no GL calls and shares no state with the others. An unknown value
 * never fails: it falls to a fixed default or to a fallback the caller gives, so a draw always has
 * some GL setting. PrimitiveFor turns a primitive count into a vertex count, CullFor swaps the
 * winding, ColourFromD3d unpacks a packed colour, and LitAlphaFromVertex reads two entries of a
 * caller's render-state array.
 */
#include "platform/devices/gl/d3d_to_gl.h"

namespace {

// Blend values past the ten named in the shared header, with their published numbers.
constexpr DWORD kBlendSrcAlphaSat = 11;
constexpr DWORD kBlendBothSrcAlpha = 12;     // source SRCALPHA, destination INVSRCALPHA
constexpr DWORD kBlendBothInvSrcAlpha = 13;  // source INVSRCALPHA, destination SRCALPHA
constexpr DWORD kBlendFactor = 14;
constexpr DWORD kBlendInvBlendFactor = 15;

constexpr DWORD kBlendOpSubtract = 2;
constexpr DWORD kBlendOpRevSubtract = 3;
constexpr DWORD kBlendOpMin = 4;
constexpr DWORD kBlendOpMax = 5;

constexpr std::uint32_t kDiffuseMaterialSource = 145;  // render state
constexpr DWORD kMaterialSourceColor1 = 1;             // the vertex's diffuse colour

// Maps one blend factor; the fallback lets the caller give the source default (ONE) or the
// destination default (ZERO). The two both-alpha values are not listed, so passed as a destination
// they take the fallback.
GLenum BlendFactor(DWORD d3d_blend, GLenum fallback) {
  switch (d3d_blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat:
      return GL_SRC_ALPHA_SATURATE;
    case kBlendFactor:
      return GL_CONSTANT_COLOR;
    case kBlendInvBlendFactor:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return fallback;
  }
}

}  // namespace

BlendFactors BlendFactorsFor(DWORD d3d_source, DWORD d3d_destination) {
  // These two values set both factors from the source state alone and ignore the destination
  // argument: source 12 with destination ONE still gives SRC_ALPHA, ONE_MINUS_SRC_ALPHA.
  if (d3d_source == kBlendBothSrcAlpha) return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  if (d3d_source == kBlendBothInvSrcAlpha) return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
  // Example: SRCALPHA and INVSRCALPHA give GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, while an
  // unknown destination such as 99 gives GL_ZERO.
  return {BlendFactor(d3d_source, GL_ONE), BlendFactor(d3d_destination, GL_ZERO)};
}

// Add (value 1), zero and any unknown value all reach the default and give GL_FUNC_ADD.
GLenum BlendEquation(DWORD d3d_blend_op) {
  switch (d3d_blend_op) {
    case kBlendOpSubtract:
      return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin:
      return GL_MIN;
    case kBlendOpMax:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

GLenum CompareFunction(DWORD d3d_cmp, GLenum fallback) {
  switch (d3d_cmp) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    case D3DCMP_ALWAYS:
      return GL_ALWAYS;
    default:
      return fallback;
  }
}

GLenum PolygonMode(DWORD d3d_fill) {
  switch (d3d_fill) {
    case D3DFILL_POINT:
      return GL_POINT;
    case D3DFILL_WIREFRAME:
      return GL_LINE;
    default:
      return GL_FILL;
  }
}

// The count is widened to 64 bits first, so 3 * n cannot overflow for any UINT. Strips and fans
// need extra vertices beyond one per primitive: 5 triangles in a strip read 5 + 2 = 7, and 4
// line-strip segments read 5. A zero count stays zero instead of becoming 1 or 2.
PrimitiveDraw PrimitiveFor(D3DPRIMITIVETYPE type, UINT primitive_count) {
  const std::uint64_t n = primitive_count;
  switch (type) {
    case D3DPT_POINTLIST:
      return {GL_POINTS, n};
    case D3DPT_LINELIST:
      return {GL_LINES, 2 * n};
    case D3DPT_LINESTRIP:
      return {GL_LINE_STRIP, n == 0 ? 0 : n + 1};
    case D3DPT_TRIANGLELIST:
      return {GL_TRIANGLES, 3 * n};
    case D3DPT_TRIANGLESTRIP:
      return {GL_TRIANGLE_STRIP, n == 0 ? 0 : n + 2};
    case D3DPT_TRIANGLEFAN:
      return {GL_TRIANGLE_FAN, n == 0 ? 0 : n + 2};
  }
  // Reached only for a type outside the six cases, giving the header's zero vertex count.
  return {GL_POINTS, 0};
}

// Direct3D names the winding to cull and GL names the front winding, so each case makes the other
// winding front. D3DCULL_CW culls clockwise faces by making counter-clockwise faces the front.
// D3DCULL_NONE and unknown values turn culling off.
CullSetup CullFor(DWORD d3d_cull) {
  switch (d3d_cull) {
    case D3DCULL_CW:
      return {true, GL_CCW};
    case D3DCULL_CCW:
      return {true, GL_CW};
    default:
      return {false, GL_CW};
  }
}

// D3DCOLOR packs alpha, red, green and blue from the high byte to the low one. Example: 0x80FF0000
// gives r = 1, g = 0, b = 0 and a = 128/255, about 0.502.
ColourRgba ColourFromD3d(D3DCOLOR colour) {
  constexpr float kScale = 1.0f / 255.0f;
  return {static_cast<float>((colour >> 16) & 0xFFu) * kScale,
          static_cast<float>((colour >> 8) & 0xFFu) * kScale,
          static_cast<float>(colour & 0xFFu) * kScale,
          static_cast<float>((colour >> 24) & 0xFFu) * kScale};
}

// render_states is indexed directly, so it must hold more than kDiffuseMaterialSource entries.
// vertex_has_diffuse is tested first, and when it is false the array is not read at all.
bool LitAlphaFromVertex(const DWORD* render_states, bool vertex_has_diffuse) {
  return vertex_has_diffuse && render_states[D3DRS_COLORVERTEX] != FALSE &&
         render_states[kDiffuseMaterialSource] == kMaterialSourceColor1;
}
