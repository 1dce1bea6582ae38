/*
 * Forwards the calls of a Cache handle to the CacheImpl behind it; all but Create go through Impl,
 * which throws when there is none.
 */
#include "zr/store/cache.h"

#include "store/cache_impl.h"
#include "zr/store/exception.h"

namespace ZR::Store {

Cache Cache::Create(MessageSink* sink, FileSystem* fileSystem) {
  Cache cache;
  cache.impl_ = CacheImpl::Create(sink, FileSystem::OrDefault(fileSystem));
  return cache;
}

Model Cache::CreateModel(std::string_view nameOrPath, bool readOnly) {
  return Impl().CreateModel(nameOrPath, readOnly);
}

Model Cache::CreateNewModel(std::string_view path) { return Impl().CreateNewModel(path); }

void Cache::CloseModel(Model& model) {
  Impl();  // for its check of the handle
  // Only this handle becomes empty; other handles to the same model keep it open.
  model = Model();
}

uint32_t Cache::FindModelId(std::string_view name, const Path& directory) const {
  return Impl().FindModelId(name, directory);
}

void Cache::SetWorkspaceDirectory(std::string_view path) { Impl().SetWorkspaceDirectory(path); }

CacheImpl& Cache::Impl() const {
  if (impl_ == nullptr) throw Exception("Used an invalid Cache");
  return *impl_;
}

}  // namespace ZR::Store
