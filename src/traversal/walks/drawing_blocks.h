#pragma once

// The entities of a drawing block can't be tessellated or styled one by one, so the drawing walk
// has the host wrap them in new blocks. Each function gives null when the host refuses.

#include <cstdint>
#include <span>

#include "host/owned_entity.h"
#include "traversal/holders.h"

namespace ZR {

// What a block's entities are grouped by: the layer of their graphics, kNoLayer without any.
uint32_t GetGraphicsIndex(Entity entity);

// A block of some entities of `source`, with its name and attributes and the given graphics index.
OwnedEntity MakeDrawingBlockGroup(const DrawingBlockBasicHolder& source,
                                  std::span<const Entity> entities, uint32_t graphicsIndex);

// A block of one entity of a group, with the entity's own name, attributes and graphics.
OwnedEntity MakeDrawingEntityBlock(Entity group, const char* groupName, Entity entity);

}  // namespace ZR
