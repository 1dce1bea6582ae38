#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string_view>

#include "base/scope_exit.h"
#include "store/files/os_file.h"
#include "store/files/uninterrupted.h"
#include "zr/store/file_system.h"

// Directories are read through the C library: std::filesystem's iterators allocate inside noexcept
// functions, and would end the host's process when memory runs out.

namespace ZR::Store {
namespace {

namespace fs = std::filesystem;

std::error_code LastError() { return {errno, std::generic_category()}; }

enum class Links { Follow, Keep };

fs::file_type TypeOf(const Path& path, const char* operation, Links links = Links::Follow) {
  std::error_code error;
  const fs::file_status status = links == Links::Follow ? fs::status(path.Native(), error)
                                                        : fs::symlink_status(path.Native(), error);
  if (!fs::status_known(status)) throw FileSystemError(operation, path, error);
  return status.type();
}

// Calls `visit` with each name in a directory for as long as it returns true.
template <typename Visit>
std::error_code ForEachName(const Path& directory, Visit visit) {
  DIR* const stream = opendir(directory.CStr());
  if (stream == nullptr) return LastError();
  const ScopeExit closeStream([stream] { closedir(stream); });
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(stream);
    if (entry == nullptr) return LastError();
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && !visit(name)) return {};
  }
}

// Removes a directory that holds only files. Unlike opendir, it allocates nothing.
bool RemoveFlatDirectory(const Path& path) {
  const int directory = open(path.CStr(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return false;
  const ScopeExit closeDirectory([directory] { close(directory); });

  alignas(dirent64) std::array<char, 4096> entries;
  for (ssize_t size; (size = getdents64(directory, entries.data(), entries.size())) > 0;) {
    for (const char* next = entries.data(); next < entries.data() + size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(next);
      unlinkat(directory, entry->d_name, 0);
      next += entry->d_reclen;
    }
  }
  return rmdir(path.CStr()) == 0;
}

bool MoveBetweenVolumes(const Path& from, const Path& to) {
  std::error_code error;
  return fs::copy_file(from.Native(), to.Native(), fs::copy_options::overwrite_existing, error) &&
         fs::remove(from.Native(), error);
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

  bool Exists(const Path& path) override {
    return TypeOf(path, "exists") != fs::file_type::not_found;
  }

  bool IsDirectory(const Path& path) override {
    return TypeOf(path, "status") == fs::file_type::directory;
  }

  bool IsRegularFile(const Path& path) override {
    return TypeOf(path, "status") == fs::file_type::regular;
  }

  bool IsSymlink(const Path& path) override {
    return TypeOf(path, "symlink_status", Links::Keep) == fs::file_type::symlink;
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
    struct stat status {};
    if (lstat(path.CStr(), &status) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return {};
      const std::error_code error = LastError();
      throw FileSystemError("symlink_status", path, error);
    }
    return StatusFrom(status);
  }

  Path ReadLink(const Path& link) override {
    std::error_code error;
    const fs::path text = fs::read_symlink(link.Native(), error);
    if (error) throw FileSystemError("read_symlink", link, error);
    return Path(text.native());
  }

  bool MayWrite(const Path& path) override {
    return faccessat(AT_FDCWD, path.CStr(), W_OK, AT_EACCESS) == 0;
  }

  uint32_t UserId() override { return geteuid(); }

  AccessList ReadAccessList(const Path& path) override {
    AccessList list;
    // The list may grow between the question of its size and the reading.
    for (;;) {
      const ssize_t size = lgetxattr(path.CStr(), kAccessListAttribute, nullptr, 0);
      if (size >= 0) {
        list.encoded.resize(static_cast<size_t>(size));
        const ssize_t read =
            lgetxattr(path.CStr(), kAccessListAttribute, list.encoded.data(), list.encoded.size());
        if (read >= 0) {
          list.encoded.resize(static_cast<size_t>(read));
          return list;
        }
      }
      if (errno == ENODATA || errno == ENOTSUP) return {};
      if (errno != ERANGE) {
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

  bool RemoveAll(const Path& path) override {
    constexpr int kMaxOpenDirectories = 16;
    const auto removeEntry = [](const char* entry, const struct stat*, int, FTW*) {
      return std::remove(entry);
    };
    // Contents go before their directory, and links are not followed.
    if (nftw(path.CStr(), removeEntry, kMaxOpenDirectories, FTW_DEPTH | FTW_PHYS) == 0) return true;
    // A conversion that has run out of memory must still be able to take its folder away.
    return errno == ENOMEM && RemoveFlatDirectory(path);
  }

  bool Remove(const Path& path) override {
    if (std::remove(path.CStr()) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    const std::error_code error = LastError();
    throw FileSystemError("remove", path, error);
  }

  bool Rename(const Path& from, const Path& to) override {
    if (std::rename(from.CStr(), to.CStr()) == 0) return true;
    return errno == EXDEV && MoveBetweenVolumes(from, to);
  }

  std::error_code Replace(const Path& from, const Path& to) override {
    if (std::rename(from.CStr(), to.CStr()) == 0) return {};
    return LastError();
  }

  bool SyncDirectory(const Path& directory) override {
    const int descriptor =
        Uninterrupted([&] { return open(directory.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor < 0) return false;
    const bool synced = Uninterrupted([descriptor] { return fsync(descriptor); }) == 0;
    close(descriptor);
    return synced;
  }

  bool CreateDirectory(const Path& path) override {
    std::error_code error;
    return !Exists(path) && fs::create_directory(path.Native(), error);
  }

  bool CreatePrivateDirectory(const Path& path) override {
    constexpr mode_t kOwnerOnly = 0700;
    return mkdir(path.CStr(), kOwnerOnly) == 0;
  }

  bool CreateDirectories(const Path& path) override {
    std::error_code error;
    return !Exists(path) && fs::create_directories(path.Native(), error);
  }

 private:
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
