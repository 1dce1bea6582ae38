#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "store/files/model_file_names.h"
#include "store/lookup/model_registry.h"
#include "store/lookup/workspace.h"
#include "zr/base/message_sink.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

// Finds models on disk by name, and keeps a cache's registry in step with what it finds.
//
// A cache owns a ModelRegistry, a Workspace and a ModelFinder over the two. Its FindModel is the
// one here, its SetWorkspaceDirectory is Workspace::Create, and it calls Workspace::Remove once its
// models are closed. The finder opens no model, so a registered id need not be in the cache's table
// of open models.
class ModelFinder {
 public:
  // Told the id of a registered model whose directory has lost its digest, so that the cache can
  // drop its handle.
  using ModelGoneCallback = std::function<void(uint32_t modelId)>;

  // `sink` may be null.
  ModelFinder(ModelRegistry& registry, const Workspace& workspace, FileSystem& fileSystem,
              MessageSink* sink, ModelGoneCallback onModelGone);

  // Relative names are looked up under the search paths, in this order. There is none at first.
  void AddSearchPath(Path directory) { searchPaths_.push_back(std::move(directory)); }
  const std::vector<Path>& SearchPaths() const { return searchPaths_; }

  // The registry key of the model `name` (UTF-8, with or without ".zrz"), valid while it stays
  // registered; null when there is no such model. A model directory anywhere goes before a bundle.
  // A bundle that can't be read or unpacked is not found; a FileSystemError is passed on.
  const char* FindModel(std::string_view name);

 private:
  std::optional<Path> FindDirectory(const Path& name);
  std::optional<Path> FindBundle(const Path& name);
  std::vector<Path> PlacesToSearch(const Path& name) const;
  bool ScanModelDirectory(const Path& directory);

  // These return the path under which the bundle's model is now registered.
  std::optional<Path> RegisterBundle(const Path& bundle, const Path& directory);
  Path RegisterIndexedBundle(const Path& bundle);
  std::optional<Path> RegisterStreamBundle(const Path& bundle, const Path& directory);

  std::string KeyOf(const Path& path) const {
    return WithoutTrailingSeparator(fileSystem_.Normalize(path)).ToUtf8();
  }

  ModelRegistry& registry_;
  const Workspace& workspace_;
  FileSystem& fileSystem_;
  MessageSink* sink_;
  ModelGoneCallback onModelGone_;
  std::vector<Path> searchPaths_;
};

}  // namespace ZR::Store
