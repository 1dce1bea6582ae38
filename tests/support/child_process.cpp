#include "support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace ZR::Testing {

pid_t StartChild(const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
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

bool AsUser(uint32_t user, const std::function<bool()>& work) {
  // The groups go first, while the process may still change them.
  const auto become = [user] {
    return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
  };
  return WaitFor(StartChild([&] { return become() && work(); })) == 0;
}

bool AsOtherUser(const std::function<bool()>& work) { return AsUser(kOtherUser, work); }

}  // namespace ZR::Testing
