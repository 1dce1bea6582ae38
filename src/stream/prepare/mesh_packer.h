#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "store/payload/payloads.h"
#include "stream/prepare/level_blob.h"

// Turns corners that index each attribute on its own into vertices that one index names.

namespace ZR::Store {

// The index of an attribute that a vertex does not have.
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// Indices into the arrays of a MeshPayload.
struct PackedVertex {
  uint32_t point = kNoIndex;
  uint32_t normal = kNoIndex;
  uint32_t uv = kNoIndex;
  uint32_t value = kNoIndex;

  bool IsUsed() const { return point != kNoIndex; }
};

// Arrays of three are for the faces, the lines and the points. Packing reuses the memory.
struct PackedMesh {
  // First one for each point, which stays unused if no corner names the point. Then the further
  // vertices that points need, in the order of their first use.
  std::vector<PackedVertex> vertices;
  uint32_t usedVertexCount = 0;

  std::array<std::vector<uint32_t>, 3> indices;  // Into `vertices`; lines as pairs.
  std::array<std::vector<ElementRange>, 3> ranges;
  uint32_t flags = 0;  // As a level blob has them.

  // Working memory.
  std::vector<uint32_t> elementOfPoint;
  std::vector<uint32_t> buckets;
  std::vector<uint32_t> nextInBucket;
};

// Elements never share a vertex. Within one, a point gets a vertex for each distinct combination of
// attribute values that it comes with. Polylines become separate segments.
//
// False when an element ends inside a corner or has an index outside its array. kNoIndex is legal
// as a value index, for a corner without a colour.
[[nodiscard]] bool PackMeshElements(const MeshPayload& mesh, PackedMesh& packed);

}  // namespace ZR::Store
