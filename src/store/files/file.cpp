/*
 * Guards the operating system's file calls with a state, so that a call which the state does not
 * allow returns its failure value without reaching the system. The opening methods close whatever
 * was open, then keep the outcome in state_, where an empty path counts as Failed. Reading and
 * seeking need an open file; writing and changing attributes need one open for writing.
 */
#include "zr/store/file.h"

namespace ZR::Store {

FileState File::Open(bool readOnly, bool create, bool truncate) {
  // A file already open in the mode asked for is left as it is, so `create` and `truncate` have no
  // effect then.
  if (state_ == (readOnly ? FileState::OpenForRead : FileState::OpenForWrite)) return state_;
  Close();
  state_ = path_.IsEmpty() ? FileState::Failed : OpenOs(readOnly, create, truncate);
  return state_;
}

FileState File::CreateNew(uint32_t permissions) {
  Close();
  state_ = path_.IsEmpty() ? FileState::Failed : CreateNewOs(permissions);
  return state_;
}

FileState File::OpenExistingForWrite() {
  if (state_ == FileState::OpenForWrite) return state_;
  Close();
  state_ = path_.IsEmpty() ? FileState::Failed : OpenExistingForWriteOs();
  return state_;
}

// A file that isn't open counts as intact. The state becomes Closed even when CloseOs fails, so
// only the first Close reports the failure.
bool File::Close() noexcept {
  const bool intact = !IsOpen() || CloseOs();
  state_ = FileState::Closed;
  return intact;
}

size_t File::Read(void* buffer, size_t size) {
  return IsOpen() && size > 0 ? ReadOs(buffer, size) : 0;
}

size_t File::Write(const void* buffer, size_t size) {
  return state_ == FileState::OpenForWrite && size > 0 ? WriteOs(buffer, size) : 0;
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  return IsOpen() ? SeekOs(offset, origin) : -1;
}

int64_t File::Size() { return IsOpen() ? SizeOs() : -1; }

bool File::SetEnd() { return state_ == FileState::OpenForWrite && SetEndOs(); }

bool File::Flush() { return state_ == FileState::OpenForWrite && FlushOs(); }

bool File::SetPermissions(uint32_t permissions) {
  return state_ == FileState::OpenForWrite && SetPermissionsOs(permissions);
}

bool File::SetOwner(uint32_t owner, uint32_t group) {
  return state_ == FileState::OpenForWrite && SetOwnerOs(owner, group);
}

bool File::SetAccessList(const AccessList& list) {
  return state_ == FileState::OpenForWrite && SetAccessListOs(list);
}

bool File::ShowsAccessLists() { return IsOpen() && ShowsAccessListsOs(); }

std::optional<FileStatus> File::Status() { return IsOpen() ? StatusOs() : std::nullopt; }

void File::SetPath(const Path& path) { path_ = path.Absolute(); }

}  // namespace ZR::Store
