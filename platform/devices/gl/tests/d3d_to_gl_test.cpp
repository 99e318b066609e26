// The pure translations from Direct3D values to GL ones that no picture of the draw tests shows:
// lines and fans, the blend values that set both factors, unknown values, undrawable formats and
// odd point ranges. No GL context needed.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "platform/d3d9_defaults.h"
#include "platform/devices/gl/d3d_to_gl.h"
#include "platform/devices/gl/fvf_layout.h"
#include "platform/devices/gl/point_program.h"

namespace {

TEST(D3dToGlTest, PrimitiveCountsBecomeVertexCountsAndUnknownValuesKeepDefaults) {
  // clang-format off
  const std::tuple<D3DPRIMITIVETYPE, UINT, GLenum, std::uint64_t> cases[] = {
      {D3DPT_LINELIST, 5, GL_LINES, 10}, {D3DPT_LINESTRIP, 5, GL_LINE_STRIP, 6}, {D3DPT_TRIANGLESTRIP, 5, GL_TRIANGLE_STRIP, 7},
      {D3DPT_TRIANGLEFAN, 5, GL_TRIANGLE_FAN, 7}, {D3DPT_TRIANGLELIST, 0xFFFFFFFFu, GL_TRIANGLES, 3ull * 0xFFFFFFFFu}};
  // clang-format on
  for (const auto& [type, count, mode, vertices] : cases) {
    const PrimitiveDraw draw = PrimitiveFor(type, count);
    EXPECT_TRUE(draw.vertices == vertices && draw.mode == mode) << type << " x " << count;
  }
  EXPECT_EQ(BlendFactorsFor(12 /* BOTHSRCALPHA */, D3DBLEND_ONE).destination,
            GLenum{GL_ONE_MINUS_SRC_ALPHA});
  EXPECT_EQ(BlendFactorsFor(13 /* BOTHINVSRCALPHA */, D3DBLEND_ONE).destination,
            GLenum{GL_SRC_ALPHA});
  EXPECT_EQ(BlendFactorsFor(0, 99).destination, GLenum{GL_ZERO});
  EXPECT_EQ(BlendEquation(77), GLenum{GL_FUNC_ADD});
  EXPECT_EQ(CompareFunction(9, GL_ALWAYS), GLenum{GL_ALWAYS});
}

TEST(D3dToGlTest, FvfPartsLieInDirect3DsOrderAndUndrawableFormatsAreRefused) {
  // size, then the offsets of normal, point size, diffuse and the first texture set (-1: none)
  // clang-format off
  const std::tuple<DWORD, UINT, int, int, int, int> drawable[] = {
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 12, -1, 24, 28},  // quads
      {D3DFVF_XYZ | D3DFVF_SPECULAR | (2u << 8), 32, -1, -1, -1, 16}};
  // clang-format on
  for (const auto& [fvf, size, normal, point_size, diffuse, texcoords] : drawable) {
    FvfLayout l;
    ASSERT_TRUE(DescribeFvf(fvf, &l)) << fvf;
    EXPECT_EQ(std::tuple(l.size, l.normal, l.point_size, l.diffuse, l.texcoords),
              std::tuple(size, normal, point_size, diffuse, texcoords))
        << fvf;
  }
  // No position, three-float texture coordinates, nine sets.
  for (DWORD fvf :
       {DWORD{D3DFVF_DIFFUSE}, D3DFVF_XYZ | D3DFVF_TEX1 | (1u << 16), D3DFVF_XYZ | (9u << 8)}) {
    FvfLayout l;
    EXPECT_FALSE(DescribeFvf(fvf, &l)) << fvf;
  }
}

TEST(PointParamsTest, SizeRangeIsOrderedNonNegativeAndWithinTheDriver) {
  // min, max, the driver's largest point; the range expected
  // clang-format off
  const std::tuple<float, float, float, float, float> cases[] = {
      {0, 1000, 255, 0, 255}, {80, 64, 255, 64, 64}, {-5, 64, 255, 0, 64}, {std::nanf(""), 64, 255, 0, 64},
      {0, std::nanf(""), 255, 0, 255}, {0, INFINITY, 255, 0, 255}};
  // clang-format on
  DWORD rs[kD3DRenderStateCount];
  for (std::uint32_t i = 0; i < kD3DRenderStateCount; ++i)
    rs[i] = D3D9DefaultRenderState(static_cast<D3DRENDERSTATETYPE>(i));
  for (const auto& [min, max, driver_max, expected_min, expected_max] : cases) {
    rs[D3DRS_POINTSIZE_MIN] = FloatToStateBits(min);
    rs[D3DRS_POINTSIZE_MAX] = FloatToStateBits(max);
    const PointParams p = DescribePoints(rs, true, true, 100, driver_max);
    EXPECT_TRUE(p.min_px == expected_min && p.max_px == expected_max) << min << " to " << max;
  }
}

}  // namespace
