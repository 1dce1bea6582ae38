#pragma once

#include <linux/magic.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "zr/store/file_system.h"

namespace ZR::Testing {

enum class FileOperation {
  Create,  // Creating a directory or a private folder, opening a file with `create`, or CreateNew.
  Open,    // Opening a file without `create`, OpenExistingForWrite, or OpenFolder.
  Read,
  Write,       // Also SetEnd.
  Sync,        // Flushing a file or a directory to the device.
  Mode,        // Setting a file's permissions, or its owner and group.
  AccessList,  // Setting a file's access ACL.
  Seek,
  Size,
  Status,   // File::Status of an open file: what tells it from a file put at its name.
  Close,    // Of a file that is open for writing. It closes all the same, but reports a lost write.
  Rename,   // Also Replace.
  Remove,   // Also RemoveAll.
  Inspect,  // What is at a path: by its device and inode, the store tells what a name now names.
  List,
};

// Which operations fail. An operation matches when it has the given kind and file name; whatever is
// left out matches everything.
//
//   fileSystem.Inject({.nth = n});                                // the nth operation, once
//   fileSystem.Inject({.nth = n, .fromThenOn = true});            // and every later one
//   fileSystem.Inject({.operation = FileOperation::Write, .fileName = "_digest.zri"});
struct FileFault {
  std::optional<FileOperation> operation = std::nullopt;
  // The last element of the path; for a rename, of either path.
  std::string fileName = {};
  // Counts the matching operations since the fault was injected, from 1.
  size_t nth = 1;
  bool fromThenOn = false;
  // A failing read or write transfers the first half of its bytes, in place of none.
  bool shortTransfer = false;
  // In place of failing, the operation ends the process with SIGKILL.
  bool killsProcess = false;
  // The reason that a failing Replace gives.
  std::errc replaceError = std::errc::io_error;
};

// The default file system, with failures on request. Each operation fails as the real one would:
// by its result, which is a null folder for OpenFolder and CreatePrivateFolder and nothing for
// Status, or for Remove and Inspect by a FileSystemError (EIO). Inspect is counted wherever it is
// called; other queries, such as Exists, are neither counted nor failed. The folders that it gives
// are the default file system's, which reaches the paths below them through them; the operations
// on those paths are counted and failed here as any others. It must outlive its files, and one
// thread uses it at a time.
class FaultyFileSystem final : public Store::FileSystem {
 public:
  // Adds to the faults that are in force.
  void Inject(FileFault fault) { faults_.push_back({.fault = std::move(fault)}); }
  // Drops every fault and the hook, and zeroes the counts.
  void Reset() { *this = {}; }

  // Called with the path of each File that NewFile makes, once it is made: where a test acts
  // between the steps of the code that it tests.
  std::function<void(const Store::Path&)> onNewFile;
  // Called with each operation that is counted, and the path of its file, before it is tried.
  std::function<void(FileOperation, const Store::Path&)> onOperation;

  // A volume that keeps no owner or mode: each folder that is held or made, and each file that it
  // makes to ask the volume, comes back with the volume's owner, group and permissions, a change of
  // its mode does nothing or is refused, and the volume tells its type as statfs does: FUSE's, or
  // one that a test makes up. Or one that keeps owners and modes, as a local disk does, where only
  // the folders come back so: as one that somebody else put at the name would, but for a folder
  // made to ask the volume, which comes back as it was made. Or one that keeps owners and modes but
  // gives every folder its own permissions, whatever is asked, as a share that forces a mode on
  // folders does: each folder comes back with them until it is given a mode.
  struct Volume {
    // A type that no system gives a volume: one that can be told by what it does alone.
    static constexpr int64_t kUnknownType = 0x2b2b2b2b;

    // All of a user whom the volume only reports, and whom nothing acts as.
    static Volume OfAnotherUser(int64_t type = FUSE_SUPER_MAGIC) {
      const uint32_t other = geteuid() + 1;
      return {.owner = other, .group = other, .type = type};
    }
    // All of the process's user, with `permissions`.
    static Volume OfTheUser(uint32_t permissions, int64_t type = kUnknownType) {
      return {.owner = geteuid(), .group = getegid(), .permissions = permissions, .type = type};
    }
    // The same look for folders, on a volume that keeps the owners and modes of what is made.
    Volume KeepingOwnersAndModes() const {
      Volume volume = *this;
      volume.keepsOwnersAndModes = true;
      return volume;
    }
    // All of the process's user, on a volume that keeps owners and modes, but makes every folder
    // with `permissions`.
    static Volume MakingFoldersWith(uint32_t permissions, int64_t type = kUnknownType) {
      Volume volume = OfTheUser(permissions, type).KeepingOwnersAndModes();
      volume.makesFoldersWithItsMode = true;
      return volume;
    }

    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t permissions = 0777;
    int64_t type = FUSE_SUPER_MAGIC;
    // What a change of mode fails with; 0 where it does nothing.
    int modeRefusal = 0;
    bool keepsOwnersAndModes = false;
    bool makesFoldersWithItsMode = false;
  };
  // Where it is set, the folders that this file system holds and makes are on such a volume.
  std::optional<Volume> standInVolume;

  // How many operations were tried, and how many of them were made to fail.
  size_t OperationCount() const;
  size_t OperationCount(FileOperation operation) const;
  size_t FailureCount() const { return failureCount_; }

  Store::FileHandle NewFile(const Store::Path& path) override;
  Store::FileHandle NewEmptyFile() override;
  Store::Path Normalize(const Store::Path& path) override { return Default().Normalize(path); }
  bool Exists(const Store::Path& path) override { return Default().Exists(path); }
  bool IsDirectory(const Store::Path& path) override { return Default().IsDirectory(path); }
  bool IsRegularFile(const Store::Path& path) override { return Default().IsRegularFile(path); }
  bool IsSymlink(const Store::Path& path) override { return Default().IsSymlink(path); }
  bool IsEmpty(const Store::Path& directory) override { return Default().IsEmpty(directory); }
  Store::FileStatus Inspect(const Store::Path& path) override;
  Store::Path ReadLink(const Store::Path& link) override { return Default().ReadLink(link); }
  bool MayWrite(const Store::Path& path) override { return Default().MayWrite(path); }
  uint32_t UserId() override { return Default().UserId(); }
  Store::AccessList ReadAccessList(const Store::Path& path) override {
    return Default().ReadAccessList(path);
  }
  bool List(const Store::Path& directory, std::vector<Store::Path>& entries) override;
  bool RemoveAll(const Store::Path& path) override;
  bool Remove(const Store::Path& path) override;
  bool Rename(const Store::Path& from, const Store::Path& to) override;
  std::error_code Replace(const Store::Path& from, const Store::Path& to) override;
  bool SyncDirectory(const Store::Path& directory) override;
  bool CreateDirectory(const Store::Path& path) override;
  Store::FolderHandle OpenFolder(const Store::Path& path) override;
  Store::FolderHandle CreatePrivateFolder(const Store::Folder& parent, const Store::Path& name,
                                          std::error_code& error) override;
  bool CreateDirectories(const Store::Path& path) override;

 private:
  class FaultyFile;
  class FaultySteps;

  struct InjectedFault {
    FileFault fault;
    size_t matchCount = 0;
  };

  // Counts an operation, and returns the fault that fails it, if any. Allocates nothing.
  const FileFault* Strike(FileOperation operation, const Store::Path& path,
                          const Store::Path& otherPath = {}) noexcept;

  std::vector<InjectedFault> faults_;
  std::array<size_t, static_cast<size_t>(FileOperation::List) + 1> operationCounts_ = {};
  size_t failureCount_ = 0;
};

}  // namespace ZR::Testing
