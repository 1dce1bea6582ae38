#pragma once

#include <cstdint>

namespace ZR::Store {

struct BoundingTree;
class MeshBudget;
struct Placement;

// Fills a new placement from its model's tree: a group for each node that lists instances, and an
// entry for each instance, listed with its mesh and its images. The entries of a hidden placement
// show nothing.
void PlaceInstances(Placement& placement, const BoundingTree& tree, bool hidden, uint32_t meshLevel,
                    MeshBudget& budget);

}  // namespace ZR::Store
