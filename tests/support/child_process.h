#pragma once

// Work done in a copy of the test process.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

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
// A group that neither is in unless given it, as the group of a project that both work on.
constexpr uint32_t kProjectGroup = 65532;

// Only a process that runs as root can become another user.
bool CanActAsOtherUser();

// Makes this process `user`, with the group of the same number and the supplementary `groups`.
// False where it can't: only root can.
bool Become(uint32_t user, const std::vector<uint32_t>& groups = {});

// Whether `work`, run in a child process as `user`, with the group of the same number and the
// supplementary `groups`, returned true. Only root may call it.
bool AsUser(uint32_t user, const std::function<bool()>& work);
bool AsUser(uint32_t user, const std::vector<uint32_t>& groups, const std::function<bool()>& work);

// AsUser with kOtherUser.
bool AsOtherUser(const std::function<bool()>& work);

// Gives this process a view of the mounted volumes of its own, in which /proc is an empty folder,
// as it is in a chroot or a sandbox that mounts none. False where the system refuses such a view:
// only root may have one.
bool HideProc();

}  // namespace ZR::Testing
