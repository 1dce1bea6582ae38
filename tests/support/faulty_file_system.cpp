/*
 * Passes file work on to the default file system, but counts the operations and makes chosen ones
 * fail. Strike decides: the wrappers ask it before they act, and it matches the operation and its
 * paths against the faults that the test has set. Files are wrapped by FaultyFile, and the folder
 * functions get FaultySteps, so that the single steps inside them can fail too. Both refer back to
 * the file system for its faults, counts and hooks, so it must outlive the files that it hands
 * out.
 */
#include "support/faulty_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <numeric>
#include <string_view>
#include <utility>

#include "store/files/held_folders.h"

namespace ZR::Testing {

using Store::FileHandle;
using Store::FileState;
using Store::Path;
using Store::SeekOrigin;

namespace {

// Compares the last component alone: "a/b" has the name "b". Without a slash, rfind gives npos,
// and adding 1 wraps to 0, so the whole text is the name.
bool HasFileName(const Path& path, std::string_view name) {
  const std::string_view text = path.CStr();
  return text.substr(text.rfind('/') + 1) == name;
}

}  // namespace

// Owns a real file of the default file system and repeats on it what the base class asks for. The
// base class and the real file each keep their own state, so both have to be opened and closed.
class FaultyFileSystem::FaultyFile final : public Store::File {
 public:
  explicit FaultyFile(FaultyFileSystem& owner) : owner_(owner), real_(Default().NewEmptyFile()) {}
  // The close can't be left to the base class: once its destructor runs, a virtual call no longer
  // reaches CloseOs here, and real_ is gone.
  ~FaultyFile() override { Close(); }

 private:
  // Counts the operation even when nothing fails, so it may be called just once for each.
  bool Fails(FileOperation operation) { return owner_.Strike(operation, GetPath()) != nullptr; }

  // A struck transfer moves nothing, or half if the fault is a short one: of 10 bytes 5, and of a
  // single byte none. The real file is still called, with the smaller size.
  size_t SizeToTransfer(FileOperation operation, size_t size) {
    const FileFault* const fault = owner_.Strike(operation, GetPath());
    if (fault == nullptr) return size;
    return fault->shortTransfer ? size / 2 : 0;
  }

  FileState OpenOs(bool readOnly, bool create, bool truncate) override {
    if (Fails(create ? FileOperation::Create : FileOperation::Open)) return FileState::Failed;
    // The real file was made without a path and gets it here, once the fault has let the call
    // through.
    real_->SetPath(GetPath());
    return real_->Open(readOnly, create, truncate);
  }

  FileState CreateNewOs(uint32_t permissions) override {
    if (Fails(FileOperation::Create)) return FileState::Failed;
    real_->SetPath(GetPath());
    return real_->CreateNew(permissions);
  }

  FileState OpenExistingForWriteOs() override {
    if (Fails(FileOperation::Open)) return FileState::Failed;
    real_->SetPath(GetPath());
    return real_->OpenExistingForWrite();
  }

  bool CloseOs() noexcept override {
    // Only the close of a file open for writing counts as a Close and can fail. The real file is
    // closed in either case, so a struck close leaks no descriptor; it just reports failure, as
    // when the last write is lost.
    const bool lostWrite = State() == FileState::OpenForWrite && Fails(FileOperation::Close);
    return real_->Close() && !lostWrite;
  }

  int64_t SeekOs(int64_t offset, SeekOrigin origin) override {
    return Fails(FileOperation::Seek) ? -1 : real_->Seek(offset, origin);
  }

  int64_t SizeOs() override { return Fails(FileOperation::Size) ? -1 : real_->Size(); }

  size_t ReadOs(void* buffer, size_t size) override {
    return real_->Read(buffer, SizeToTransfer(FileOperation::Read, size));
  }

  size_t WriteOs(const void* buffer, size_t size) override {
    return real_->Write(buffer, SizeToTransfer(FileOperation::Write, size));
  }

  // A change of the end counts as a Write and a flush as a Sync, so faults for those operations
  // strike here too.
  bool SetEndOs() override { return !Fails(FileOperation::Write) && real_->SetEnd(); }
  bool FlushOs() override { return !Fails(FileOperation::Sync) && real_->Flush(); }

  bool SetPermissionsOs(uint32_t permissions) override {
    return !Fails(FileOperation::Mode) && real_->SetPermissions(permissions);
  }

  bool SetOwnerOs(uint32_t owner, uint32_t group) override {
    return !Fails(FileOperation::Mode) && real_->SetOwner(owner, group);
  }

  bool SetAccessListOs(const Store::AccessList& list) override {
    return !Fails(FileOperation::AccessList) && real_->SetAccessList(list);
  }

  // Passed on without Strike: it is not counted, and no fault can hit it.
  bool ShowsAccessListsOs() override { return real_->ShowsAccessLists(); }

  std::optional<Store::FileStatus> StatusOs() override {
    return Fails(FileOperation::Status) ? std::nullopt : real_->Status();
  }

  FaultyFileSystem& owner_;
  FileHandle real_;
};

size_t FaultyFileSystem::OperationCount() const {
  return std::reduce(operationCounts_.begin(), operationCounts_.end());
}

size_t FaultyFileSystem::OperationCount(FileOperation operation) const {
  return operationCounts_[static_cast<size_t>(operation)];
}

FileHandle FaultyFileSystem::NewFile(const Path& path) {
  FileHandle file = NewEmptyFile();
  file->SetPath(path);
  // The hook sees the path as the file keeps it. A file made by NewEmptyFile directly doesn't
  // reach the hook.
  if (onNewFile) onNewFile(file->GetPath());
  return file;
}

FileHandle FaultyFileSystem::NewEmptyFile() { return std::make_unique<FaultyFile>(*this); }

Store::FileStatus FaultyFileSystem::Inspect(const Path& path) {
  if (Strike(FileOperation::Inspect, path)) {
    // Inspect and Remove report a fault by throwing, unlike List, RemoveAll and Rename, which
    // return false.
    throw Store::FileSystemError("symlink_status", path, std::make_error_code(std::errc::io_error));
  }
  return Default().Inspect(path);
}

bool FaultyFileSystem::List(const Path& directory, std::vector<Path>& entries) {
  return !Strike(FileOperation::List, directory) && Default().List(directory, entries);
}

bool FaultyFileSystem::RemoveAll(const Path& path) {
  return !Strike(FileOperation::Remove, path) && Default().RemoveAll(path);
}

bool FaultyFileSystem::Remove(const Path& path) {
  if (Strike(FileOperation::Remove, path)) {
    throw Store::FileSystemError("remove", path, std::make_error_code(std::errc::io_error));
  }
  return Default().Remove(path);
}

bool FaultyFileSystem::Rename(const Path& from, const Path& to) {
  // Both paths are given, so a fault for a file name strikes whether the file is moved away or
  // moved into place.
  return !Strike(FileOperation::Rename, from, to) && Default().Rename(from, to);
}

std::error_code FaultyFileSystem::Replace(const Path& from, const Path& to) {
  if (const FileFault* fault = Strike(FileOperation::Rename, from, to)) {
    // The fault chooses the error here, so a test can try callers that treat some errors of a
    // replacement differently.
    return std::make_error_code(fault->replaceError);
  }
  return Default().Replace(from, to);
}

bool FaultyFileSystem::SyncDirectory(const Path& directory) {
  return !Strike(FileOperation::Sync, directory) && Default().SyncDirectory(directory);
}

bool FaultyFileSystem::CreateDirectory(const Path& path) {
  return !Strike(FileOperation::Create, path) && Default().CreateDirectory(path);
}

// The steps that the default file system takes to hold and make folders, counted and failed here:
// the open of the current directory as an Open, what a new folder and its parent are and the
// volume's test as Inspects, the reading of a new folder as a Read, a change of mode as a Mode, the
// file that asks the volume as a Create, and the take-away of a refused folder or of that file as a
// Remove.
class FaultyFileSystem::FaultySteps final : public Store::FolderSteps {
 public:
  explicit FaultySteps(FaultyFileSystem& owner) : owner_(owner) {}

 private:
  using System = Store::FolderSteps;

  // Fails the way a system call does, with errno set and -1 returned.
  int Fail() {
    errno = EIO;
    return -1;
  }

  int OpenCurrentDirectory(const Path& path) override {
    return owner_.Strike(FileOperation::Open, path) ? Fail() : System::OpenCurrentDirectory(path);
  }

  int Inspect(int descriptor, const Path& path, struct stat& status) override {
    if (owner_.Strike(FileOperation::Inspect, path)) return Fail();
    // The real status is read first, since HasTheLook needs the true type and inode; only then is
    // the volume's look laid over it.
    if (System::Inspect(descriptor, path, status) != 0) return -1;
    const std::optional<Volume>& volume = owner_.standInVolume;
    if (volume && (!volume->keepsOwnersAndModes || HasTheLook(status))) {
      status.st_uid = volume->owner;
      status.st_gid = volume->group;
      // The type bits stay, so a folder remains one: 040755 with permissions 0777 becomes 040777.
      status.st_mode = (status.st_mode & S_IFMT) | volume->permissions;
    }
    return 0;
  }

  int SetMode(int descriptor, const Path& path, mode_t mode) override {
    if (owner_.Strike(FileOperation::Mode, path)) return Fail();
    const std::optional<Volume>& volume = owner_.standInVolume;
    if (!volume || volume->keepsOwnersAndModes) {
      if (System::SetMode(descriptor, path, mode) != 0) return -1;
      struct stat status {};
      // Only folders: the inode of a file that is gone may come back as a folder's.
      if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) givenAMode_.Add(status);
      return 0;
    }
    if (volume->modeRefusal == 0) return 0;
    errno = volume->modeRefusal;
    return -1;
  }

  int MakeFolder(int parent, const char* name, const Path& path) override {
    if (owner_.Strike(FileOperation::Create, path)) return Fail();
    if (System::MakeFolder(parent, name, path) != 0) return -1;
    struct stat status {};
    // Remembered by its inode so that HasTheLook can tell it from other folders, as its path may
    // be reached in more than one way.
    if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0) madeToAsk_.Add(status);
    return 0;
  }

  int VolumeType(int descriptor, const Path& path, int64_t& type) override {
    if (owner_.Strike(FileOperation::Inspect, path)) return Fail();
    if (!owner_.standInVolume) return System::VolumeType(descriptor, path, type);
    type = owner_.standInVolume->type;
    return 0;
  }

  ssize_t ReadEntries(int descriptor, const Path& path, char* buffer, size_t size) override {
    return owner_.Strike(FileOperation::Read, path)
               ? Fail()
               : System::ReadEntries(descriptor, path, buffer, size);
  }

  int RemoveFolder(int parent, const char* name, const Path& path) override {
    return owner_.Strike(FileOperation::Remove, path) ? Fail()
                                                      : System::RemoveFolder(parent, name, path);
  }

  int MakeFile(int parent, const char* name, const Path& path) override {
    return owner_.Strike(FileOperation::Create, path) ? Fail()
                                                      : System::MakeFile(parent, name, path);
  }

  int RemoveFile(int parent, const char* name, const Path& path) override {
    return owner_.Strike(FileOperation::Remove, path) ? Fail()
                                                      : System::RemoveFile(parent, name, path);
  }

  // Some folders, by their device and inode, without allocating.
  class Folders {
   public:
    void Add(const struct stat& status) {
      // At most four folders are kept, and Holds answers false for a later one. The steps object
      // lives for one OpenFolder or CreatePrivateFolder call, so the lists start empty each time.
      if (count_ < folders_.size()) folders_[count_++] = {status.st_dev, status.st_ino};
    }
    bool Holds(const struct stat& status) const {
      return std::find(folders_.begin(), folders_.begin() + count_,
                       std::pair{status.st_dev, status.st_ino}) != folders_.begin() + count_;
    }

   private:
    std::array<std::pair<dev_t, ino_t>, 4> folders_ = {};
    size_t count_ = 0;
  };

  // Whether what a volume that keeps owners and modes shows has the volume's look: a folder, but
  // for one made to ask the volume; or, on one that makes every folder with its own mode, a folder
  // until it is given a mode.
  bool HasTheLook(const struct stat& status) const {
    if (!S_ISDIR(status.st_mode)) return false;
    return owner_.standInVolume->makesFoldersWithItsMode ? !givenAMode_.Holds(status)
                                                         : !madeToAsk_.Holds(status);
  }

  FaultyFileSystem& owner_;
  Folders madeToAsk_;
  Folders givenAMode_;
};

Store::FolderHandle FaultyFileSystem::OpenFolder(const Path& path) {
  // Counts as an Open besides the steps inside: if OpenCurrentDirectory is then called for the
  // same path, it is a second Open, which the nth of a fault has to allow for.
  if (Strike(FileOperation::Open, path)) return nullptr;
  FaultySteps steps(*this);
  return Store::OpenHeldFolder(path, steps);
}

// The folder is the default file system's, and so are the paths below it, which this one's files
// and removals reach through it.
Store::FolderHandle FaultyFileSystem::CreatePrivateFolder(const Store::Folder& parent,
                                                          const Path& name,
                                                          std::error_code& error) {
  // The fault is matched against the new folder's full path, so its name is the one to give, not
  // the parent's.
  if (Strike(FileOperation::Create, parent.GetPath() / name)) {
    error = std::make_error_code(std::errc::io_error);
    return nullptr;
  }
  FaultySteps steps(*this);
  return Store::CreateHeldPrivateFolder(parent, name, steps, error);
}

bool FaultyFileSystem::CreateDirectories(const Path& path) {
  // One Create, however many folders the path needs.
  return !Strike(FileOperation::Create, path) && Default().CreateDirectories(path);
}

// The one place where faults are decided. The operation has not been done yet when this runs, and
// a null result tells the caller to go ahead. As it is noexcept, a hook that throws ends the
// process.
const FileFault* FaultyFileSystem::Strike(FileOperation operation, const Path& path,
                                          const Path& otherPath) noexcept {
  // The hook runs before the count goes up, so a count that it reads doesn't include the operation
  // at hand.
  if (onOperation) onOperation(operation, path);
  ++operationCounts_[static_cast<size_t>(operation)];
  const FileFault* struck = nullptr;
  // The loop goes on after a hit, so that the other faults keep counting their matches. If several
  // strike at once, the last in the list is returned.
  for (auto& [fault, matchCount] : faults_) {
    // A fault without an operation matches all of them, and below, one without a file name matches
    // all paths.
    if (fault.operation.value_or(operation) != operation) continue;
    if (!fault.fileName.empty() && !HasFileName(path, fault.fileName) &&
        !HasFileName(otherPath, fault.fileName)) {
      continue;
    }
    ++matchCount;
    // With nth = 3, the third match alone is struck; with fromThenOn, the third and all later
    // ones. Matches count from 1, so an nth of 0 strikes nothing unless fromThenOn is set.
    if (matchCount == fault.nth || (fault.fromThenOn && matchCount > fault.nth)) struck = &fault;
  }
  if (struck == nullptr) return nullptr;
  // SIGKILL can't be caught, so no destructor or handler tidies up: the files stay as they were
  // just before this operation.
  if (struck->killsProcess) std::raise(SIGKILL);
  ++failureCount_;
  // Points into faults_, so it holds only as long as that list is not changed.
  return struck;
}

}  // namespace ZR::Testing
