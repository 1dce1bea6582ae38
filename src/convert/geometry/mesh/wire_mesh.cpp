/*
 * Fills the reused buffers with the polylines of a wire or with a list of points, in both cases
 * after emptying them of the mesh before.
 */
#include "convert/geometry/mesh/wire_mesh.h"

#include <numeric>

namespace ZR {

Status BuildWireMesh(const Tess3DWireHolder& wire, Polylines& scratch, MeshBuffers& mesh) {
  mesh.Start();
  AppendNarrowed(wire.GetPoints(), mesh.points);
  const Status status = wire.GetPolylines(scratch);
  for (size_t i = 0; i < scratch.size(); ++i) mesh.record.lineElements.Add(scratch[i]);
  return status;
}

void BuildPointMesh(std::span<const Vector3dData> points, MeshBuffers& mesh) {
  mesh.Start();
  mesh.points.reserve(points.size());
  for (const Vector3dData& point : points) mesh.points.push_back(point.ToVec3().As<float>());
  const std::span<uint32_t> element = mesh.record.pointElements.AddZeros(points.size());
  // The element lists the points in their own order: for three points it holds 0, 1, 2.
  std::iota(element.begin(), element.end(), 0U);
}

}  // namespace ZR
