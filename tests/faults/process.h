#pragma once

// What the test process holds. Its children are started with support/child_process.h.

#include <cstddef>

#include "support/child_process.h"

namespace ZR::Testing {

size_t DescriptorCount();

// Waits a moment for threads that are joined, which the kernel may still list.
bool IsOnlyThread();

// Allocated and not yet freed.
size_t HeapBytes();

}  // namespace ZR::Testing
