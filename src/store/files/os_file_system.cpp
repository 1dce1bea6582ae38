#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "base/scope_exit.h"
#include "store/files/held_folders.h"
#include "store/files/os_file.h"
#include "store/files/uninterrupted.h"
#include "zr/store/file_system.h"

// Directories are read through the C library: std::filesystem's iterators allocate inside noexcept
// functions, and would end the host's process when memory runs out.
//
// Every call that takes a path reaches it through a Place: a path below a folder that the file
// system holds goes through the folder's descriptor, and any other by its text, as before.

namespace ZR::Store {
namespace {

namespace fs = std::filesystem;

std::error_code LastError() { return {errno, std::generic_category()}; }

enum class Links { Follow, Keep };

FileKind KindOf(const Path& path, const char* operation, Links links = Links::Follow) {
  const Place place(path, Reach::Thing);
  struct stat status {};
  if (StatAt(place, status, links == Links::Follow) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileKind::Missing;
    const std::error_code error = LastError();
    throw FileSystemError(operation, path, error);
  }
  return StatusFrom(status).kind;
}

// Calls `visit` with each name in a directory for as long as it returns true.
template <typename Visit>
std::error_code ForEachName(const Path& directory, Visit visit) {
  const Place place(directory, Reach::Thing);
  const int descriptor = OpenAt(place, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  DIR* const stream = fdopendir(descriptor);
  if (stream == nullptr) {
    const std::error_code error = LastError();
    close(descriptor);
    return error;
  }
  const ScopeExit closeStream([stream] { closedir(stream); });
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(stream);
    if (entry == nullptr) return LastError();
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && !visit(name)) return {};
  }
}

// Copies a regular file as std::filesystem::copy_file does, with its permissions, over what `to`
// names, and removes `from`.
bool CopyAndRemove(const Place& from, const Place& to) {
  const int source = OpenAt(from, O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const ScopeExit closeSource([source] { close(source); });
  struct stat status {};
  if (fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  constexpr mode_t kPermissionBits = 07777;
  // What is moved into a private folder lets nobody but the user in there, as what is made there.
  mode_t permissions = status.st_mode & kPermissionBits;
  if (to.Made() != nullptr) permissions = PrivateMode(permissions);
  const int target = OpenAt(to, O_WRONLY | O_CREAT | O_CLOEXEC, permissions);
  if (target < 0) return false;
  bool copied = Uninterrupted([target] { return ftruncate(target, 0); }) == 0 &&
                fchmod(target, permissions) == 0;
  for (off_t left = status.st_size; copied && left > 0;) {
    const ssize_t sent =
        Uninterrupted([&] { return sendfile(target, source, nullptr, static_cast<size_t>(left)); });
    copied = sent > 0;
    left -= sent;
  }
  copied = close(target) == 0 && copied;
  return copied && UnlinkAt(from, 0) == 0;
}

bool MoveBetweenVolumes(const Path& from, const Place& source, const Path& to,
                        const Place& target) {
  if (source.IsHeld() || target.IsHeld()) return CopyAndRemove(source, target);
  std::error_code error;
  return fs::copy_file(from.Native(), to.Native(), fs::copy_options::overwrite_existing, error) &&
         fs::remove(from.Native(), error);
}

// Empties the directory that `directory` holds open, and then removes the name of `place` only
// while it still names the directory with `identity`. A descriptor that can be read serves as it
// is, so that a removal needs no descriptor that a conversion might not have left: the removal sets
// its reading position before each pass.
bool EmptyAndRemove(int directory, const Place& place, std::pair<dev_t, ino_t> identity) {
  const int flags = fcntl(directory, F_GETFL);
  if (flags < 0) return false;
  int reading = directory;
  if ((flags & O_PATH) != 0) {
    reading = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0) return false;
  }
  const bool emptied = EmptyDirectory(reading);
  if (reading != directory) close(reading);
  return emptied && NamesTheSame(place, identity) && UnlinkAt(place, AT_REMOVEDIR) == 0;
}

// The regular file or folder at `place`, which is what `status` tells, opened to be read without
// following a link; or -1, with errno, where it can't be, or is another by now. The opening neither
// waits for a lease nor takes a terminal for the process's own.
int OpenToRead(const Place& place, const struct stat& status) {
  const int descriptor = OpenAt(place, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat opened {};
  if (fstat(descriptor, &opened) == 0 && opened.st_dev == status.st_dev &&
      opened.st_ino == status.st_ino) {
    return descriptor;
  }
  close(descriptor);
  errno = ENOENT;
  return -1;
}

class OsFileSystem final : public FileSystem {
 public:
  FileHandle NewFile(const Path& path) override {
    FileHandle file = NewEmptyFile();
    file->SetPath(path);
    return file;
  }

  FileHandle NewEmptyFile() override { return std::make_unique<OsFile>(); }

  Path Normalize(const Path& path) override {
    // A path in or below a held folder is reached through the folder, wherever it is now: the
    // names in its text are not looked at again, which would lead elsewhere once one is changed.
    if (Place(path, Reach::Thing).IsHeld()) return path;
    const Path current = ".";
    const Path parent = "..";
    Path result;
    for (const Path& element : path) {
      if (element == current) continue;
      if (element == parent && !IsLinkedDirectory(result) && result.Filename() != parent) {
        result = result.ParentPath();
      } else {
        result.Append(element);
      }
    }
    return result;
  }

  bool Exists(const Path& path) override { return KindOf(path, "exists") != FileKind::Missing; }

  bool IsDirectory(const Path& path) override {
    return KindOf(path, "status") == FileKind::Directory;
  }

  bool IsRegularFile(const Path& path) override {
    return KindOf(path, "status") == FileKind::Regular;
  }

  bool IsSymlink(const Path& path) override {
    return KindOf(path, "symlink_status", Links::Keep) == FileKind::Link;
  }

  bool IsEmpty(const Path& directory) override {
    bool empty = true;
    const std::error_code error = ForEachName(directory, [&](std::string_view) {
      empty = false;
      return false;
    });
    if (error) throw FileSystemError("directory_iterator::directory_iterator", directory, error);
    return empty;
  }

  FileStatus Inspect(const Path& path) override {
    const Place place(path, Reach::Thing);
    struct stat status {};
    if (StatAt(place, status, /*followLinks=*/false) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return {};
      const std::error_code error = LastError();
      throw FileSystemError("symlink_status", path, error);
    }
    return StatusFrom(status);
  }

  Path ReadLink(const Path& link) override {
    const Place place(link, Reach::Thing);
    constexpr size_t kFirstSize = 256;
    std::string text(kFirstSize, '\0');
    for (;;) {
      const ssize_t length = ReadLinkAt(place, text.data(), text.size());
      if (length < 0) {
        const std::error_code error = LastError();
        throw FileSystemError("read_symlink", link, error);
      }
      if (static_cast<size_t>(length) < text.size()) {
        text.resize(static_cast<size_t>(length));
        return Path(std::move(text));
      }
      text.resize(text.size() * 2);
    }
  }

  bool MayWrite(const Path& path) override {
    const Place place(path, Reach::Thing);
    return AccessAt(place, W_OK) == 0;
  }

  uint32_t UserId() override { return geteuid(); }

  AccessList ReadAccessList(const Path& path) override {
    const Place place(path, Reach::Thing);
    // The attributes have no call relative to a folder: below a held one, the file is opened
    // without following a link. A file or a folder is read through a descriptor of its own where
    // the user may open it, which needs no /proc, as a chroot or a sandbox may have none; anything
    // else, and what can't be opened, through the name that the system gives the first descriptor.
    const char* name = path.CStr();
    // Room for "/proc/self/fd/" and any descriptor's number.
    constexpr size_t kDescriptorNameSize = 32;
    std::array<char, kDescriptorNameSize> descriptorName{};
    int descriptor = -1;
    bool ownDescriptor = false;
    int openError = 0;  // why the file could not be opened to read its list
    const ScopeExit closeDescriptor([&descriptor] {
      if (descriptor >= 0) close(descriptor);
    });
    if (place.IsHeld()) {
      descriptor = OpenAt(place, O_PATH | O_NOFOLLOW | O_CLOEXEC);
      struct stat status {};
      if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        const std::error_code error = LastError();
        throw FileSystemError("getxattr", path, error);
      }
      // A link has no list.
      if (S_ISLNK(status.st_mode)) return {};
      if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        const int opened = OpenToRead(place, status);
        if (opened >= 0) {
          close(descriptor);
          descriptor = opened;
          ownDescriptor = true;
        } else {
          openError = errno;
        }
      }
      if (!ownDescriptor) {
        std::snprintf(descriptorName.data(), descriptorName.size(), "/proc/self/fd/%d", descriptor);
        name = descriptorName.data();
      }
    }
    const auto getList = [&](void* value, size_t size) {
      if (ownDescriptor) return fgetxattr(descriptor, kAccessListAttribute, value, size);
      return place.IsHeld() ? getxattr(name, kAccessListAttribute, value, size)
                            : lgetxattr(name, kAccessListAttribute, value, size);
    };
    AccessList list;
    // The list may grow between the question of its size and the reading.
    for (;;) {
      const ssize_t size = getList(nullptr, 0);
      if (size >= 0) {
        list.encoded.resize(static_cast<size_t>(size));
        const ssize_t read = getList(list.encoded.data(), list.encoded.size());
        if (read >= 0) {
          list.encoded.resize(static_cast<size_t>(read));
          return list;
        }
      }
      if (errno == ENODATA || errno == ENOTSUP) return {};
      if (errno != ERANGE) {
        // Without /proc the descriptor's name names nothing: the reason is the one that kept the
        // file from being opened.
        if (errno == ENOENT && openError != 0) errno = openError;
        const std::error_code error = LastError();
        throw FileSystemError("getxattr", path, error);
      }
    }
  }

  bool List(const Path& directory, std::vector<Path>& entries) override {
    try {
      return !ForEachName(directory, [&](std::string_view name) {
        entries.push_back(directory / name);
        return true;
      });
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Allocates nothing for an absolute path: a conversion that has run out of memory must still be
  // able to take its folder away.
  bool RemoveAll(const Path& path) override {
    const Place place(path, Reach::Name);
    // In and below a private folder only what was made there goes, by its names: a volume may
    // serve the listing that it read while the folder was empty, even to a new descriptor, and
    // whatever else is there is not the conversion's to take away. A folder that holds such a thing
    // stays.
    if (place.Made() != nullptr && place.HeldDescriptor() >= 0) {
      place.Made()->RemoveFrom(place.HeldDescriptor(), place.MadeName());
      return NamesTheSame(place, *place.Identity()) && UnlinkAt(place, AT_REMOVEDIR) == 0;
    }
    if (place.HeldDescriptor() >= 0) {
      return EmptyAndRemove(place.HeldDescriptor(), place, *place.Identity());
    }
    struct stat status {};
    if (StatAt(place, status, /*followLinks=*/false) != 0) return false;
    if (!S_ISDIR(status.st_mode)) return UnlinkAt(place, 0) == 0;
    const bool belowPrivate = place.Made() != nullptr;
    const int directory =
        OpenAt(place, (belowPrivate ? O_PATH : O_RDONLY) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0) return false;
    const ScopeExit closeDirectory([directory] { close(directory); });
    struct stat opened {};
    if (fstat(directory, &opened) != 0 || opened.st_dev != status.st_dev ||
        opened.st_ino != status.st_ino) {
      return false;
    }
    if (belowPrivate) {
      place.Made()->RemoveFrom(directory, place.MadeName());
      return UnlinkAt(place, AT_REMOVEDIR) == 0;
    }
    return EmptyAndRemove(directory, place, {status.st_dev, status.st_ino});
  }

  bool Remove(const Path& path) override {
    const Place place(path, Reach::Name);
    // The name of a held folder is removed only while it names that folder.
    if (place.Identity() && !NamesTheSame(place, *place.Identity())) return false;
    if (UnlinkAt(place, 0) == 0 || (errno == EISDIR && UnlinkAt(place, AT_REMOVEDIR) == 0)) {
      return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) return false;
    const std::error_code error = LastError();
    throw FileSystemError("remove", path, error);
  }

  bool Rename(const Path& from, const Path& to) override {
    const Place source(from, Reach::Name);
    const Place target(to, Reach::Name);
    if (RenameAt(source, target) == 0) return true;
    return errno == EXDEV && MoveBetweenVolumes(from, source, to, target);
  }

  std::error_code Replace(const Path& from, const Path& to) override {
    const Place source(from, Reach::Name);
    const Place target(to, Reach::Name);
    if (RenameAt(source, target) == 0) return {};
    return LastError();
  }

  bool SyncDirectory(const Path& directory) override {
    const Place place(directory, Reach::Thing);
    const int descriptor =
        Uninterrupted([&] { return OpenAt(place, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor < 0) return false;
    const bool synced = Uninterrupted([descriptor] { return fsync(descriptor); }) == 0;
    close(descriptor);
    return synced;
  }

  bool CreateDirectory(const Path& path) override {
    constexpr mode_t kAllPermissions = 0777;
    return !Exists(path) && MakeDirectoryAt(Place(path, Reach::Name), kAllPermissions) == 0;
  }

  FolderHandle OpenFolder(const Path& path) override {
    return OpenHeldFolder(path, FolderSteps::System());
  }

  FolderHandle CreatePrivateFolder(const Folder& parent, const Path& name,
                                   std::error_code& error) override {
    return CreateHeldPrivateFolder(parent, name, FolderSteps::System(), error);
  }

  bool CreateDirectories(const Path& path) override {
    if (Exists(path)) return false;
    if (!Place(path, Reach::Thing).IsHeld()) {
      std::error_code error;
      return fs::create_directories(path.Native(), error);
    }
    return CreateBelowHeldFolder(path);
  }

 private:
  // Makes each missing directory of `path` that lies below the held folder that it is in.
  static bool CreateBelowHeldFolder(const Path& path) {
    constexpr mode_t kAllPermissions = 0777;
    bool created = false;
    Path prefix;
    for (const Path& element : path) {
      prefix.Append(element);
      const Place place(prefix, Reach::Thing);
      if (!place.IsHeld()) continue;
      struct stat status {};
      if (StatAt(place, status, /*followLinks=*/true) == 0) {
        if (!S_ISDIR(status.st_mode)) return false;
        continue;
      }
      if (errno != ENOENT || MakeDirectoryAt(place, kAllPermissions) != 0) return false;
      created = true;
    }
    return created;
  }

  bool IsLinkedDirectory(const Path& path) { return IsDirectory(path) && IsSymlink(path); }
};

// Never destroyed, so that a cache which a static object owns can still close its models at exit.
union ImmortalFileSystem {
  constexpr ImmortalFileSystem() : instance() {}
  ~ImmortalFileSystem() {}

  OsFileSystem instance;
};

}  // namespace

FileSystem& FileSystem::Default() {
  static ImmortalFileSystem fileSystem;
  return fileSystem.instance;
}

}  // namespace ZR::Store
