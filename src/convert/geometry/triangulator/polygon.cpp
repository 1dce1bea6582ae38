#include "convert/geometry/triangulator/polygon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace ZR {
namespace {

// Going once round a convex loop, each coordinate turns back twice.
constexpr int kMaxSignChanges = 2;
constexpr double kMinLoopNormal = 1e-6;
constexpr double kMinCornerNormal = 1e-10;

// The loop's point at `position`, which wraps around.
Vec3d LoopPoint(const Polygon& polygon, PolygonLoop loop, size_t position) {
  return polygon.Point(loop[position % loop.size()]).As<double>();
}

Vec3d LoopEdge(const Polygon& polygon, PolygonLoop loop, size_t from) {
  return LoopPoint(polygon, loop, from + 1) - LoopPoint(polygon, loop, from);
}

bool IsZero(Vec3d v) { return v == Vec3d{}; }

double LargestMagnitude(Vec3d v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

using Signs = std::array<int, 3>;

// The sign of each component; a zero component keeps its previous sign.
Signs SignsOf(Vec3d v, const Signs& previous) {
  const auto sign = [](double value, int kept) { return value > 0 ? 1 : value < 0 ? -1 : kept; };
  return {sign(v.x, previous[0]), sign(v.y, previous[1]), sign(v.z, previous[2])};
}

// Newell's normal, up to the signs of its components. The lobes of a self-crossing loop can cancel
// out, and then the first corner that really turns stands in for it.
Vec3d LoopNormal(const Polygon& polygon, PolygonLoop loop) {
  Vec3d normal{};
  for (size_t i = 0; i < loop.size(); ++i) {
    const Vec3d p = LoopPoint(polygon, loop, i);
    const Vec3d q = LoopPoint(polygon, loop, i + 1);
    normal.x += (p.y + q.y) * (q.z - p.z);
    normal.y += (q.x - p.x) * (p.z + q.z);
    normal.z += (p.x + q.x) * (q.y - p.y);
  }
  if (LargestMagnitude(normal) >= kMinLoopNormal) return normal;

  for (size_t i = 0; i < loop.size(); ++i) {
    normal = CrossProduct(LoopEdge(polygon, loop, i + loop.size() - 1), LoopEdge(polygon, loop, i));
    if (LargestMagnitude(normal) > kMinCornerNormal) break;
  }
  return normal;
}

}  // namespace

std::optional<Polygon> Polygon::Parse(std::span<const Vec3f> points,
                                      std::span<const int32_t> loopList) {
  if (loopList.empty() || loopList.front() < 3) return std::nullopt;
  const auto namesPoint = [&](int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < points.size();
  };

  Polygon polygon{.points = points, .loops = {}};
  while (!loopList.empty()) {
    const auto count = static_cast<size_t>(std::abs(int64_t{loopList.front()}));
    if (count >= loopList.size()) return std::nullopt;
    const PolygonLoop loop = loopList.subspan(1, count);
    if (!std::ranges::all_of(loop, namesPoint)) return std::nullopt;
    polygon.loops.push_back(loop);
    loopList = loopList.subspan(1 + count);
  }
  return polygon;
}

bool IsConvexLoop(const Polygon& polygon, PolygonLoop loop) {
  // The walk starts from the edge into the last point, or the first edge after it that has a
  // length, and ends with that edge again, so that it sees every corner.
  size_t from = loop.size() - 2;
  const size_t end = from + loop.size();
  Vec3d previous = LoopEdge(polygon, loop, from);
  while (IsZero(previous) && from < end) previous = LoopEdge(polygon, loop, ++from);
  if (IsZero(previous)) return true;
  const size_t lastFrom = from + loop.size();

  Signs previousSigns = SignsOf(previous, {});
  Vec3d previousTurn{};
  std::array<int, 3> signChanges{};
  bool doublesBack = false;
  while (from < lastFrom) {
    const Vec3d edge = LoopEdge(polygon, loop, ++from);
    const Signs signs = SignsOf(edge, previousSigns);
    for (size_t axis = 0; axis < signs.size(); ++axis) {
      if (signs[axis] != previousSigns[axis] && ++signChanges[axis] > kMaxSignChanges) return false;
    }
    const Vec3d turn = CrossProduct(previous, edge);
    if (IsZero(turn)) {
      doublesBack |= Dot(previous, edge) < 0;
      continue;
    }
    if (Dot(previousTurn, turn) < 0) return false;
    previous = edge;
    previousSigns = signs;
    previousTurn = turn;
  }
  // Where the loop folds back along a line, cutting from both ends would cover what lies outside
  // it. A loop that never turns has no inside, and its triangles have no area.
  return !doublesBack || IsZero(previousTurn);
}

size_t DominantAxis(const Polygon& polygon, Vec3f normalHint) {
  const Vec3d hint = normalHint.As<double>();
  const Vec3d normal = IsZero(hint) ? LoopNormal(polygon, polygon.loops.front()) : hint;
  const double x = std::abs(normal.x);
  const double y = std::abs(normal.y);
  const double z = std::abs(normal.z);
  if (x > y) return z > x ? 2 : 0;
  return z > y ? 2 : 1;
}

}  // namespace ZR
