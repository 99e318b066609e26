// The point size range handed to the point program: ordered, non-negative and within the driver,
// so that GLSL's clamp never meets a range it leaves undefined. No GL context needed.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "platform/d3d9_defaults.h"
#include "platform/devices/gl/point_program.h"

namespace {

TEST(PointParamsTest, SizeRangeIsOrderedNonNegativeAndWithinTheDriver) {
  // min, max, the driver's largest point; the range expected
  // clang-format off
  const std::tuple<float, float, float, float, float> cases[] = {
      {0, 1000, 255, 0, 255}, {80, 64, 255, 64, 64}, {-5, 64, 255, 0, 64}, {std::nanf(""), 64, 255, 0, 64},
      {0, std::nanf(""), 255, 0, 255}, {0, INFINITY, 255, 0, 255}, {1, 64, std::nanf(""), 1, 1}};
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
