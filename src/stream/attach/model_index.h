#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>

#include "stream/attach/streamed_model.h"

namespace ZR::Store {

class CacheImpl;

// The models that a stream has met, by stream index. A model keeps its index, its address and its
// handle until the index is cleared, also while it is detached.
class ModelIndex {
 public:
  // Holds the root: the cache's empty model. The cache must outlive the index.
  explicit ModelIndex(CacheImpl& cache);

  // Gives a model its stream index, unless it has one.
  StreamedModel& Assign(const Model& model);

  // The same by the cache's id. Null for a model that fails to open, which is tried only once.
  StreamedModel* Assign(uint32_t modelId);

  // Null for a free index and for a model that failed to open.
  StreamedModel* GetModel(uint32_t streamIndex);

  StreamedModel& Root() { return models_.front(); }

  // The first model that was announced. Until there is one, the root stands in.
  StreamedModel& Main() { return main_ != nullptr ? *main_ : Root(); }
  void OfferMain(StreamedModel& model) {
    if (main_ == nullptr) main_ = &model;
  }

  // In the order of their indices, with those that failed to open.
  std::deque<StreamedModel>& All() { return models_; }

  // Leaves only the root, of which nothing was sent.
  void Clear();

 private:
  StreamedModel* Find(uint32_t modelId) const;
  StreamedModel& Add(uint32_t modelId, Model handle);

  CacheImpl& cache_;
  std::deque<StreamedModel> models_;
  std::unordered_map<uint32_t, StreamedModel*, IdHash> byModelId_;
  StreamedModel* main_ = nullptr;
};

}  // namespace ZR::Store
