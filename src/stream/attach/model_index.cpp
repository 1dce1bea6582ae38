/*
 * Hands out stream indices downwards from kRootStreamIndex and finds models by that index or by
 * the cache's id. The models lie in a deque that grows and shrinks only at its end, so pointers to
 * the remaining ones stay good. The constructor adds the root first, which puts it at the front.
 */
#include "stream/attach/model_index.h"

#include "store/cache_impl.h"
#include "stream/output/stream_records.h"

namespace ZR::Store {

ModelIndex::ModelIndex(CacheImpl& cache) : cache_(cache) { Assign(cache.EmptyModel()); }

StreamedModel* ModelIndex::Find(uint32_t modelId) const {
  const auto found = byModelId_.find(modelId);
  return found != byModelId_.end() ? found->second : nullptr;
}

StreamedModel& ModelIndex::Add(uint32_t modelId, Model handle) {
  // The size is read before the push: the root gets kRootStreamIndex itself, the third model
  // kRootStreamIndex - 2.
  const uint32_t streamIndex = kRootStreamIndex - static_cast<uint32_t>(models_.size());
  models_.push_back({.handle = std::move(handle), .streamIndex = streamIndex});
  byModelId_.emplace(modelId, &models_.back());
  return models_.back();
}

StreamedModel& ModelIndex::Assign(const Model& model) {
  StreamedModel* known = Find(model.Impl().Id());
  return known != nullptr ? *known : Add(model.Impl().Id(), model);
}

StreamedModel* ModelIndex::Assign(uint32_t modelId) {
  StreamedModel* model = Find(modelId);
  // An empty handle is added too and uses up an index; finding it later prevents another attempt
  // to open the model.
  if (model == nullptr) model = &Add(modelId, cache_.GetModel(modelId));
  return model->handle ? model : nullptr;
}

StreamedModel* ModelIndex::GetModel(uint32_t streamIndex) {
  // An index above the root's wraps around to a huge position, which the size check rejects.
  const uint32_t position = kRootStreamIndex - streamIndex;
  return position < models_.size() && models_[position].handle ? &models_[position] : nullptr;
}

void ModelIndex::Clear() {
  main_ = nullptr;
  // The map's pointers go before the models that they point to.
  std::erase_if(byModelId_, [this](const auto& known) { return known.second != &Root(); });
  while (models_.size() > 1) models_.pop_back();
  Root().sent = {};
}

}  // namespace ZR::Store
