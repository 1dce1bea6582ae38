#pragma once

// What the test process holds, and children of it.

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace ZR::Testing {

size_t DescriptorCount();

// Waits a moment for threads that are joined, which the kernel may still list.
bool IsOnlyThread();

// Allocated and not yet freed.
size_t HeapBytes();

// Runs `work` in a copy of this process, which then ends without destroying anything: with status 0
// if the work returned true.
pid_t StartChild(const std::function<bool()>& work);

// The status as waitpid gives it.
int WaitFor(pid_t child);

}  // namespace ZR::Testing
