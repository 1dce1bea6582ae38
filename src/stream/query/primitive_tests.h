#pragma once

#include <cstdint>
#include <span>

#include "stream/query/mesh_blob.h"
#include "stream/query/selection_volume.h"

namespace ZR::Store {

struct MeshTest {
  const SelectionVolume& volume;
  std::span<const ClipPiece> clipPieces;
  uint32_t kinds;  // The bits of InstanceFlags.
  bool whole;      // Whether it matters that nothing is crossing.
};

struct MeshContact {
  // Each tested kind that the mesh has adds what its touching primitives say, or else Outside.
  Containment containment = Containment::Untested;
  // Of the nearest contact, for a volume in which being inside is not final. Otherwise 0.
  double squaredDistance = 0;
};

// Tests the primitives of a mesh that are not cut away, and only as many as it takes.
MeshContact TestPrimitives(const ParsedMesh& mesh, const MeshTest& test);

}  // namespace ZR::Store
