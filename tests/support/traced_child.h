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

// What the child's listings of folders give: what is there, or nothing at all, as on a volume that
// serves a folder's listing from a cache that it read while the folder was empty. Nothing is given
// only where a traced call can be changed.
enum class Listings { AsTheyAre, Empty };

// Runs `work` in a child that stops before each system call that opens a path, and calls `onOpen`
// with the path while it is stopped; where it returns an errno, the call fails with it and does
// nothing. What the work returned, or nothing where the child can't be traced. A work that has not
// ended after a while is ended, as one that failed.
std::optional<bool> RunTraced(const std::function<bool()>& work,
                              const std::function<int(const std::string&)>& onOpen,
                              Listings listings = Listings::AsTheyAre);

}  // namespace ZR::Testing
