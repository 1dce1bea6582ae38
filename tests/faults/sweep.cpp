/*
 * Each round hands the attempt a higher fault number and counts its outcome. Only an attempt that
 * reports NotReached ends the loop.
 */
#include "sweep.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace ZR::Testing {

void Sweep(size_t stride, const std::function<Outcome(size_t nth)>& attempt) {
  size_t first = 1;
  if (const char* const choice = std::getenv("ZR_SWEEP")) {
    // With 3/8 the faults are 3, 11, 19 and so on. A malformed value returns from here before any
    // attempt.
    ASSERT_TRUE(std::sscanf(choice, "%zu/%zu", &first, &stride) == 2 && first > 0 && stride > 0)
        << "ZR_SWEEP must be <first>/<stride>";
  }

  size_t injected = 0, survived = 0;
  for (size_t nth = first;; nth += stride) {
    SCOPED_TRACE(fmt::format("fault {}", nth));
    // Stays so if the attempt throws: the fault still counts as injected, and the sweep goes on.
    Outcome outcome = Outcome::Failed;
    EXPECT_NO_THROW(outcome = attempt(nth));
    if (outcome == Outcome::NotReached) break;
    ++injected;
    if (outcome == Outcome::Survived) ++survived;
  }
  EXPECT_GT(injected, 0u);

  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  fmt::print("{}.{}: {} faults, {} survived\n", test.test_suite_name(), test.name(), injected,
             survived);
  std::fflush(stdout);
}

}  // namespace ZR::Testing
