#pragma once

// B-rep models with their whole topology. They are tessellated when that is asked for.

#include <vector>

#include "standin/items.h"
#include "standin/topology.h"

namespace ZR::StandIn {

// A model of one connex with one shell of these faces.
BrepModel& AddBrepModel(std::vector<Entity> faces, bool isClosed = true);

// Plane faces and straight edges. Each face lists the numbers of its corners, counter-clockwise as
// seen from outside, and is convex.
BrepModel& AddPolyhedron(const std::vector<Vec3d>& corners,
                         const std::vector<std::vector<uint32_t>>& faces);

// Its faces look towards -x, +x, -y, +y, -z and +z, in that order.
BrepModel& AddBox(Vec3d min = {0, 0, 0}, Vec3d max = {1, 1, 1});

}  // namespace ZR::StandIn
