#pragma once

// Work done in a copy of the test process.

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace ZR::Testing {

// Runs `work` in a copy of this process, which then ends without destroying anything: with status 0
// if the work returned true.
pid_t StartChild(const std::function<bool()>& work);

// The status as waitpid gives it.
int WaitFor(pid_t child);

// A user and group of the system that may do nothing in particular: the one that tests act as, to
// meet what the system refuses to others.
constexpr uint32_t kOtherUser = 65534;

// Only a process that runs as root can become another user.
bool CanActAsOtherUser();

// Whether `work`, run in a child process as kOtherUser and its group, returned true.
bool AsOtherUser(const std::function<bool()>& work);

}  // namespace ZR::Testing
