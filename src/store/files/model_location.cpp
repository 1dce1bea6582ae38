/*
 * Opens a model's files from a directory or out of a bundle, whose index LoadBundleIndex has to
 * read before OpenFile hands it to the entry files.
 */
#include "store/files/model_location.h"

#include <utility>

#include "store/bundle/bundle_index.h"

namespace ZR::Store {

ModelLocation::ModelLocation(FileSystem& fileSystem, Path path, bool readOnly, bool bundle)
    : fileSystem_(&fileSystem), path_(std::move(path)), readOnly_(readOnly), bundle_(bundle) {}

bool ModelLocation::LoadBundleIndex() {
  if (!bundle_) return true;
  // A failed read leaves the index null, so the next call tries again; a loaded one is kept.
  if (!index_) index_ = ReadBundleIndex(path_, *fileSystem_);
  return index_ != nullptr;
}

bool ModelLocation::OpenFile(FileHandle& handle, std::string_view name) const {
  if (handle && handle->IsOpen()) return false;

  if (bundle_) {
    handle = NewBundleEntryFile(index_, name);
    handle->SetPath(path_ / name);
    handle->OpenForRead(/*create=*/false);
  } else {
    handle = fileSystem_->NewFile(path_ / name);
    handle->Open(readOnly_, /*create=*/true, /*truncate=*/false);
  }
  return handle->IsOpen();
}

}  // namespace ZR::Store
