#pragma once

#include <cstdint>
#include <unordered_map>

#include "convert/structure/instances/part_record.h"

namespace ZR {

struct WriterContext;

// The cascaded value with which each markup was entered.
using MarkupValues = std::unordered_map<Entity, uint32_t>;

// Queues a batch for each markup of the record, to become a geometry node under `parent`. A batch
// lists the faces and edges that its markup refers to, itself or through other markups.
void CollectMarkupLinks(WriterContext& context, const PartRecord& record,
                        const MarkupValues& values, NodeId parent, Entity idContext);

}  // namespace ZR
