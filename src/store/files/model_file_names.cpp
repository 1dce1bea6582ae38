/*
 * Tells a model directory by its digest files and trims directory paths to one spelling.
 */
#include "store/files/model_file_names.h"

#include "zr/store/file_system.h"

namespace ZR::Store {

bool HoldsDigest(FileSystem& fileSystem, const Path& directory) {
  return fileSystem.Exists(directory / kDigestFileName) ||
         fileSystem.Exists(directory / kOldDigestFileName);
}

Path WithoutTrailingSeparator(Path directory) {
  while (!directory.HasFilename() || directory.Filename() == ".") {
    Path parent = directory.ParentPath();
    // A root is its own parent; without this check the loop would never end.
    if (parent == directory) break;
    directory = std::move(parent);
  }
  return directory;
}

}  // namespace ZR::Store
