#pragma once

// What the test process holds. Its children are started with support/child_process.h.

#include <cstddef>

#include "support/child_process.h"

namespace ZR::Testing {

size_t DescriptorCount();

// Waits a moment for threads that are joined, which the kernel may still list.
bool IsOnlyThread();

// Allocated and not yet freed. The freed blocks that the C library keeps for this thread count as
// allocated, but as many of them at every call.
size_t HeapBytes();

}  // namespace ZR::Testing
