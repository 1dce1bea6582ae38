#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "convert/geometry/triangulator/triangulator.h"

namespace ZR {

using PolygonLoop = std::span<const int32_t>;

// A checked view of the triangulator's input: every index names a point, and there is a first
// loop of at least three indices.
struct Polygon {
  // Empty when the loop list does not meet those conditions.
  static std::optional<Polygon> Parse(std::span<const Vec3f> points,
                                      std::span<const int32_t> loopList);

  Vec3f Point(int32_t index) const { return points[static_cast<size_t>(index)]; }

  std::span<const Vec3f> points;
  std::vector<PolygonLoop> loops;
};

// Whether the loop always turns the same way and goes round only once. Repeated and collinear
// points do not count as turns.
bool IsConvexLoop(const Polygon& polygon, PolygonLoop loop);

// The axis (0, 1 or 2) along which the polygon is best seen: the largest component of the hint, or
// of the first loop's normal when the hint is zero.
size_t DominantAxis(const Polygon& polygon, Vec3f normalHint);

}  // namespace ZR
