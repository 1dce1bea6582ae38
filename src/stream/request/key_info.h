#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stream/attach/streamed_model.h"
#include "stream/output/stream_records.h"

namespace ZR::Store {

// The keys of the models' keyed data, or of their instances that have mesh data; of any other kind
// there are none. With OfAttachKey each model's stream index goes ahead of its keys, and
// kNoStreamIndex stands between models. With Counted the number of keys goes ahead of it all.
std::vector<uint32_t> GetKeyInfo(EntityKindCode code, std::span<StreamedModel* const> models);

constexpr bool HasBit(EntityKindCode code, EntityKindCode bit) { return (code | bit) == code; }

}  // namespace ZR::Store
