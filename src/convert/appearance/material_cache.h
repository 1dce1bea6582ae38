#pragma once

#include <cstdint>
#include <unordered_map>

#include "convert/appearance/material_desc.h"
#include "host/status.h"
#include "zr/base/message_sink.h"
#include "zr/store/model.h"

namespace ZR {

// Inserts materials and line patterns into a model, each once. Without a model nothing is inserted
// and every key is the one that stands for none.
class MaterialCache {
 public:
  // The sink, which may be null, hears of unusable line patterns.
  explicit MaterialCache(MessageSink* sink) : sink_(sink) {}

  // The model is not owned. Keys that were made for another one must be cleared.
  void SetModel(Store::Model* model) { model_ = model; }
  Store::Model* GetModel() const { return model_; }
  void Clear();

  Store::MaterialKey GetMaterialKey(MaterialDesc desc);

  // `index` is into the host's table of line patterns, or kNoIndex. Fails when the host does.
  Status GetLinePatternKey(uint32_t index, Store::LinePatternKey& key);

 private:
  Store::MaterialKey Insert(const MaterialDesc& desc);

  MessageSink* sink_;
  Store::Model* model_ = nullptr;
  std::unordered_map<MaterialDesc, Store::MaterialKey, MaterialDesc::Hash> materials_;
  std::unordered_map<uint32_t, Store::LinePatternKey> linePatterns_;
};

}  // namespace ZR
