/*
 * Collects the arrays of one mesh and then lets the record point at them. Finish has to follow the
 * last append, because a growing vector may move its memory away from where the record points.
 */
#include "convert/geometry/mesh/mesh_buffers.h"

namespace ZR {

void MeshBuffers::Start(uint32_t flags) {
  points.clear();
  normals.clear();
  uvs.clear();
  values.clear();
  record.faceElements.Clear();
  record.lineElements.Clear();
  record.pointElements.Clear();
  record.faceElementBits.clear();
  record.lineElementBits.clear();
  record.flags = flags;
}

Store::MeshRecord& MeshBuffers::Finish() {
  record.points = points;
  record.normals = normals;
  record.uvs = uvs;
  record.values = values;
  return record;
}

Box3d MeshBuffers::BoxOfPoints() const {
  Box3f box;
  for (const Vec3f point : points) box.Merge(point);
  return box.IsValid() ? Box3d{box.min.As<double>(), box.max.As<double>()} : Box3d{};
}

void AppendNarrowed(std::span<const double> coordinates, std::vector<Vec3f>& out) {
  const size_t first = out.size();
  // The division drops an incomplete triple at the end: 7 coordinates give 2 points.
  const size_t count = coordinates.size() / 3;
  out.resize(first + count);
  for (size_t i = 0; i < count; ++i) out[first + i] = LoadVec3(&coordinates[3 * i]).As<float>();
}

}  // namespace ZR
