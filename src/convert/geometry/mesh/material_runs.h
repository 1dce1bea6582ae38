#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zr/store/model.h"

namespace ZR {

// The materials of a mesh's face or line elements. An element outside every run takes the material
// of its instance.
using MaterialRuns = std::vector<Store::MaterialRun>;

// Gives `element`, which lies behind all the runs so far, its material.
void AppendPrimitiveRun(MaterialRuns& runs, size_t element, Store::MaterialKey material);

// The material of `element`, or `fallback` when no run holds it.
Store::MaterialKey MaterialOfElement(const MaterialRuns& runs, size_t element,
                                     Store::MaterialKey fallback);

// The runs of regrouped elements, where new element i came from the old element `origins[i]`.
MaterialRuns RenumberRuns(const MaterialRuns& runs, std::span<const uint32_t> origins);

// Stores the runs as a material map; there is none for no runs.
Store::MaterialMapKey InsertRuns(Store::Model& model, const MaterialRuns& runs);

}  // namespace ZR
