#include "store/files/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/scope_exit.h"
#include "store/files/held_folders.h"
#include "store/files/uninterrupted.h"

namespace ZR::Store {
namespace {

// A mode's permission, set-id and sticky bits.
constexpr mode_t kPermissionBits = 07777;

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

// Whether the file open as `descriptor` already is as `matches` tells, after a change that failed:
// a volume that has no such change, or refuses it, leaves nothing to do then. errno is kept.
template <typename Matches>
bool AlreadyIs(int descriptor, Matches matches) {
  const int error = errno;
  struct stat status {};
  const bool is = fstat(descriptor, &status) == 0 && matches(status);
  errno = error;
  return is;
}

int Whence(SeekOrigin origin) {
  if (origin == SeekOrigin::Begin) return SEEK_SET;
  return origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
}

}  // namespace

FileStatus StatusFrom(const struct stat& status) {
  FileKind kind = FileKind::Special;
  if (S_ISREG(status.st_mode)) kind = FileKind::Regular;
  if (S_ISDIR(status.st_mode)) kind = FileKind::Directory;
  if (S_ISLNK(status.st_mode)) kind = FileKind::Link;
  return {.kind = kind,
          .permissions = status.st_mode & kPermissionBits,
          .owner = status.st_uid,
          .group = status.st_gid,
          .device = status.st_dev,
          .inode = status.st_ino};
}

FileState OsFile::OpenOs(bool readOnly, bool create, bool truncate) {
  return OpenWith((readOnly ? O_RDONLY : O_RDWR) | (create ? O_CREAT : 0), truncate);
}

FileState OsFile::OpenExistingForWriteOs() {
  return OpenWith(O_RDWR | O_NOFOLLOW, /*truncate=*/false);
}

FileState OsFile::OpenWith(int flags, bool truncate) {
  const bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
  const Place place(GetPath(), Reach::Thing);
  descriptor_ =
      Uninterrupted([&] { return OpenAt(place, flags | O_CLOEXEC, mode_t{kNewFilePermissions}); });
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

FileState OsFile::CreateNewOs(uint32_t permissions) {
  // Neither a file nor a link that somebody has put at the name is opened in its place.
  constexpr int kFlags = O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  const Place place(GetPath(), Reach::Thing);
  descriptor_ = Uninterrupted([&] { return OpenAt(place, kFlags, mode_t{permissions}); });
  if (descriptor_ < 0) return FileState::Failed;
  counted_.emplace();
  return FileState::OpenForWrite;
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

bool OsFile::SetPermissionsOs(uint32_t permissions) {
  return Uninterrupted([&] { return fchmod(descriptor_, mode_t{permissions}); }) == 0 ||
         AlreadyIs(descriptor_, [&](const struct stat& status) {
           return (status.st_mode & kPermissionBits) == permissions;
         });
}

bool OsFile::SetOwnerOs(uint32_t owner, uint32_t group) {
  const auto change = [this](uid_t newOwner, gid_t newGroup) {
    return Uninterrupted([&] { return fchown(descriptor_, newOwner, newGroup); }) == 0;
  };
  const auto has = [&](const struct stat& status) {
    return status.st_uid == owner && status.st_gid == group;
  };
  // A file that shows them already is not given them again: a volume that shows every file with
  // one owner, not the real one, would hand the real file to whoever that owner stands for.
  if (AlreadyIs(descriptor_, has) || change(owner, group) || AlreadyIs(descriptor_, has)) {
    return true;
  }
  if (errno != EPERM) return false;
  // A process that may not give a file away may still give it a group of its own.
  constexpr auto kUnchanged = static_cast<uid_t>(-1);
  return change(kUnchanged, group) || errno == EPERM;
}

bool OsFile::SetAccessListOs(const AccessList& list) {
  if (list.IsEmpty()) {
    // A file without a list, as any file on a volume that keeps none, has nothing to take away,
    // though a volume that says the file is somebody else's refuses to take away what is not there.
    const auto hasNone = [this] {
      return Uninterrupted(
                 [&] { return fgetxattr(descriptor_, kAccessListAttribute, nullptr, 0); }) < 0 &&
             (errno == ENODATA || errno == ENOTSUP);
    };
    return Uninterrupted([&] { return fremovexattr(descriptor_, kAccessListAttribute); }) == 0 ||
           errno == ENODATA || errno == ENOTSUP || hasNone();
  }
  return Uninterrupted([&] {
           return fsetxattr(descriptor_, kAccessListAttribute, list.encoded.data(),
                            list.encoded.size(), 0);
         }) == 0;
}

bool OsFile::ShowsAccessListsOs() {
  const auto attributes = [this](auto read) {
    return Uninterrupted([&] { return read(descriptor_); });
  };
  if (attributes([](int file) { return fgetxattr(file, kAccessListAttribute, nullptr, 0); }) >= 0) {
    return true;
  }
  // ENODATA tells a file without a list only where the volume has attributes at all: one that has
  // none, as some FUSE volumes have none, may say it of the list, and ENOTSUP of everything else.
  return errno == ENODATA && attributes([](int file) { return flistxattr(file, nullptr, 0); }) >= 0;
}

std::optional<FileStatus> OsFile::StatusOs() {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return std::nullopt;
  return StatusFrom(status);
}

}  // namespace ZR::Store
