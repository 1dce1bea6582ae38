// Loops of any shape, over any points.

#include "convert/geometry/triangulator/triangulator.h"

#include <vector>

#include "fuzz/inputs.h"
#include "fuzz/sections.h"
#include "fuzz/target.h"

namespace ZR::Fuzz {
namespace {

// Grid points become flat input at z = 0. Otherwise the floats are taken as they come, and nothing
// here filters out NaN or infinity.
std::vector<Vec3f> NextPoints(Sections& sections, bool onGrid) {
  if (!onGrid) return sections.NextArray<Vec3f>();
  std::vector<Vec3f> points;
  for (const GridPoint point : sections.NextArray<GridPoint>()) {
    points.push_back({static_cast<float>(point.x), static_cast<float>(point.y), 0});
  }
  return points;
}

}  // namespace

void TestOneInput(ByteSpan input) {
  Sections sections(input);
  const auto settings = sections.NextValue<PolygonSettings>();
  const auto numbers = sections.NextArray<int8_t>();
  // Each index is widened from one signed byte, so loops can hold values from -128 to 127,
  // negative ones and ones past the last point included.
  const std::vector<int32_t> loops(numbers.begin(), numbers.end());
  std::vector<Vec3f> points = NextPoints(sections, settings.onGrid != 0);

  // Counted before the call, because take appends to points. With 5 input points, index 4 passes
  // isInput and 5 fails, even once a created corner stands at position 5.
  const auto inputCount = std::ssize(points);
  const auto isInput = [&](int32_t index) { return index >= 0 && index < inputCount; };
  bool emitted = false;
  const auto take = [&](const PolygonTriangle& triangle) {
    emitted = true;
    for (const TriangleCorner& corner : triangle.corners) {
      if (corner.source == nullptr) {
        Require(isInput(corner.index), "a corner names a point");
        continue;
      }
      Require(corner.index < 0, "a created corner has a negative index");
      for (const VertexSource::Slot& slot : corner.source->slots) {
        Require(isInput(slot.a) && isInput(slot.b), "a created corner lies between input points");
      }
      points.push_back(corner.point);  // As callers do, which may move the input.
    }
  };
  const bool succeeded = TriangulatePolygon(points, loops, settings.normalHint, take);
  // A false return is accepted, but only if take was never called. Success without a single
  // triangle passes too.
  Require(succeeded || !emitted, "nothing is emitted before a failure");
}

}  // namespace ZR::Fuzz
