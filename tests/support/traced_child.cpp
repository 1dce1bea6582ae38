#include "support/traced_child.h"

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/scope_exit.h"
#include "support/child_process.h"

namespace ZR::Testing {
namespace {

// The system call that is about to run, where the child is stopped before one.
std::optional<__ptrace_syscall_info> CallAboutToRun(pid_t child) {
  __ptrace_syscall_info call{};
  if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof(call), &call) <= 0 ||
      call.op != PTRACE_SYSCALL_INFO_ENTRY) {
    return std::nullopt;
  }
  return call;
}

// The path that `call` opens, where it is one that opens a path.
std::optional<std::string> OpenedPath(pid_t child, const __ptrace_syscall_info& call) {
  uint64_t address = 0;
  if (call.entry.nr == SYS_openat || call.entry.nr == SYS_openat2) address = call.entry.args[1];
#ifdef SYS_open
  if (call.entry.nr == SYS_open) address = call.entry.args[0];
#endif
  if (address == 0) return std::nullopt;
  std::string text;
  for (;; address += sizeof(long)) {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, child, address, nullptr);
    if (errno != 0) return std::nullopt;
    char bytes[sizeof(word)];
    std::memcpy(bytes, &word, sizeof(word));
    for (const char byte : bytes) {
      if (byte == '\0') return text;
      text += byte;
    }
  }
}

// Where the registers of a stopped call can be changed: makes the call that the child is about to
// make do nothing, and then, where it has returned, give `result`: a failure is -errno.
#if defined(__x86_64__)
template <typename Change>
bool ChangeRegisters(pid_t child, Change change) {
  user_regs_struct registers{};
  if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0) return false;
  change(registers);
  return ptrace(PTRACE_SETREGS, child, nullptr, &registers) == 0;
}
bool SkipCall(pid_t child) {
  return ChangeRegisters(child, [](user_regs_struct& call) { call.orig_rax = ~0ULL; });
}
bool GiveResult(pid_t child, long long result) {
  return ChangeRegisters(child, [result](user_regs_struct& call) {
    call.rax = static_cast<unsigned long long>(result);
  });
}
#else
bool SkipCall(pid_t) { return false; }
bool GiveResult(pid_t, long long) { return false; }
#endif

}  // namespace

// Runs `work` in a child that stops before each system call that opens a path, and calls `onOpen`
// with the path while it is stopped; where it returns an errno, the call fails with it and does
// nothing. What the work returned, or nothing where the child can't be traced. A work that has not
// ended after a while is ended, as one that failed.
std::optional<bool> RunTraced(const std::function<bool()>& work,
                              const std::function<int(const std::string&)>& onOpen,
                              Listings listings) {
  constexpr int kUntraceable = 2;
  constexpr unsigned kSecondsAllowed = 10;
  const pid_t child = StartChild([&] {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) std::_Exit(kUntraceable);
    alarm(kSecondsAllowed);
    raise(SIGSTOP);
    return work();
  });
  // Wherever this ends before the child, also by an exception of `onOpen`, no child is left
  // stopped.
  ScopeExit endChild([child] {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  });
  const auto ended = [&endChild](auto result) {
    endChild.Cancel();
    return result;
  };
  int status = WaitFor(child);
  if (!WIFSTOPPED(status)) return ended(std::nullopt);
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    return std::nullopt;
  }
  constexpr int kSystemCallStop = SIGTRAP | 0x80;
  // What the call that was skipped gives, at the stop after it.
  std::optional<long long> skippedResult;
  const auto skip = [&](long long result) {
    skippedResult = result;
    return SkipCall(child);
  };
  for (int signal = 0;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) return false;
    status = WaitFor(child);
    if (WIFEXITED(status)) return ended(WEXITSTATUS(status) == EXIT_SUCCESS);
    if (WIFSIGNALED(status)) return ended(false);
    signal = WSTOPSIG(status) == kSystemCallStop ? 0 : WSTOPSIG(status);
    if (signal != 0) continue;
    if (skippedResult) {
      if (!GiveResult(child, *std::exchange(skippedResult, std::nullopt))) return false;
      continue;
    }
    const std::optional<__ptrace_syscall_info> call = CallAboutToRun(child);
    if (!call) continue;
    if (listings == Listings::Empty && call->entry.nr == SYS_getdents64) {
      // Read to the end, with no entry.
      if (!skip(0)) return false;
    } else if (const std::optional<std::string> path = OpenedPath(child, *call)) {
      const int error = onOpen(*path);
      if (error != 0 && !skip(-static_cast<long long>(error))) return false;
    }
  }
}

}  // namespace ZR::Testing
