#pragma once

#include <vector>

#include "standin/shapes/meshes.h"

namespace ZR::StandIn {

// The level sets the number of segments into which whatever is curved is cut: 16 for Medium, 8 for
// Low and 4 for Custom.

// Points along the curve, both ends among them.
std::vector<Vec3d> SampleCurve(const Curve& curve, Interval interval,
                               const TessellationParameters& parameters);

// One mesh face for each face, with points of its own and a wire for each coedge, in model units.
TriangleMesh TessellateBrep(Entity brepData, const TessellationParameters& parameters);

}  // namespace ZR::StandIn
