#pragma once

#include "traversal/visitor_container.h"

namespace ZR {

// Reports the item and, inside those two events, the same item under the kind of its type with all
// that it holds. A failure ends the walk of this item only; a set goes on with its next member.
Status WalkRepresentationItem(const RepresentationItemHolder& item, VisitorContainer& container);

// Walks the topology and then the tessellation, which the host computes if there is none yet.
Status WalkBrepModel(const RiBrepModelHolder& model, VisitorContainer& container);

}  // namespace ZR
