/*
 * Gives file system errors their texts and removes a stored model from its directory.
 * RemoveModelDirectory deletes only the file names it knows, and then the directory if that leaves
 * it empty. Its result tells whether anything was removed.
 */
#include "zr/store/file_system.h"

#include <fmt/core.h>

#include <string>
#include <system_error>

#include "store/files/model_file_names.h"

namespace ZR::Store {

FileSystemError::FileSystemError(const std::string& operation, const Path& path,
                                 std::error_code code)
    : filesystem_error(operation, path.Native(), code),
      message_(fmt::format("{}: {}: \"{}\"", operation, code.message(), path.CStr())) {}

namespace {

class PrivateFolderCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "private folder"; }

  std::string message(int error) const override {
    switch (static_cast<PrivateFolderError>(error)) {
      case PrivateFolderError::NotTheUsers: return "it belongs to another user";
      case PrivateFolderError::NotPrivate: return "others may enter it";
    }
    return "refused";
  }
};

}  // namespace

std::error_code make_error_code(PrivateFolderError error) {
  // Error categories compare by address and an error_code keeps only a pointer to its category, so
  // there must be one instance that outlives the codes.
  static const PrivateFolderCategory category;
  return {static_cast<int>(error), category};
}

bool RemoveModelDirectory(FileSystem& fileSystem, const Path& directory) {
  const auto removeIfPresent = [&](const Path& path) {
    return fileSystem.Exists(path) && fileSystem.Remove(path);
  };
  if (!fileSystem.IsDirectory(directory)) return removeIfPresent(directory);

  bool removed = false;
  // `|=` evaluates its right side every time, so the remaining names are still tried after one was
  // removed; `||` would stop there.
  for (const char* name : kModelFileNames) removed |= removeIfPresent(directory / name);
  // Left alone, this would bring the removed model back as one whose digest write was cut short.
  removed |= removeIfPresent(directory / kOldDigestFileName);
  if (fileSystem.IsEmpty(directory)) removed |= fileSystem.Remove(directory);
  return removed;
}

}  // namespace ZR::Store
