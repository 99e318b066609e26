/*
 * Turns Direct3D 9 render states, transforms and the viewport into fixed-function OpenGL state.
 * SetFixedPipelineDefaults sets what no render state covers, and is run when a device is made on a
 * context of its own. The Apply functions run before each draw and rewrite all the GL state they
 * cover from the tables every time, with d3d_to_gl's helpers mapping each Direct3D value to GL's.
 * Every function needs the device's context to be in use.
 */
#include "platform/devices/gl/gl_pipeline_state.h"

#include "platform/devices/gl/d3d_to_gl.h"

namespace {

// Render states past those named in the shared header, with their published numbers.
constexpr std::uint32_t kSeparateAlphaBlendEnable = 206;
// These index the render-state table passed in as rs.
constexpr std::uint32_t kSrcBlendAlpha = 207;
constexpr std::uint32_t kDestBlendAlpha = 208;
constexpr std::uint32_t kBlendOpAlpha = 209;
constexpr std::uint32_t kBlendFactor = 193;

// Bits of D3DRS_COLORWRITEENABLE, one for each channel.
constexpr DWORD kColourWriteRed = 1;
constexpr DWORD kColourWriteGreen = 2;
constexpr DWORD kColourWriteBlue = 4;
constexpr DWORD kColourWriteAlpha = 8;

void Enable(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

GLboolean Flag(bool on) {
  return on ? GL_TRUE : GL_FALSE;
}

void ApplyBlending(const DWORD* rs) {
  Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != FALSE);
  const BlendFactors colour = BlendFactorsFor(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND]);
  const GLenum colour_equation = BlendEquation(rs[D3DRS_BLENDOP]);
  BlendFactors alpha = colour;
  GLenum alpha_equation = colour_equation;
  // Without separate alpha blending, alpha uses the colour's factors and equation.
  if (rs[kSeparateAlphaBlendEnable] != FALSE) {
    alpha = BlendFactorsFor(rs[kSrcBlendAlpha], rs[kDestBlendAlpha]);
    alpha_equation = BlendEquation(rs[kBlendOpAlpha]);
  }
  glBlendFuncSeparate(colour.source, colour.destination, alpha.source, alpha.destination);
  glBlendEquationSeparate(colour_equation, alpha_equation);
  // The constant colour used by the constant-factor blend modes.
  const ColourRgba factor = ColourFromD3d(rs[kBlendFactor]);
  glBlendColor(factor.r, factor.g, factor.b, factor.a);
}

}  // namespace

void SetFixedPipelineDefaults() {
  glDisable(GL_DITHER);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // GL's lower-left origin is kept, and clip-space depth runs from 0 to 1 as in Direct3D, so
  // Direct3D projection matrices need no remapping.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // Sprite texture coordinates start at the top left, as in Direct3D.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Ambient, emission and specular are black; only the diffuse colour comes from the material or
  // the vertex colour.
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
}

void ApplyRenderStates(const DWORD* rs) {
  // Any ZENABLE value other than D3DZB_FALSE turns the depth test on.
  Enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE);
  glDepthMask(Flag(rs[D3DRS_ZWRITEENABLE] != FALSE));
  glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC], GL_LEQUAL));

  ApplyBlending(rs);

  Enable(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != FALSE);
  // The reference is the low 8 bits scaled to [0, 1]: 128 gives about 0.502.
  glAlphaFunc(CompareFunction(rs[D3DRS_ALPHAFUNC], GL_ALWAYS),
              static_cast<GLfloat>(rs[D3DRS_ALPHAREF] & 0xFFu) / 255.0f);

  const CullSetup cull = CullFor(rs[D3DRS_CULLMODE]);
  Enable(GL_CULL_FACE, cull.enabled);
  glFrontFace(cull.front_face);
  // Back faces are always the ones culled; CullFor picks the winding that counts as front.
  glCullFace(GL_BACK);

  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask(Flag((mask & kColourWriteRed) != 0), Flag((mask & kColourWriteGreen) != 0),
              Flag((mask & kColourWriteBlue) != 0), Flag((mask & kColourWriteAlpha) != 0));

  glPolygonMode(GL_FRONT_AND_BACK, PolygonMode(rs[D3DRS_FILLMODE]));
  glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
}

void ApplyLighting(const DWORD* rs, bool vertex_has_diffuse) {
  if (rs[D3DRS_LIGHTING] == FALSE) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    return;
  }
  glEnable(GL_LIGHTING);
  // Otherwise the diffuse material is set to zero, so lit vertices get no diffuse light.
  if (LitAlphaFromVertex(rs, vertex_has_diffuse)) {
    glEnable(GL_COLOR_MATERIAL);  // the diffuse material follows the vertex colour
  } else {
    glDisable(GL_COLOR_MATERIAL);
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, zero);
  }
}

// A D3DMATRIX written for row vectors has the memory layout of a GL column-major matrix for column
// vectors. Loading view and then multiplying by world therefore gives GL the product that Direct3D
// forms as world times view.
void ApplyTransforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&projection.m[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&view.m[0][0]);
  glMultMatrixf(&world.m[0][0]);
}

void ApplyViewport(const D3DVIEWPORT9& v, UINT target_height) {
  // SetViewport keeps the viewport inside the target, so every value fits a GLint.
  glViewport(static_cast<GLint>(v.X), static_cast<GLint>(target_height - v.Y - v.Height),
             static_cast<GLsizei>(v.Width), static_cast<GLsizei>(v.Height));
  glDepthRangef(v.MinZ, v.MaxZ);
}

void ApplyPointSprites(const DWORD* rs, bool drawing_points) {
  const bool sprites = drawing_points && rs[D3DRS_POINTSPRITEENABLE] != FALSE;
  Enable(GL_POINT_SPRITE, sprites);
  glActiveTexture(GL_TEXTURE0);
  // Coordinate replacement is set on texture unit 0 only, on every draw, so it is off whenever
  // sprites are.
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprites ? GL_TRUE : GL_FALSE);
}
