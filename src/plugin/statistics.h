#pragma once

#include <array>
#include <cstdint>

#include "host/entity.h"
#include "traversal/visit_kind.h"

namespace ZR {

// How many entities of each kind a model has. A shared part counts once for each of its
// occurrences.
struct ModelStats {
  bool valid = false;  // whether the pass has run
  std::array<uint32_t, kVisitKindLimit> counts{};

  // Always 0 for basic drawing blocks and their entities, wire edges and coordinate systems.
  uint32_t Count(VisitKind kind) const { return counts[static_cast<size_t>(kind)]; }
};

// Walks the model, which also has the host tessellate every item that has no tessellation yet.
ModelStats RunInfoPass(Entity modelFile);

}  // namespace ZR
