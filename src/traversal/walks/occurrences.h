#pragma once

// What an occurrence takes over from its prototype and its external data. A chain of those that
// returns to itself ends where it closes.

#include <vector>

#include "traversal/holders.h"

namespace ZR {

// False for a suppressed son, which the walk skips with all below it.
inline bool IsSonToWalk(const ProductOccurrenceHolder& son) {
  return (son->productFlags & ProductFlag::kSuppressed) == 0;
}

// The occurrence's prototype or, lacking one, its external data.
inline Entity NextLink(const ProductOccurrenceData& occurrence) {
  return occurrence.prototype ? occurrence.prototype : occurrence.externalData;
}

// Appends the occurrence's sons. One without any has those of its prototype or, lacking a
// prototype, those of its external data.
void CollectSons(const ProductOccurrenceHolder& occurrence, std::vector<Entity>& sons);

// Sets `part` to the occurrence's own part definition, else to the first along its prototypes,
// else, when it has no sons, to that of its external data; to null when there is none. With a part,
// `owner` receives the occurrence whose record names it.
Status FindPartDefinition(const ProductOccurrenceHolder& occurrence, Entity& part,
                          Entity* owner = nullptr);

// Sets `location` to the transformation that places the occurrence, if there is one: that of its
// external data, else its own, else that of its prototype.
Status FindOccurrenceLocation(const ProductOccurrenceData& occurrence, Entity& location);

}  // namespace ZR
