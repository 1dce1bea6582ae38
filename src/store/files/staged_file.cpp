#include "store/files/staged_file.h"

#include <exception>

#include "store/files/unique_id.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// How many names are tried before the folder is taken to hold every name that could be made.
constexpr int kNameAttempts = 100;

}  // namespace

StagedFile::StagedFile(FileSystem& fileSystem, const Path& target)
    : fileSystem_(fileSystem), target_(target) {
  // A file that holds the name already is somebody's, and must neither be emptied nor removed.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path_ = target.ParentPath() / (UniqueIdText() + ".writing");
    if (!fileSystem_.Exists(path_)) return;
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
