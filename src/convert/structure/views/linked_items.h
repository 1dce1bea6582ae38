#pragma once

#include <span>

#include "convert/structure/tree/tree_values.h"
#include "host/entity.h"
#include "host/status.h"

namespace ZR {

class PartRecord;
struct WriterContext;

// Adds to a view of `occurrence` what its linked items say: the nodes that it shows, hides and
// moves, and further markups. A node that any item hides is hidden. `placed` is what the first pass
// placed through the occurrence at the view's place, or null.
Status AddLinkedItems(WriterContext& context, std::span<const Entity> items, Entity occurrence,
                      const PartRecord* placed, ViewContents& view);

}  // namespace ZR
