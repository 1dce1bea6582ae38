#pragma once

#include "convert/geometry/triangulator/polygon.h"

namespace ZR {

// Triangulates any set of loops with a sweep line, in O((n + k) log n) for n points and k
// crossings. Returns false, with nothing emitted, when the points cannot be projected.
bool SweepTriangulate(const Polygon& polygon, Vec3f normalHint, const TriangleCallback& callback);

}  // namespace ZR
