#pragma once

#include <memory>
#include <string_view>

#include "zr/store/file.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

class BundleIndex;

// Where the files of one model lie: in a directory, or in an indexed bundle that is read in place.
// The file system must outlive the location and the files opened through it.
class ModelLocation {
 public:
  // A read-only location with no path.
  explicit ModelLocation(FileSystem& fileSystem) : fileSystem_(&fileSystem) {}
  ModelLocation(FileSystem& fileSystem, Path path, bool readOnly, bool bundle);

  // Makes a bundle's entries known to OpenFile. False when the bundle can't be read or is not of
  // the indexed layout; always true for a directory.
  bool LoadBundleIndex();

  // Leaves a `handle` whose file is open alone. Otherwise puts a new File into it (it may be null)
  // and opens that on the model's file `name`, at position 0. Returns whether this call opened the
  // file; when it failed, the file's state says why.
  //
  // In a directory a missing file is created, even for a read-only model, and the file is opened
  // for writing unless the model is read-only. In a bundle the file is a read-only window onto the
  // entry of that name, and may outlive the location.
  bool OpenFile(FileHandle& handle, std::string_view name) const;

  // The model's directory, or the bundle file.
  const Path& GetPath() const { return path_; }
  bool IsReadOnly() const { return readOnly_; }
  bool IsBundle() const { return bundle_; }

 private:
  FileSystem* fileSystem_;
  Path path_;
  std::shared_ptr<BundleIndex> index_;
  bool readOnly_ = true;
  bool bundle_ = false;
};

}  // namespace ZR::Store
