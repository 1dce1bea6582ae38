#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "zr/base/message_sink.h"
#include "zr/store/model.h"

namespace ZR::Store {

class CacheImpl;
class FileSystem;
class Path;

// The one owner of a set of models. It numbers them, finds them by name, and sees to it that a
// model is open only once. Destroying it closes the models that nobody else holds and removes the
// workspace.
//
// Names and paths are UTF-8. Failures are thrown as `Exception`; every operation on an empty
// handle throws "Used an invalid Cache".
class Cache {
 public:
  // Without a sink messages are dropped, and without a file system the default one is used. Both
  // must outlive the cache and every model of it.
  static Cache Create(MessageSink* sink = nullptr, FileSystem* fileSystem = nullptr);

  Cache() = default;
  Cache(Cache&&) noexcept = default;
  Cache& operator=(Cache&&) noexcept = default;

  explicit operator bool() const { return impl_ != nullptr; }

  // Opens the model directory or ".zrz" bundle at the path, or else creates a model there. A model
  // that is open already is returned as it is. Throws, each followed by a path:
  //   "Creating model requires parent path exist: ", "Creating model attempted with read only: ",
  //   "Opening a .zrz bundle requires read only: ", "Unable to open model: ", "Could not create: ",
  //   "Unable to open model (.zrz bundle): ", "Unable to open file: ",
  // and for a damaged model "Version mismatched: ", "File corrupt: ", "Unexpected code: " and
  // "Outdated includes found: ".
  Model CreateModel(std::string_view nameOrPath, bool readOnly = false);

  // Creates a model at the path, which is the directory that the caller has just made for it, or
  // else is made now. Unlike CreateModel it looks nothing up by the name, so no model and no bundle
  // that somebody else put at the name, or beside it, can be taken for the new one. Throws as
  // CreateModel does for a model that it creates.
  Model CreateNewModel(std::string_view path);

  // Empties the handle. The model closes if that was the last of the callers' handles.
  void CloseModel(Model& model);

  // The id of the registered model of that name when the directory lies under a search path, else
  // `kNoModelId`. The built-in model "_empty" is always found.
  uint32_t FindModelId(std::string_view name, const Path& directory) const;

  // Has compressed bundles unpacked into a new folder inside the given directory, instead of beside
  // the bundle. Throws "Workspace path may only be set once.", "Workspace path must exist: ",
  // "Workspace path must be a directory: " and "Failed to create workspace: ".
  void SetWorkspaceDirectory(std::string_view path);

  // The cache behind the handle, for the library's own use.
  CacheImpl& Impl() const;

 private:
  // Shared only so that a model can tell when its cache has gone.
  std::shared_ptr<CacheImpl> impl_;
};

}  // namespace ZR::Store
