/*
 * Checks that dash lengths turn into a period and a row of on and off units, or are refused with
 * one message.
 */
#include "convert/appearance/line_pattern.h"

#include <gmock/gmock.h>

#include <cmath>

#include "support/recording_sink.h"

namespace ZR::Testing {
namespace {

TEST(LinePattern, LengthsBecomeUnitsOfTheLargestDivisorOfNeighbours) {
  // In the third case the neighbours have the divisors 0.25 and 0.125. The larger is the unit, so
  // 0.375 is one and a half units and becomes two.
  const struct {
    std::vector<double> lengths;
    Store::LinePattern expected;
  } cases[] = {
      {{0.5, 0.25}, {0.75, {1, 1, 0}}},
      {{3, 1, 2}, {6, {1, 1, 1, 0, 1, 1}}},
      {{0.5, 0.25, 0.375}, {1.125, {1, 1, 0, 1, 1}}},
      {{2, 0, 1}, {3, {1, 1}}},
      {{2, -1}, {1, {1, 1, 0}}},
  };
  for (const auto& [lengths, expected] : cases) {
    EXPECT_EQ(BuildLinePatternBits(lengths, nullptr), expected) << testing::PrintToString(lengths);
  }
  // 65536 units still pass; one more, from the lengths 65536 and 1 below, is refused.
  EXPECT_EQ(BuildLinePatternBits(std::vector{65'535.0, 1.0}, nullptr).value().units.size(),
            65'536u);
}

TEST(LinePattern, UnusableLengthsAreIgnoredWithAMessage) {
  const std::vector<double> cases[] = {{1},        {0, 0},  {65'536, 1}, {1e12, 0.0001},
                                       {1e300, 1}, {NAN, 1}};
  for (const std::vector<double>& lengths : cases) {
    RecordingSink sink;
    EXPECT_FALSE(BuildLinePatternBits(lengths, &sink)) << testing::PrintToString(lengths);
    EXPECT_THAT(sink.Messages(), testing::ElementsAre("Line pattern ignored, GCD <= 0"));
  }
}

}  // namespace
}  // namespace ZR::Testing
