#include "store/files/model_file_names.h"

#include "zr/store/file_system.h"

namespace ZR::Store {

bool HoldsDigest(FileSystem& fileSystem, const Path& directory) {
  return fileSystem.Exists(directory / kDigestFileName) ||
         fileSystem.Exists(directory / kOldDigestFileName);
}

}  // namespace ZR::Store
