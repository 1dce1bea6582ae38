#pragma once

// Work done in a traced copy of the test process, which a test stops at the system calls that open
// a path: where it acts between two steps of the code that it tests.

#include <functional>
#include <optional>
#include <string>

namespace ZR::Testing {

// Whether a traced call can be made to fail here: only on x86-64.
#if defined(__x86_64__)
constexpr bool kCanFailCalls = true;
#else
constexpr bool kCanFailCalls = false;
#endif

// Runs `work` in a child that stops before each system call that opens a path, and calls `onOpen`
// with the path while it is stopped; where it returns an errno, the call fails with it and does
// nothing. What the work returned, or nothing where the child can't be traced. A work that has not
// ended after a while is ended, as one that failed.
std::optional<bool> RunTraced(const std::function<bool()>& work,
                              const std::function<int(const std::string&)>& onOpen);

}  // namespace ZR::Testing
