#pragma once

#include <span>

#include "convert/geometry/mesh/mesh_buffers.h"
#include "traversal/holders.h"

namespace ZR {

// Makes `mesh` a line element for each polyline of the tessellation. After a failure it holds the
// polylines that could be read.
Status BuildWireMesh(const Tess3DWireHolder& wire, Polylines& scratch, MeshBuffers& mesh);

// Makes `mesh` one point element that lists all the points.
void BuildPointMesh(std::span<const Vector3dData> points, MeshBuffers& mesh);

}  // namespace ZR
