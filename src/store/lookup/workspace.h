#pragma once

#include <string_view>

#include "zr/base/message_sink.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

// The private directory into which a cache unpacks bundles. A cache has none until it is given a
// place for one. `sink` may be null.
class Workspace {
 public:
  Workspace(FileSystem& fileSystem, MessageSink* sink) : fileSystem_(fileSystem), sink_(sink) {}
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() { Remove(); }

  // Creates the workspace under a unique name in the directory `parent` (UTF-8). Throws an
  // Exception when there is one already, or when it can't be created.
  void Create(std::string_view parent);

  // Removes the workspace, if there is one, with all that it holds. A failure is ignored.
  void Remove() noexcept;

  // Empty while there is no workspace.
  const Path& Directory() const { return directory_; }

  // Where to unpack the bundle of the model that is asked for as `modelDirectory`: "/data/m1" goes
  // to "data/m1" in the workspace, and stays "/data/m1" when there is none.
  Path PlaceFor(const Path& modelDirectory) const;

 private:
  FileSystem& fileSystem_;
  MessageSink* sink_;
  Path directory_;
};

}  // namespace ZR::Store
