#pragma once

#include "traversal/visitor_container.h"

namespace ZR {

// Reports the tessellation and, inside it, each of its faces.
void WalkTess3D(const Tess3DHolder& tess3D, VisitorContainer& container);
void WalkTess3DWire(const Tess3DWireHolder& wire, VisitorContainer& container);
void WalkTessMarkup(const TessMarkupHolder& markup, VisitorContainer& container);

// The record of an item, after the host has been asked for a tessellation if it had none. That
// changes the host's model for good. The tessellation is still null when the host could make none.
HostRecord<RepresentationItemData> ReadTessellatedItem(Entity item);

// Walks the tessellation that ReadTessellatedItem gives, whichever of the three types it has.
Status WalkAnyTessellation(Entity item, VisitorContainer& container);

}  // namespace ZR
