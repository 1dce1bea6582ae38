// The nodes through which the tree refers to the instances that the first pass has placed.

#pragma once

#include "convert/structure/instances/part_record.h"

namespace ZR {

struct WriterContext;

// Adds a reference under `parent` that has the instance's key and visibility.
NodeId AddInstanceReference(WriterContext& context, NodeId parent, const BatchInstance& instance);

// The same with the item's target, name, cascaded value and persistent id. The item remembers it.
NodeId AddItemReference(WriterContext& context, NodeId parent, ItemInstance& item);

// Adds a reference for each item of an occurrence or a set, which also has the item's matrix and
// can be found by filters and by the host.
void WriteItemReferences(WriterContext& context, std::span<ItemInstance> items, NodeId parent,
                         Entity owner);

}  // namespace ZR
