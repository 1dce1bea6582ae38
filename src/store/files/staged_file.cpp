#include "store/files/staged_file.h"

#include <exception>

#include "store/files/unique_id.h"

namespace ZR::Store {

StagedFile::StagedFile(FileSystem& fileSystem, const Path& target)
    : fileSystem_(fileSystem),
      target_(target),
      path_(target.ParentPath() / (UniqueIdText() + ".writing")) {}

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
