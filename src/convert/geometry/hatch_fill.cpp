/*
 * Draws a hatched area as line segments clipped by its outline. BuildHatchFill places the loops,
 * takes their bounding box and has each family of lines cover that box; HatchLineRange works out
 * which line numbers can matter, and AddHatchFamilySegments turns them into pairs of end points.
 * The segments may reach beyond the outline, since the instance's clip region cuts them. Families
 * are used in the coordinates of the placed loops: the fill's matrix is not applied to them.
 */
#include "convert/geometry/hatch_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ZR {
namespace {

constexpr double kEpsilon = 1e-12;

// The tolerance grows with the larger value, and the added 1 keeps it from vanishing near zero.
// Callers pass values that are not negative.
bool Differs(double value, double reference) {
  return std::abs(value - reference) >= (std::max(value, reference) + 1) * kEpsilon;
}

// The fractional numbers of the lines that would meet the two ends of an interval of one axis, the
// smaller first. `pitch` is the distance between neighbouring lines along that axis.
std::pair<double, double> LinesAtEnds(double origin, double pitch, double min, double max) {
  // Along this axis the line number does not change, so the axis adds nothing to the range. This
  // also avoids a division by zero.
  if (std::abs(pitch) <= kEpsilon) return {0, 0};
  const double atMin = (min - origin) * (1 / pitch);
  const double atMax = (max - origin) * (1 / pitch);
  return {std::min(atMin, atMax), std::max(atMin, atMax)};
}

Vec3f Place(const std::array<float, 12>& matrix, Vec3f point) {
  // The matrix holds four columns of three floats, the last being the translation.
  const auto column = [&](size_t index) { return LoadVec3(&matrix[3 * index]); };
  return column(0) * point.x + column(1) * point.y + (column(2) * point.z + column(3));
}

Store::MeshKey BuildHatchLines(Store::Model& model, std::span<const HatchFamily> families,
                               const Box3d& box) {
  std::vector<Vec3f> ends;
  for (const HatchFamily& family : families) AddHatchFamilySegments(family, box, ends);

  Store::MeshRecord mesh{
      .points = ends, .flags = Store::MeshFlags::kCounterClockwise | Store::MeshFlags::kTwoSided};
  mesh.lineElements.Add();
  for (uint32_t start = 0; start < ends.size(); start += 2) {
    // One line element holds all segments: four ends give 0, 1, end, 2, 3, end. This relies on
    // `ends` holding whole pairs.
    mesh.lineElements.Extend(std::array{start, start + 1, Store::kPolylineEnd});
  }
  return model.InsertMesh(mesh);
}

}  // namespace

std::optional<HatchRange> HatchLineRange(const HatchFamily& family, const Box3d& box) {
  const auto [originX, originY, offsetX, offsetY, angle] = family;
  // One NaN or infinity among the five makes the sum not finite, so a single test covers them all.
  if (!std::isfinite(originX + originY + offsetX + offsetY + angle)) return std::nullopt;
  if (!box.IsValid() || !IsFinite(box.Extent())) return std::nullopt;

  const double slope = std::tan(angle);
  const bool horizontal =
      !Differs(std::abs(angle), 0) || !Differs(std::abs(angle), std::numbers::pi);
  const bool vertical = !Differs(std::abs(angle), std::numbers::pi / 2);
  // The distance between neighbouring lines along x, found by sliding the offset along the line's
  // slope back to the same y. The special cases avoid dividing by a slope near zero and, for
  // pitchY, multiplying by a huge one.
  const double pitchX = horizontal ? 0 : vertical ? offsetX : offsetX - offsetY / slope;
  const double pitchY = vertical ? 0 : offsetY - slope * offsetX;

  const auto [lowX, highX] = LinesAtEnds(originX, pitchX, box.min.x, box.max.x);
  const auto [lowY, highY] = LinesAtEnds(originY, pitchY, box.min.y, box.max.y);
  const double first = std::trunc(lowX) + std::trunc(lowY) - 1;
  // Two fractions can add up to one more line, which crosses the far corner.
  const double last =
      std::max(std::trunc(highX) + std::trunc(highY), std::floor(highX + highY)) + 1;

  // Beyond this, a double no longer tells neighbouring line numbers apart. A NaN fails both tests.
  constexpr auto kLargestExact =
      static_cast<double>(int64_t{1} << std::numeric_limits<double>::digits);
  // As `last` is then at most kMaxHatchLines above `first`, both also fit the integers they are
  // cast to.
  if (!(last - first <= kMaxHatchLines && std::abs(first) < kLargestExact)) return std::nullopt;
  return HatchRange{static_cast<int64_t>(first), static_cast<int64_t>(last)};
}

void AddHatchFamilySegments(const HatchFamily& family, const Box3d& box, std::vector<Vec3f>& ends) {
  const std::optional<HatchRange> range = HatchLineRange(family, box);
  if (!range) return;

  const Vec3d direction = {std::cos(family.angle), std::sin(family.angle), 0};
  // The larger component is the divisor below, so its reciprocal never exceeds about 1.42 in size.
  const size_t axis = std::abs(direction.x) <= std::abs(direction.y) ? 1 : 0;
  const Vec3d offset = {family.offsetX, family.offsetY, 0};
  Vec3d anchor =
      Vec3d{family.originX, family.originY, 0} + static_cast<double>(range->first) * offset;

  // Marks where this family begins, so that giving it up leaves the ends of earlier families in
  // place.
  const size_t start = ends.size();
  for (int64_t line = range->first; line < range->last; ++line, anchor += offset) {
    // How far to go from the anchor, along the line, to reach the box's limit on the chosen axis.
    // For a horizontal line anchored at x = 5 and a box from 2 to 8, these are -3 and 3.
    const double atMin = (box.min[axis] - anchor[axis]) * (1 / direction[axis]);
    const double atMax = (box.max[axis] - anchor[axis]) * (1 / direction[axis]);
    for (const double along : {std::min(atMin, atMax), std::max(atMin, atMax)}) {
      const Vec3f end = (anchor + along * direction).As<float>();
      ends.push_back({end.x, end.y, 0});
    }
  }
  // The store refuses a whole mesh for one point that a float can't hold.
  if (!std::ranges::all_of(std::span(ends).subspan(start), IsFinite<float>)) ends.resize(start);
}

Store::InstanceKey BuildHatchFill(Store::Model& model, const HatchFill& fill, bool visible) {
  std::vector<uint32_t> loopSizes;
  std::vector<Vec3f> points;
  Box3f box;
  for (const std::vector<Vec3f>& loop : fill.loops) {
    // The points of all loops go into one list and the sizes tell them apart: loops of four and
    // three points give sizes 4 and 3 and seven points.
    loopSizes.push_back(static_cast<uint32_t>(loop.size()));
    for (const Vec3f point : loop) box.Merge(points.emplace_back(Place(fill.matrix, point)));
  }

  const Store::ClipItem boundary{.polyPolygons = {model.InsertPolyPolygon(loopSizes, points)}};
  const Store::MeshKey lines =
      BuildHatchLines(model, fill.families, {box.min.As<double>(), box.max.As<double>()});
  // A fill that is not visible still gets its instance, only without the shown flags. `visible`
  // alone decides this; the fill's own `shown` and `removed` are not read here.
  return model.InsertInstance({
      .mesh = lines,
      .materials = {Store::kNoMaterial, fill.lineMaterial, Store::kNoMaterial},
      .flags = visible ? Store::InstanceFlags::kAllShown : 0,
      .clipRegion = model.InsertClipRegion({&boundary, 1}),
  });
}

}  // namespace ZR
