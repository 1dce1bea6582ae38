#pragma once

#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

// A file that takes the place of `target` only once it is whole. It is written under a new name in
// the target's folder, and renamed over the target as the last step, so that until then the target
// holds what it held and nobody finds part of the new file there. A staged file that was not
// committed is removed with this object.
class StagedFile {
 public:
  // Throws Exception when it finds no free name.
  StagedFile(FileSystem& fileSystem, const Path& target);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Where the new file is to be written. Nothing is there yet.
  const Path& GetPath() const { return path_; }

  // Renames the staged file, which nobody may have open, over the target. False when that fails.
  bool Commit();

 private:
  FileSystem& fileSystem_;
  Path target_;
  Path path_;
  bool committed_ = false;
};

}  // namespace ZR::Store
