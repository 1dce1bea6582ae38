#include "store/files/staged_file.h"

#include <exception>

#include "store/files/unique_id.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// How many names are tried before the folder is taken to hold every name that could be made.
constexpr int kNameAttempts = 100;

// A name that can't even be looked up is one that the file can't be made under either, and the
// caller that tries to is the one that reports it.
bool IsHeld(FileSystem& fileSystem, const Path& path) {
  try {
    return fileSystem.Exists(path);
  } catch (const FileSystemError&) {
    return false;
  }
}

}  // namespace

StagedFile::StagedFile(FileSystem& fileSystem, const Path& target)
    : fileSystem_(fileSystem), target_(target) {
  // A file that holds the name already is somebody's, and must neither be emptied nor removed.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path_ = target.ParentPath() / (UniqueIdText() + ".writing");
    if (!IsHeld(fileSystem_, path_)) return;
  }
  throw Exception("Could not create: " + path_.ToUtf8());
}

StagedFile::~StagedFile() {
  if (committed_) return;
  try {
    fileSystem_.Remove(path_);
  } catch (const std::exception&) {
    // Whatever stopped the writing is the failure to report.
  }
}

bool StagedFile::Commit() {
  committed_ = fileSystem_.Rename(path_, target_);
  return committed_;
}

}  // namespace ZR::Store
