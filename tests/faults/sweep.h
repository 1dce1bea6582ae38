#pragma once

#include <cstddef>
#include <functional>

namespace ZR::Testing {

enum class Outcome {
  NotReached,  // The work ended before the fault's turn came.
  Failed,
  Survived,
};

// Calls `attempt` with 1, 1 + stride, 1 + 2 * stride ... until its fault is not reached, and prints
// the tally. A sweep that injects no fault has tested nothing, and fails.
//
// The environment variable ZR_SWEEP=<first>/<stride> overrides both numbers: 1/1 tries every fault,
// and 1/8 to 8/8 share that among eight processes.
void Sweep(size_t stride, const std::function<Outcome(size_t nth)>& attempt);

}  // namespace ZR::Testing
