/*
 * Pins down two rounding rules that differ on halves: Round goes to the even neighbour and raises
 * EInternalError outside the 64-bit range, while RoundToFactor goes away from zero and hands back
 * values it cannot scale.
 */
#include "foundation/geometry/rounding.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(Round, HalvesGoToTheEvenNeighbour) {
  struct Case {
    long double x;
    std::int64_t expected;
  };
  const Case cases[] = {
      {0.5L, 0},   {1.5L, 2},   {2.5L, 2},    {3.5L, 4},     {-0.5L, 0},
      {-1.5L, -2}, {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3},  {-2.6L, -3},
      {0.0L, 0},   {7.0L, 7},   {-7.0L, -7},  {1e15L + 0.5L, 1000000000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(Round, DoesNotDependOnTheRoundingMode) {
  const int saved = std::fegetround();
  std::fesetround(FE_UPWARD);
  // Rounding by the current mode would give 3 here and 3 for 3.5 below; the names tell where the
  // result goes, not the mode.
  const std::int64_t down = Round(2.5L);
  std::fesetround(FE_DOWNWARD);
  const std::int64_t up = Round(3.5L);
  // Restored before the checks, since the mode belongs to the whole thread.
  std::fesetround(saved);
  EXPECT_EQ(down, 2);
  EXPECT_EQ(up, 4);
}

TEST(Round, ValuesOutsideTheIntegerRangeRaise) {
  EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInternalError);
  EXPECT_THROW(Round(std::numeric_limits<double>::infinity()), EInternalError);
  EXPECT_THROW(Round(1e19L), EInternalError);
  EXPECT_THROW(Round(-1e19L), EInternalError);
  EXPECT_EQ(Round(-9223372036854775808.0L), std::numeric_limits<std::int64_t>::min());
}

TEST(RoundToFactor, HalvesGoAwayFromZeroAndFactorsBelowOneLeaveTheValue) {
  struct Case {
    double value;
    std::int32_t factor;
    double expected;
  };
  // 0.125 * 4 = 0.5 goes to 1, and 1 / 4 = 0.25; rounding to even would give 0.
  const Case cases[] = {
      {2.5, 1, 3.0},          {-2.5, 1, -3.0},      {0.125, 4, 0.25},         {-0.125, 4, -0.25},
      {1.0004, 1000, 1.0},    {1.0006, 1000, 1.001}, {-1.0006, 1000, -1.001}, {0.0, 1000, 0.0},
      {5523456.78, 100, 5523456.78},
      {7.3, 0, 7.3},          {7.3, -5, 7.3},        {1e300, 1000, 1e300},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundToFactor(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
  EXPECT_TRUE(std::isnan(RoundToFactor(std::numeric_limits<double>::quiet_NaN(), 1000)));
}
