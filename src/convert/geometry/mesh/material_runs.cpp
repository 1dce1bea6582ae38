/*
 * Keeps element materials as ascending runs that do not overlap. Appending grows the last run or
 * starts a new one, lookup searches the runs by their ends, and renumbering looks up the old
 * material of an element before appending it under its new number.
 */
#include "convert/geometry/mesh/material_runs.h"

#include <algorithm>

namespace ZR {
namespace {

size_t EndOf(const Store::MaterialRun& run) { return size_t{run.firstElement} + run.elementCount; }

}  // namespace

void AppendPrimitiveRun(MaterialRuns& runs, size_t element, Store::MaterialKey material) {
  if (!runs.empty() && runs.back().material == material && EndOf(runs.back()) == element) {
    ++runs.back().elementCount;
  } else {
    runs.push_back({static_cast<uint32_t>(element), 1, material});
  }
}

Store::MaterialKey MaterialOfElement(const MaterialRuns& runs, size_t element,
                                     Store::MaterialKey fallback) {
  // Finds the first run that ends behind the element. With runs over 0-1 and 5-7, element 3 finds
  // the second, whose start of 5 reveals the gap.
  const auto run = std::ranges::upper_bound(runs, element, {}, EndOf);
  return run != runs.end() && run->firstElement <= element ? run->material : fallback;
}

MaterialRuns RenumberRuns(const MaterialRuns& runs, std::span<const uint32_t> origins) {
  MaterialRuns renumbered;
  for (size_t element = 0; element < origins.size(); ++element) {
    const Store::MaterialKey material =
        MaterialOfElement(runs, origins[element], Store::kNoMaterial);
    // Skipping leaves a gap, so the element goes on taking its instance's material.
    if (material != Store::kNoMaterial) AppendPrimitiveRun(renumbered, element, material);
  }
  return renumbered;
}

Store::MaterialMapKey InsertRuns(Store::Model& model, const MaterialRuns& runs) {
  return runs.empty() ? Store::kNoMaterialMap : model.InsertMaterialMap(runs);
}

}  // namespace ZR
