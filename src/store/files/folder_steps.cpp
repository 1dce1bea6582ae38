#include "store/files/folder_steps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "store/files/folder_descriptor.h"

namespace ZR::Store {
namespace {

// Room for "/proc/self/fd/" and any descriptor's number.
constexpr size_t kDescriptorNameSize = 32;

// The number of fchmodat2, which the C library may not know yet: Linux has had it since 6.6 on
// every architecture that the number is given here for. None elsewhere.
#if defined(SYS_fchmodat2)
constexpr long kSetModeAtCall = SYS_fchmodat2;
#elif defined(__x86_64__) || defined(__aarch64__)
constexpr long kSetModeAtCall = 452;
#else
constexpr long kSetModeAtCall = -1;
#endif

// Gives what `descriptor` is, which may have been opened with O_PATH, its mode, as fchmodat2 does
// with an empty path; ENOSYS where the kernel has no such call.
int SetModeOfDescriptor(int descriptor, mode_t mode) {
  if (kSetModeAtCall < 0) return Fail(ENOSYS);
  return static_cast<int>(syscall(kSetModeAtCall, descriptor, "", mode, AT_EMPTY_PATH));
}

}  // namespace

FolderSteps& FolderSteps::System() {
  static FolderSteps steps;
  return steps;
}

int FolderSteps::OpenCurrentDirectory(const Path&) {
  return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int FolderSteps::Inspect(int descriptor, const Path&, struct stat& status) {
  return fstat(descriptor, &status);
}

int FolderSteps::SetMode(int descriptor, const Path&, mode_t mode) {
  const int result = fchmod(descriptor, mode);
  if (result == 0 || errno != EBADF) return result;
  // A descriptor opened with O_PATH takes no fchmod, but it takes the call that changes the mode
  // of what a descriptor itself is, which needs no /proc, as a chroot or a sandbox may have none.
  // Where the kernel lacks that call, the name that the system gives the descriptor reaches the
  // folder itself, not whatever has its name.
  if (SetModeOfDescriptor(descriptor, mode) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  std::array<char, kDescriptorNameSize> name{};
  std::snprintf(name.data(), name.size(), "/proc/self/fd/%d", descriptor);
  return chmod(name.data(), mode);
}

int FolderSteps::VolumeType(int descriptor, const Path&, int64_t& type) {
  struct statfs volume {};
  if (fstatfs(descriptor, &volume) != 0) return -1;
  type = static_cast<int64_t>(volume.f_type);
  return 0;
}

int FolderSteps::RemoveFolder(int parent, const char* name, const Path&) {
  return unlinkat(parent, name, AT_REMOVEDIR);
}

int FolderSteps::MakeFolder(int parent, const char* name, const Path&) {
  return mkdirat(parent, name, kOwnerOnly);
}

int FolderSteps::MakeFile(int parent, const char* name, const Path&) {
  return openat(parent, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kProbesMode);
}

int FolderSteps::RemoveFile(int parent, const char* name, const Path&) {
  return unlinkat(parent, name, 0);
}

ssize_t FolderSteps::ReadEntries(int descriptor, const Path&, char* buffer, size_t size) {
  return getdents64(descriptor, buffer, size);
}

}  // namespace ZR::Store
