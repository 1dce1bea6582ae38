#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zr/base/box.h"
#include "zr/store/mesh.h"

namespace ZR {

// A mesh under construction: a record together with the arrays that it only points at. One object
// serves mesh after mesh and keeps its memory.
struct MeshBuffers {
  std::vector<Vec3f> points;
  std::vector<Vec3f> normals;
  std::vector<Store::TexCoord> uvs;
  std::vector<uint32_t> values;
  Store::MeshRecord record;

  // Empties everything for the next mesh.
  void Start(uint32_t flags = Store::MeshFlags::kDefault);

  // Points the record at the arrays as they are now.
  Store::MeshRecord& Finish();

  // The index that the next point will get.
  uint32_t NextPoint() const { return static_cast<uint32_t>(points.size()); }

  // The number of indices in a corner, under the default flags.
  size_t FaceCornerSize() const { return LineCornerSize() + !normals.empty() + !uvs.empty(); }
  size_t LineCornerSize() const { return values.empty() ? 1 : 2; }

  Box3d BoxOfPoints() const;
};

// Appends the whole triples of `coordinates` to `out`, in single precision.
void AppendNarrowed(std::span<const double> coordinates, std::vector<Vec3f>& out);

}  // namespace ZR
