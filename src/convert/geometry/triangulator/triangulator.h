#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "zr/base/vec3.h"

namespace ZR {

// Where a point that the triangulator created lies: on each of the two input segments that meet
// there, at a + w (b - a). `a` and `b` are input point indices.
struct VertexSource {
  struct Slot {
    int32_t a = 0;
    int32_t b = 0;
    float w = 0;
  };
  std::array<Slot, 2> slots;
};

struct TriangleCorner {
  Vec3f point{};
  // The input point's index, or -1, -2, -3, ... for a point created where two edges cross.
  int32_t index = 0;
  // Null for an input point. Valid only during the callback.
  const VertexSource* source = nullptr;
};

struct PolygonTriangle {
  std::array<TriangleCorner, 3> corners;
  // Set for the triangles of the zig-zag that a single convex loop is cut into.
  bool fromConvexLoop = false;
};

using TriangleCallback = std::function<void(const PolygonTriangle&)>;

// Cuts a planar polygon into triangles and hands them to `callback` one at a time.
//
// `loops` holds loop after loop, each a count followed by that many indices into `points`; a later
// loop's count may be negated. Loops may run either way, nest, touch and cross: the triangles cover
// what the even-odd rule puts inside, and turn the way the lowest loop does. `normalHint` only
// chooses the plane to work in; pass zeros to have it worked out.
//
// The caller keeps the index of an input corner, and appends the point of a created corner to its
// own list. That list may be the one behind `points`: once a created corner has been handed over,
// `points` is not read again.
//
// Returns false, with nothing emitted, when the first count is below 3, a loop overruns the list,
// an index names no point, or coordinates that have to be swept are not finite.
bool TriangulatePolygon(std::span<const Vec3f> points, std::span<const int32_t> loops,
                        Vec3f normalHint, const TriangleCallback& callback);

}  // namespace ZR
