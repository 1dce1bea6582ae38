/*
 * Parses the loops once, then cuts a single loop that is a triangle or convex by zig-zag and
 * leaves the rest to the sweep, which alone uses the normal hint.
 */
#include "convert/geometry/triangulator/triangulator.h"

#include "convert/geometry/triangulator/polygon.h"
#include "convert/geometry/triangulator/sweep.h"

namespace ZR {
namespace {

// Cuts a convex loop from both ends towards the middle, which gives rounder triangles than a fan.
void EmitZigZag(const Polygon& polygon, PolygonLoop loop, const TriangleCallback& callback) {
  const size_t n = loop.size();
  const auto corner = [&](size_t position) {
    const int32_t index = loop[position % n];
    return TriangleCorner{.point = polygon.Point(index), .index = index};
  };
  const auto emit = [&](size_t a, size_t b, size_t c) {
    callback({.corners = {corner(a), corner(b), corner(c)}, .fromConvexLoop = n > 3});
  };

  // n - 2 would wrap around for n below 2, as the sizes are unsigned. Six corners take two steps:
  // 0 1 5, 1 2 5, then 5 2 4, 2 3 4.
  const size_t steps = (n - 2) / 2;
  for (size_t k = 0; k < steps; ++k) {
    emit(n - k, 1 + k, n - 1 - k);
    emit(1 + k, 2 + k, n - 1 - k);
  }
  // An odd loop leaves one triangle in the middle: 4 2 3 for five corners, 0 1 2 for three, where
  // no step runs.
  if (n % 2 == 1) emit(n - steps, 1 + steps, 2 + steps);
}

}  // namespace

bool TriangulatePolygon(std::span<const Vec3f> points, std::span<const int32_t> loops,
                        Vec3f normalHint, const TriangleCallback& callback) {
  const std::optional<Polygon> polygon = Polygon::Parse(points, loops);
  if (!polygon) return false;

  const PolygonLoop first = polygon->loops.front();
  if (polygon->loops.size() == 1 && (first.size() == 3 || IsConvexLoop(*polygon, first))) {
    EmitZigZag(*polygon, first, callback);
    return true;
  }
  return SweepTriangulate(*polygon, normalHint, callback);
}

}  // namespace ZR
