#pragma once

#include <span>
#include <vector>

#include "stream/preview/preview_cell.h"

namespace ZR::Store {

// Gathers entries whose spheres overlap into cells, merges small cells into those that nearly hold
// them, and drops those that are tiny beside the rest. Entries outside the scene box are left out.
std::vector<PreviewCell> ClusterIntoCells(std::span<InstanceStreamEntry* const> entries,
                                          const Box3f& sceneBox);

}  // namespace ZR::Store
