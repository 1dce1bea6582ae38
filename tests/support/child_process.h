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
// A second such user and group, for work in which two users other than root meet.
constexpr uint32_t kSecondUser = 65533;

// Only a process that runs as root can become another user.
bool CanActAsOtherUser();

// Whether `work`, run in a child process as `user` and the group of the same number, returned
// true. Only root may call it.
bool AsUser(uint32_t user, const std::function<bool()>& work);

// AsUser with kOtherUser.
bool AsOtherUser(const std::function<bool()>& work);

}  // namespace ZR::Testing
