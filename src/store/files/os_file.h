#pragma once

#include <sys/stat.h>

#include <optional>

#include "store/files/open_files.h"
#include "zr/store/file.h"

namespace ZR::Store {

// What a status of the system says, in the store's terms.
FileStatus StatusFrom(const struct stat& status);

// The name under which the system keeps a file's access ACL among its extended attributes.
inline constexpr const char* kAccessListAttribute = "system.posix_acl_access";

// A file of the operating system. Readers and writers keep each other out with flock, which binds
// only those who ask for the lock too. A file made by CreateNew takes none.
class OsFile final : public File {
 public:
  ~OsFile() override { Close(); }

 private:
  FileState OpenOs(bool readOnly, bool create, bool truncate) override;
  FileState CreateNewOs(uint32_t permissions) override;
  FileState OpenExistingForWriteOs() override;
  bool CloseOs() noexcept override;
  int64_t SeekOs(int64_t offset, SeekOrigin origin) override;
  int64_t SizeOs() override;
  size_t ReadOs(void* buffer, size_t size) override;
  size_t WriteOs(const void* buffer, size_t size) override;
  bool SetEndOs() override;
  bool FlushOs() override;
  bool SetPermissionsOs(uint32_t permissions) override;
  bool SetOwnerOs(uint32_t owner, uint32_t group) override;
  bool SetAccessListOs(const AccessList& list) override;
  bool ShowsAccessListsOs() override;
  std::optional<FileStatus> StatusOs() override;

  // Opens the path with `flags` for writing, or for reading when they say so.
  FileState OpenWith(int flags, bool truncate);

  int descriptor_ = -1;
  std::optional<CountedOpenFile> counted_;
};

}  // namespace ZR::Store
