#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zr/store/path.h"

namespace ZR::Store {

enum class FileState : uint32_t {
  Closed = 0,
  SharingViolation = 1,  // Someone else has the file open in a way that excludes ours.
  Failed = 2,
  OpenForRead = 3,
  OpenForWrite = 4,  // Such a file can be read too.
};

enum class SeekOrigin : uint32_t { Begin = 0, Current = 1, End = 2 };

// The permission bits that a new file is given, less the process's umask.
constexpr uint32_t kNewFilePermissions = 0666;

enum class FileKind {
  Missing,
  Regular,
  Directory,
  Link,
  Special,  // a device, a FIFO or a socket
};

// What is at a path. Of a missing path, only the kind means anything.
struct FileStatus {
  FileKind kind = FileKind::Missing;
  uint32_t permissions = 0;  // the mode's permission, set-id and sticky bits
  uint32_t owner = 0;
  uint32_t group = 0;
  // Together they tell one file from any other, whatever name it is reached by.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// A file's access ACL, which grants named users and groups what its mode can't name, in the
// system's own encoding. Empty for a file that has none.
struct AccessList {
  std::vector<uint8_t> encoded;

  bool IsEmpty() const { return encoded.empty(); }
};

// An unbuffered stream of bytes, made by a FileSystem. Many readers or one writer may have a file
// open, within one process as between processes, and nobody waits for a turn. Failures show in the
// state and the results, not as exceptions. One thread uses a File at a time.
//
// An implementation supplies the private operations, and closes the file in its destructor.
class File {
 public:
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  // Opens the file at position 0 and returns the new state. A file that is open in the wanted mode
  // stays as it is; one that is open in the other mode is closed first. `create` makes a missing
  // file, also for reading. `truncate` empties a file that is opened for writing.
  FileState Open(bool readOnly, bool create, bool truncate);
  FileState OpenForRead(bool create) { return Open(true, create, false); }
  FileState OpenForWrite(bool create, bool truncate) { return Open(false, create, truncate); }
  // Makes the file and opens it for writing, only where nothing has the name yet, not even a link.
  // Its permission bits are `permissions` less the process's umask.
  FileState CreateNew(uint32_t permissions = kNewFilePermissions);
  // Opens the file that has the name for writing, at position 0 and with its bytes, only where it
  // is there and is not a link.
  FileState OpenExistingForWrite();
  // Always leaves the state Closed. False when the system reports only now that a write was lost.
  bool Close() noexcept;

  FileState State() const { return state_; }
  bool IsOpen() const {
    return state_ == FileState::OpenForRead || state_ == FileState::OpenForWrite;
  }

  // The number of bytes read: less than `size` only at the end of the file or after a failure.
  [[nodiscard]] size_t Read(void* buffer, size_t size);
  // The number of bytes written: less than `size` only after a failure.
  [[nodiscard]] size_t Write(const void* buffer, size_t size);
  // The new position, or -1.
  int64_t Seek(int64_t offset, SeekOrigin origin);
  // The length in bytes, or -1.
  int64_t Size();
  // Makes the current position the end of the file.
  bool SetEnd();
  // Waits until what was written is on the device.
  bool Flush();
  // Of a file that is open for writing: its mode's permission, set-id and sticky bits.
  bool SetPermissions(uint32_t permissions);
  // Of a file that is open for writing: its owner and group, as far as the process may give them.
  // What it may not give stays as it is, and is no failure.
  bool SetOwner(uint32_t owner, uint32_t group);
  // Of a file that is open for writing: its access ACL, in place of the one it has. False where
  // its volume keeps none. An empty list takes away the one it has, if any.
  bool SetAccessList(const AccessList& list);
  // Of an open file: whether its volume shows access lists, so that a file that shows none has
  // none. False where it shows none, or where that can't be told: such a volume may still keep a
  // list that the file was made with, and a change of mode then changes whom that list lets in.
  bool ShowsAccessLists();
  // What the open file is, whatever has its name now. Nothing when the answer can't be had.
  std::optional<FileStatus> Status();

  // Names the file that the next Open() or CreateNew() opens. A relative path is made absolute,
  // which may throw FileSystemError.
  void SetPath(const Path& path);
  const Path& GetPath() const { return path_; }

 protected:
  File() = default;

 private:
  // Called for a file that has a path and is not open.
  virtual FileState OpenOs(bool readOnly, bool create, bool truncate) = 0;
  virtual FileState CreateNewOs(uint32_t permissions) = 0;
  virtual FileState OpenExistingForWriteOs() = 0;
  // Called for an open file.
  virtual bool CloseOs() noexcept = 0;
  virtual int64_t SeekOs(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t SizeOs() = 0;
  virtual size_t ReadOs(void* buffer, size_t size) = 0;
  // Called for a file that is open for writing.
  virtual size_t WriteOs(const void* buffer, size_t size) = 0;
  virtual bool SetEndOs() = 0;
  virtual bool FlushOs() = 0;
  virtual bool SetPermissionsOs(uint32_t permissions) = 0;
  virtual bool SetOwnerOs(uint32_t owner, uint32_t group) = 0;
  virtual bool SetAccessListOs(const AccessList& list) = 0;
  // A file of an implementation that can't tell shows none, which costs a copy at most.
  virtual bool ShowsAccessListsOs() { return false; }
  virtual std::optional<FileStatus> StatusOs() = 0;

  Path path_;
  FileState state_ = FileState::Closed;
};

// Owns a File, and so closes it.
using FileHandle = std::unique_ptr<File>;

}  // namespace ZR::Store
