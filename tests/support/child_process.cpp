/*
 * Runs work in forked children, as another user if asked, and tells how it ended. AsUser joins the
 * parts: the child calls Become and then does the work, while the parent waits for its status. The
 * user changes in the child alone, so the test process keeps its rights.
 */
#include "support/child_process.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace ZR::Testing {

pid_t StartChild(const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  // An exception must not unwind into the child's copy of the test runner: noexcept turns it into
  // an abort, which the parent sees as a status other than 0.
  if (child == 0) [&]() noexcept { std::_Exit(work() ? EXIT_SUCCESS : EXIT_FAILURE); }();
  return child;
}

int WaitFor(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) < 0) {
    throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  return status;
}

bool CanActAsOtherUser() { return geteuid() == 0; }

bool Become(uint32_t user, const std::vector<uint32_t>& groups) {
  const std::vector<gid_t> supplementary(groups.begin(), groups.end());
  // The groups go first, while the process may still change them.
  return setgroups(supplementary.size(), supplementary.data()) == 0 && setgid(user) == 0 &&
         setuid(user) == 0;
}

bool AsUser(uint32_t user, const std::function<bool()>& work) { return AsUser(user, {}, work); }

bool AsUser(uint32_t user, const std::vector<uint32_t>& groups, const std::function<bool()>& work) {
  // If Become fails, the work is not run and the result is false as well.
  return WaitFor(StartChild([&] { return Become(user, groups) && work(); })) == 0;
}

bool AsOtherUser(const std::function<bool()>& work) { return AsUser(kOtherUser, work); }

bool HideProc() {
  // The mounts are made private first, so that the empty /proc is seen by this process alone.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

}  // namespace ZR::Testing
