#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/payload/model_files.h"
#include "store/tables/bounding_tree_base.h"
#include "store/tables/model_tables.h"
#include "zr/base/message_sink.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

class CacheImpl;
class ImageSharing;
class MeshSharing;
class ValueSharing;

// How a model is opened.
struct OpenOptions {
  bool readOnly = false;
  bool quiet = false;   // no messages about opening, closing and reading times
  bool create = false;  // an existing directory counts as newly created
  bool bundle = false;  // the path names an indexed bundle
};

// The model behind a `Model` handle: its tables, its files, and what state it is in. The operations
// that change the tables are in edit/.
class ModelImpl {
 public:
  // A model with empty tables that has not touched the disk yet.
  ModelImpl(CacheImpl& cache, const Path& directory, OpenOptions options);
  ModelImpl(const ModelImpl&) = delete;
  ModelImpl& operator=(const ModelImpl&) = delete;

  // Writes the digest of an opened model that has changed, and closes its files. A failure goes to
  // the sink.
  ~ModelImpl();

  // One of these follows construction. The first reads the model, or begins a new one, and returns
  // whether it did the latter. The second makes a cache's built-in model, which has no files.
  bool OpenModelDirectory();
  void InitEmptyModel();

  // --- Identity ---

  uint32_t Id() const { return id_; }
  const std::string& Name() const { return name_; }
  // The model's directory, or its bundle file.
  const Path& Directory() const { return files_.source.location.GetPath(); }
  // The path that stands for the model where others refer to it: the one that the cache knows it
  // by when its files lie elsewhere, and otherwise its directory.
  const Path& NominalDirectory() const;
  // The cache calls this once. The path is empty unless the model's files lie elsewhere.
  void SetRegistration(uint32_t id, Path registeredPath);

  // --- Surroundings ---

  // Null once the cache has gone.
  std::shared_ptr<CacheImpl> GetCache() const { return cache_.lock(); }
  FileSystem& GetFileSystem() const { return fileSystem_; }
  // May be null.
  MessageSink* Sink() const { return files_.source.sink; }

  // --- State ---

  bool IsQuiet() const { return options_.quiet; }
  bool IsReadOnly() const { return options_.readOnly; }
  // Throws "Attempted to modify a read only model.".
  void CheckWritable() const;

  // Whether the tables differ from the digest on disk.
  bool IsDirty() const { return dirty_; }
  void MarkDirty() { dirty_ = true; }
  void MarkClean() { dirty_ = false; }

  // Payloads and blobs that the tables list but that could not be read back. Preparation and
  // streaming go on without them, so this count is all that tells their callers.
  void CountUnreadableData() { ++unreadableDataCount_; }
  uint64_t UnreadableDataCount() const { return unreadableDataCount_; }

  // --- Contents ---

  ModelTables& Tables() { return tables_; }
  const ModelTables& Tables() const { return tables_; }
  ModelFiles& Files() { return files_; }
  const ModelLocation& Location() const { return files_.source.location; }

  // Where `Model::GetUnitScale` keeps what it has read.
  std::optional<double>& CachedUnitScale() { return unitScale_; }

  // What the inserts know about equal entities. Each is made on first use.
  MeshSharing& SharedMeshes();
  ImageSharing& SharedImages();
  ValueSharing& SharedValues();

  size_t CountDerivedMeshes(MeshKey base);

  // Gives an instance the attribute, or none when its kind is 0. Throws as a `Model` does.
  void SetInstanceAttribute(InstanceKey key, const InstanceAttributeData& attribute);

  // --- Bounding tree ---

  // Null until the model is prepared for streaming.
  BoundingTreeBase* GetBoundingTree() const { return boundingTree_.get(); }
  void SetBoundingTree(std::unique_ptr<BoundingTreeBase> tree) { boundingTree_ = std::move(tree); }

  // Whether the model has a bounding-tree file.
  bool HasStoredBoundingTree() const { return hasStoredBoundingTree_; }
  void MarkBoundingTreeStored() { hasStoredBoundingTree_ = true; }

  // Drops the tree, its file and the instances' boxes, which a change has made wrong. Throws
  // "Unable to remove: ".
  void DiscardStreamBounding();

 private:
  bool CreateOrFindDirectory();
  void InsertMissingDefaults();
  void InsertFilelessDefaults();
  void FindStoredBoundingTree();
  void Close() noexcept;
  void SaveChanges();

  std::weak_ptr<CacheImpl> cache_;
  FileSystem& fileSystem_;
  OpenOptions options_;
  std::string name_;
  Path registeredPath_;
  uint32_t id_ = kNoModelId;

  bool opened_ = false;
  bool dirty_ = false;
  bool hasStoredBoundingTree_ = false;
  uint64_t unreadableDataCount_ = 0;
  std::optional<double> unitScale_;

  ModelFiles files_;
  ModelTables tables_;
  std::unique_ptr<MeshSharing> sharedMeshes_;
  std::unique_ptr<ImageSharing> sharedImages_;
  std::unique_ptr<ValueSharing> sharedValues_;
  std::unique_ptr<BoundingTreeBase> boundingTree_;
};

}  // namespace ZR::Store
