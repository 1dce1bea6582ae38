#pragma once

#include "traversal/visitor_container.h"

namespace ZR {

// Reports an annotation and, inside those two events, the set with its members or the item with its
// markup that it turns out to be.
Status WalkAnnotationEntity(const EntityHolder& annotation, VisitorContainer& container);

// A datum, a GD&T frame or a dimension is reported under its own kind as well.
void WalkMarkup(const MarkupHolder& markup, VisitorContainer& container);

// The annotations that a view lists are not walked: they belong to the view's owner.
void WalkMarkupView(const MarkupViewHolder& view, VisitorContainer& container);

}  // namespace ZR
