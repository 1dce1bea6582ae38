#pragma once

#include <span>

#include "convert/structure/tree/tree_values.h"
#include "host/entity.h"
#include "host/status.h"
#include "traversal/holders.h"

namespace ZR {

struct WriterContext;

// Adds to a view of `occurrence` what its linked items say: the nodes that it shows, hides and
// moves, and further markups. A node that any item hides is hidden. `place` is that of the view's
// occurrence: what it names lies in that use of the occurrence.
Status AddLinkedItems(WriterContext& context, std::span<const Entity> items, Entity occurrence,
                      OccurrencePlace place, ViewContents& view);

}  // namespace ZR
