#include "store/files/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/scope_exit.h"

namespace ZR::Store {
namespace {

// The process's umask takes away from these.
constexpr mode_t kNewFilePermissions = 0666;

// Repeats a system call that one of the host's signals interrupted.
template <typename Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// Goes on after a partial transfer, until `transfer` fails or meets the end of the file.
template <typename Byte, typename Transfer>
size_t TransferAll(Transfer transfer, int descriptor, Byte* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t count =
        Uninterrupted([&] { return transfer(descriptor, bytes + done, size - done); });
    if (count <= 0) break;
    done += static_cast<size_t>(count);
  }
  return done;
}

// Only another holder counts as a refusal: a volume that has no locks is used without them.
bool IsLockRefused(int descriptor, bool shared) {
  const int request = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  return Uninterrupted([&] { return flock(descriptor, request); }) != 0 && errno == EWOULDBLOCK;
}

bool Truncate(int descriptor, off_t size) {
  return Uninterrupted([&] { return ftruncate(descriptor, size); }) == 0;
}

int Whence(SeekOrigin origin) {
  if (origin == SeekOrigin::Begin) return SEEK_SET;
  return origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
}

}  // namespace

FileState OsFile::OpenOs(bool readOnly, bool create, bool truncate) {
  const int flags = O_CLOEXEC | (readOnly ? O_RDONLY : O_RDWR) | (create ? O_CREAT : 0);
  descriptor_ = Uninterrupted([&] { return open(GetPath().CStr(), flags, kNewFilePermissions); });
  if (descriptor_ < 0) return FileState::Failed;
  ScopeExit closeAgain([this] { CloseOs(); });

  if (IsLockRefused(descriptor_, readOnly)) return FileState::SharingViolation;
  struct stat status {};
  if (fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode)) return FileState::Failed;
  // O_TRUNC would empty the file under another holder of the lock.
  if (truncate && !readOnly && status.st_size > 0 && !Truncate(descriptor_, 0)) {
    return FileState::Failed;
  }

  closeAgain.Cancel();
  counted_.emplace();
  return readOnly ? FileState::OpenForRead : FileState::OpenForWrite;
}

bool OsFile::CloseOs() noexcept {
  counted_.reset();
  // Closing alone would leave the lock with a child that the host has forked meanwhile.
  flock(descriptor_, LOCK_UN);
  // The descriptor is gone even after an interrupt, so this call is not repeated.
  return close(std::exchange(descriptor_, -1)) == 0 || errno == EINTR;
}

int64_t OsFile::SeekOs(int64_t offset, SeekOrigin origin) {
  return lseek(descriptor_, offset, Whence(origin));
}

int64_t OsFile::SizeOs() {
  struct stat status {};
  return fstat(descriptor_, &status) == 0 ? status.st_size : -1;
}

size_t OsFile::ReadOs(void* buffer, size_t size) {
  return TransferAll(read, descriptor_, static_cast<uint8_t*>(buffer), size);
}

size_t OsFile::WriteOs(const void* buffer, size_t size) {
  return TransferAll(write, descriptor_, static_cast<const uint8_t*>(buffer), size);
}

bool OsFile::SetEndOs() {
  const int64_t position = SeekOs(0, SeekOrigin::Current);
  return position >= 0 && Truncate(descriptor_, position);
}

bool OsFile::FlushOs() {
  return Uninterrupted([this] { return fsync(descriptor_); }) == 0;
}

}  // namespace ZR::Store
