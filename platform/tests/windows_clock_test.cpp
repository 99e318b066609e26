/*
 * Checks the performance counter in two ways. With no TestClock alive, it must count
 * CLOCK_MONOTONIC in 100 ns ticks at a frequency of 10 MHz. While a TestClock lives, it must
 * answer that clock's ticks exactly, with rounding, accumulation and saturation. Counter wraps
 * QueryPerformanceCounter for the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <utility>

#include "platform/windows_types.h"

namespace {

std::int64_t Counter() {
  LARGE_INTEGER now{};
  EXPECT_TRUE(QueryPerformanceCounter(&now));
  return now.QuadPart;
}

std::int64_t MonotonicTicksNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Converts to 100 ns ticks, truncating the nanoseconds: 2 s and 350 ns gives 20'000'003.
  return std::int64_t{t.tv_sec} * 10'000'000 + t.tv_nsec / 100;
}

TEST(PerformanceCounter, CountsTheMonotonicClockAtTenMegahertzWhenNoTestClockLives) {
  LARGE_INTEGER frequency{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10'000'000);
  // With ||, the second call runs only if the first returns FALSE; either returning TRUE fails the
  // check.
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr) || QueryPerformanceCounter(nullptr));
  for (int round = 0; round < 2; ++round) {
    // The counter is read between two monotonic readings, so it must fall between them if it
    // shares that clock's origin and rate.
    const std::int64_t before = MonotonicTicksNow(), counter = Counter();
    EXPECT_TRUE(before <= counter && counter <= MonotonicTicksNow());
    TestClock clock(5);  // the second round checks the counter after it has died
  }
}

// Rounded to the nearest tick; frames accumulate without drift; huge advances saturate.
TEST(TestClock, CounterAnswersItsTicks) {
  // Each fraction of a tick rounds to the nearest: 1/3 ms is 3333.3 ticks, giving 3333; 0.00016 ms
  // is 1.6, giving 2; 0.00014 ms is 1.4, giving 1. NaN advances nothing.
  const std::pair<double, std::int64_t> ms[] = {
      {50.0, 500'000}, {1.0 / 3.0, 3'333}, {0.00016, 2}, {0.00014, 1}, {std::nan(""), 0}};
  for (const auto& [amount, ticks] : ms) {
    TestClock clock(100);
    clock.AdvanceMs(amount);
    EXPECT_EQ(Counter() - 100, ticks) << amount << " ms";
  }
  TestClock clock(100);
  clock.AdvanceSeconds(1.0 / 60.0);
  clock.Advance(-40);
  for (int frame = 0; frame < 1000; ++frame) clock.AdvanceMs(50.0);
  for (int frame = 0; frame < 600; ++frame) clock.AdvanceSeconds(0.025);
  // 1/60 s is 166'666.7 ticks, rounded to 166'667. Then 1000 frames of 50 ms give 50 s and 600
  // frames of 25 ms give 15 s, 65 s in all, with no rounding left over.
  EXPECT_EQ(Counter(), 100 + 166'667 - 40 + 65 * TestClock::kTicksPerSecond);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Adding kMax to a positive count would overflow int64; the clock stops at kMax instead.
  clock.Advance(kMax);
  EXPECT_EQ(clock.Now(), kMax);
  clock.AdvanceSeconds(1e300);
  EXPECT_EQ(clock.Now(), kMax);
  clock.AdvanceSeconds(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(clock.Now(), -1);  // max + min
}

}  // namespace
