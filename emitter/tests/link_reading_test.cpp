/*
 * Checks the float conversions that link readings use. TruncateToInt truncates toward zero,
 * saturates at the int32 limits and turns NaN into 0. ColorComponent caps at 255 but keeps
 * negatives. IsYes holds only strictly above zero. Each case's input is streamed into its failure
 * message.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "emitter/link_reading.h"

namespace {

struct TruncateCase {
  float In;
  std::int32_t Out;
};

TEST(TruncateToInt, TruncatesTowardZeroAndSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  // 2147483648.0f is 2^31, one past the int32 maximum, so it must saturate rather than wrap; -2^31
  // fits exactly and lands on the minimum.
  const TruncateCase cases[] = {
      {0.7f, 0},
      {-3.9f, -3},
      {250.9f, 250},
      {2147483520.0f, 2147483520},  // largest float below 2^31
      {2147483648.0f, std::numeric_limits<std::int32_t>::max()},
      {inf, std::numeric_limits<std::int32_t>::max()},
      {-2147483648.0f, std::numeric_limits<std::int32_t>::min()},
      {-inf, std::numeric_limits<std::int32_t>::min()},
      {std::nanf(""), 0},
  };
  for (const TruncateCase& c : cases) EXPECT_EQ(TruncateToInt(c.In), c.Out) << c.In;
}

// No lower bound: -1.0f stays -1, and 1e30f saturates first and is then capped to 255.
TEST(ColorComponent, CapsAt255WithoutLowerBound) {
  const TruncateCase cases[] = {
      {300.0f, 255}, {254.9f, 254}, {-1.0f, -1}, {std::nanf(""), 0}, {1e30f, 255}};
  for (const TruncateCase& c : cases) EXPECT_EQ(ColorComponent(c.In), c.Out) << c.In;
}

TEST(IsYes, OnlyStrictlyPositiveIsYes) {
  EXPECT_TRUE(IsYes(0.001f));
  for (float no : {0.0f, -0.0f, -1.0f, std::nanf("")}) EXPECT_FALSE(IsYes(no)) << no;
}

}  // namespace
