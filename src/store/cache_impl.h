#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/lookup/model_finder.h"
#include "store/lookup/model_registry.h"
#include "store/lookup/workspace.h"
#include "zr/base/message_sink.h"
#include "zr/store/file_system.h"
#include "zr/store/model.h"

namespace ZR::Store {

struct OpenOptions;

// The cache behind a `Cache` handle. A stream's worker finds and opens models while the caller's
// thread uses others, so any thread may call these operations.
class CacheImpl : public std::enable_shared_from_this<CacheImpl> {
 public:
  // A cache that holds the built-in empty model. `sink` may be null.
  static std::shared_ptr<CacheImpl> Create(MessageSink* sink, FileSystem& fileSystem);

  CacheImpl(const CacheImpl&) = delete;
  CacheImpl& operator=(const CacheImpl&) = delete;
  ~CacheImpl();

  // See `Cache`.
  Model CreateModel(std::string_view nameOrPath, bool readOnly);
  Model CreateNewModel(std::string_view path);
  uint32_t FindModelId(std::string_view name, const Path& directory) const;
  void SetWorkspaceDirectory(std::string_view path);

  // The registry key of the model that `name` leads to, which is registered on the way.
  std::optional<std::string> FindModel(std::string_view name);

  // The id that is registered under exactly this key, or kNoModelId.
  uint32_t RegisteredId(std::string_view key) const;

  // The open model of that id, or else the registered one, opened read-only and quietly. The handle
  // is empty for an unknown id and for a model that fails to open.
  Model GetModel(uint32_t id);

  // Read-only, without files, and holding only the default material, matrix and view.
  Model EmptyModel() const { return Model(emptyModel_); }

  // The count of a model's holders while its last caller still has it.
  static constexpr long kOneHandleAndTheCache = 2;

  // Lets go of a model whose last caller is letting go of it.
  void Release(const ModelImpl& model) noexcept;

  MessageSink* Sink() const { return sink_; }
  FileSystem& GetFileSystem() const { return fileSystem_; }

  // How often the cache's models have opened one of their files.
  const std::shared_ptr<std::atomic<uint64_t>>& FileOpenCount() const { return fileOpenCount_; }

 private:
  CacheImpl(MessageSink* sink, FileSystem& fileSystem);

  Path ModelPathFor(const Path& given) const;
  Model OpenRegisteredModel(const std::string& key, bool readOnly);
  Model OpenCacheModel(const Path& path, OpenOptions options);
  void CheckReadableDirectory(const Path& directory) const;
  Path FindRegisteredPath(uint32_t id, const std::string& key) const;
  std::shared_ptr<ModelImpl> FindOpenModel(uint32_t id) const;

  MessageSink* sink_;
  FileSystem& fileSystem_;
  std::shared_ptr<std::atomic<uint64_t>> fileOpenCount_;
  std::shared_ptr<ModelImpl> emptyModel_;

  // Guards the rest. It is recursive because dropping a handle calls Release.
  mutable std::recursive_mutex mutex_;
  uint64_t modelOpenCount_ = 0;
  ModelRegistry registry_;
  Workspace workspace_;
  ModelFinder finder_;
  std::unordered_map<uint32_t, std::shared_ptr<ModelImpl>, IdHash> openModels_;
};

}  // namespace ZR::Store
