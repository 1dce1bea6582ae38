/*
 * Finds, opens and shares models under one recursive lock. A name goes through finder_ to a key in
 * registry_, the entry there gives an id, and openModels_ holds the model that is open under that
 * id, so CreateModel and GetModel hand it out again instead of opening a second. OpenCacheModel
 * opens a model that has files, settles its id and adds it to openModels_; Release takes it out
 * when the last caller's handle goes.
 */
#include "store/cache_impl.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/report.h"
#include "store/bundle/bundle_format.h"
#include "store/files/model_file_names.h"
#include "store/model_impl.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

bool NamesBundle(const Path& path) { return path.ExtensionUtf8() == kBundleExtension; }

}  // namespace

std::shared_ptr<CacheImpl> CacheImpl::Create(MessageSink* sink, FileSystem& fileSystem) {
  // Owned by a shared_ptr from the start, since shared_from_this throws without one; the private
  // constructor rules out make_shared.
  std::shared_ptr<CacheImpl> cache(new CacheImpl(sink, fileSystem));

  const uint32_t id = cache->registry_.TakeModelId();
  cache->emptyModel_ = std::make_shared<ModelImpl>(*cache, kEmptyModelName,
                                                   OpenOptions{.readOnly = true, .quiet = true});
  cache->emptyModel_->InitEmptyModel();
  cache->emptyModel_->SetRegistration(id, {});
  cache->registry_.Register(kEmptyModelName, {.storedPath = {}, .modelId = id});
  // The empty model is held here and by emptyModel_, so with a caller's handle its count is at
  // least 3, and Release, which looks for 2, does not drop it.
  cache->openModels_[id] = cache->emptyModel_;
  return cache;
}

// finder_ must not call back while it is being built, because openModels_ is declared after it and
// does not exist yet.
CacheImpl::CacheImpl(MessageSink* sink, FileSystem& fileSystem)
    : sink_(sink),
      fileSystem_(fileSystem),
      fileOpenCount_(std::make_shared<std::atomic<uint64_t>>(0)),
      workspace_(fileSystem, sink),
      finder_(registry_, workspace_, fileSystem, sink,
              [this](uint32_t id) { openModels_.erase(id); }) {}

CacheImpl::~CacheImpl() {
  // Models go before the workspace, since a model's directory can lie inside it.
  emptyModel_.reset();
  openModels_.clear();
  workspace_.Remove();
  ReportNoThrow(sink_, "Closing cache: ({}, {})", static_cast<uint32_t>(*fileOpenCount_),
                static_cast<uint32_t>(modelOpenCount_));
}

Model CacheImpl::CreateModel(std::string_view nameOrPath, bool readOnly) {
  const std::lock_guard lock(mutex_);
  if (const auto key = FindModel(nameOrPath)) return OpenRegisteredModel(*key, readOnly);

  const Path given = Path::FromUtf8(nameOrPath);
  const Path path = ModelPathFor(given);
  if (!given.IsAbsolute()) {
    // The first search took the text as given, so a relative name gets a second one by its
    // absolute path.
    if (const auto key = FindModel(path.ToUtf8())) return OpenRegisteredModel(*key, readOnly);
  }
  if (readOnly) throw Exception("Creating model attempted with read only: " + given.ToUtf8());
  return OpenCacheModel(fileSystem_.Normalize(path), {.create = true});
}

Model CacheImpl::CreateNewModel(std::string_view path) {
  const std::lock_guard lock(mutex_);
  return OpenCacheModel(fileSystem_.Normalize(ModelPathFor(Path::FromUtf8(path))),
                        {.create = true});
}

// `given` made absolute, for a model that is found or made there. Its parent must exist.
Path CacheImpl::ModelPathFor(const Path& given) const {
  // For `dir/m`, `dir` must exist, and for `dir/m/`, `dir/m` itself; both return the same path and
  // so lead to one key.
  const Path absolute = given.Absolute();
  // Of a path that ends in a separator, the parent is the directory itself.
  if (!fileSystem_.Exists(absolute.ParentPath())) {
    throw Exception("Creating model requires parent path exist: " + absolute.ParentPath().ToUtf8());
  }
  return WithoutTrailingSeparator(absolute);
}

Model CacheImpl::GetModel(uint32_t id) {
  const std::lock_guard lock(mutex_);
  if (auto open = FindOpenModel(id)) return Model(std::move(open));

  for (const auto& [key, entry] : registry_.Entries()) {
    if (entry.modelId != id) continue;
    const bool bundle = NamesBundle(entry.storedPath);
    // This entry only leads to files that lie elsewhere; an entry whose key is their directory may
    // follow under the same id.
    if (!bundle && !entry.storedPath.empty()) continue;
    try {
      return OpenCacheModel(bundle ? entry.storedPath : key,
                            {.readOnly = true, .quiet = true, .bundle = bundle});
    } catch (const std::runtime_error&) {
      break;
    }
  }
  return {};
}

// The key must be registered and the lock held, as `entry` refers into the registry. A model that
// is already open is returned in the mode it was opened with, whatever readOnly says.
Model CacheImpl::OpenRegisteredModel(const std::string& key, bool readOnly) {
  const ModelRegistry::Entry& entry = *registry_.Find(key);
  if (auto open = FindOpenModel(entry.modelId)) return Model(std::move(open));

  const bool bundle = NamesBundle(entry.storedPath);
  if (bundle && !readOnly) {
    throw Exception("Opening a .zrz bundle requires read only: " + entry.storedPath);
  }
  return OpenCacheModel(entry.storedPath.empty() ? key : entry.storedPath,
                        {.readOnly = readOnly, .bundle = bundle});
}

// The path is normalised, so its text is the key of the model's files.
Model CacheImpl::OpenCacheModel(const Path& path, OpenOptions options) {
  if (options.readOnly && !options.bundle) CheckReadableDirectory(path);

  // Counts attempts, so a model that then fails to open is included; its id and its place in
  // openModels_ are settled only once it is open.
  ++modelOpenCount_;
  auto model = std::make_shared<ModelImpl>(*this, path, options);
  const bool created = model->OpenModelDirectory();

  const std::string key = path.ToUtf8();
  uint32_t id = RegisteredId(key);
  // A newly created model does not take over an id registered for its path, since that id stood
  // for other contents.
  if (created || id == kNoModelId) {
    id = registry_.TakeModelId();
    registry_.Register(key, {.storedPath = {}, .modelId = id});
  }
  const bool liesElsewhere = options.bundle || workspace_.Directory().IsPrefixOf(path);
  model->SetRegistration(id, liesElsewhere ? FindRegisteredPath(id, key) : Path());
  openModels_[id] = model;
  return Model(std::move(model));
}

void CacheImpl::CheckReadableDirectory(const Path& directory) const {
  if (!fileSystem_.Exists(directory)) {
    throw Exception("Creating model attempted with read only cache: " + directory.ToUtf8());
  }
  if (!HoldsDigest(fileSystem_, directory)) {
    throw Exception("Model missing digest: " + directory.ToUtf8());
  }
}

// The name that leads to a bundle, or to what was unpacked from one, at `key`.
Path CacheImpl::FindRegisteredPath(uint32_t id, const std::string& key) const {
  for (const auto& [name, entry] : registry_.Entries()) {
    if (entry.modelId == id && !entry.storedPath.empty() && name != key) return name;
  }
  return {};
}

std::shared_ptr<ModelImpl> CacheImpl::FindOpenModel(uint32_t id) const {
  const auto found = openModels_.find(id);
  return found != openModels_.end() ? found->second : nullptr;
}

void CacheImpl::Release(const ModelImpl& model) noexcept {
  const std::lock_guard lock(mutex_);
  const auto found = openModels_.find(model.Id());
  // The id may by now stand for another ModelImpl, opened later, which this caller must not drop.
  if (found == openModels_.end() || found->second.get() != &model) return;
  // Another thread may have taken a handle since the caller looked at the count.
  if (found->second.use_count() == kOneHandleAndTheCache) openModels_.erase(found);
}

std::optional<std::string> CacheImpl::FindModel(std::string_view name) {
  const std::lock_guard lock(mutex_);
  const char* key = finder_.FindModel(name);
  if (key == nullptr) return std::nullopt;
  return key;
}

uint32_t CacheImpl::RegisteredId(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const ModelRegistry::Entry* entry = registry_.Find(key);
  return entry != nullptr ? entry->modelId : kNoModelId;
}

uint32_t CacheImpl::FindModelId(std::string_view name, const Path& directory) const {
  const std::lock_guard lock(mutex_);
  // Looks only at exact keys and opens nothing. A directory outside the search paths gets
  // kNoModelId, but the empty model is found from anywhere.
  const bool searched = std::ranges::any_of(
      finder_.SearchPaths(), [&](const Path& root) { return root.IsPrefixOf(directory); });
  return searched || name == kEmptyModelName ? RegisteredId(name) : kNoModelId;
}

void CacheImpl::SetWorkspaceDirectory(std::string_view path) {
  const std::lock_guard lock(mutex_);
  workspace_.Create(path);
}

}  // namespace ZR::Store
