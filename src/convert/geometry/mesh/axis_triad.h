#pragma once

#include "convert/geometry/mesh/mesh_buffers.h"
#include "zr/base/box.h"

namespace ZR {

// The length of the axes that stand for a coordinate system in a model of this extent.
float AxisTriadSize(const Box3d& modelBox);

// Makes `mesh` three lines of length `size` from the origin, red along x, green along y and blue
// along z, each ending in a cone of its colour.
void BuildAxisTriad(float size, MeshBuffers& mesh);

}  // namespace ZR
