/*
 * Lists the keys that a set of models holds as one flat run of numbers. GetKeyInfo reduces the
 * code to its base kind, has ListKeys append the keys of each model, and adds the framing that the
 * code's other bits ask for.
 */
#include "stream/request/key_info.h"

namespace ZR::Store {
namespace {

// What is left of a code without the bits that say how to answer.
constexpr uint32_t kBaseKindMask = 0x81FFFFFF;

void ListKeys(EntityKindCode kind, const ModelTables& tables, std::vector<uint32_t>& keys) {
  if (kind == EntityKindCode::KeyedData) {
    for (const auto [key, entry] : tables.keyedData) keys.push_back(key.id);
  } else if (kind == EntityKindCode::Instance) {
    for (const auto [key, instance] : tables.instances) {
      if (HasMeshData(tables, instance)) keys.push_back(key.id);
    }
  }
}

}  // namespace

std::vector<uint32_t> GetKeyInfo(EntityKindCode code, std::span<StreamedModel* const> models) {
  std::vector<uint32_t> list;
  size_t keyCount = 0;
  for (const StreamedModel* model : models) {
    if (HasBit(code, EntityKindCode::OfAttachKey)) {
      if (!list.empty()) list.push_back(kNoStreamIndex);
      list.push_back(model->streamIndex);
    }
    // Measured after the framing, so that only keys are counted. Keys 5 and 7 in stream 0 and key
    // 9 in stream 1, with both bits set, give 3, 0, 5, 7, kNoStreamIndex, 1, 9.
    const size_t before = list.size();
    ListKeys(EntityKindCode{static_cast<uint32_t>(code) & kBaseKindMask}, model->Tables(), list);
    keyCount += list.size() - before;
  }
  if (HasBit(code, EntityKindCode::Counted))
    list.insert(list.begin(), static_cast<uint32_t>(keyCount));
  return list;
}

}  // namespace ZR::Store
