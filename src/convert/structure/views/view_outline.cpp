/*
 * Fits a rectangle to annotation boxes in two steps: it first gathers them into one box in the
 * plane's coordinates, then projects the corners of that box's span in the model onto the plane
 * and measures them along the plane's two axes. Invalid boxes are passed over.
 */
#include "convert/structure/views/view_outline.h"

#include <algorithm>
#include <cmath>

#include "traversal/visitors/host_transformation.h"

namespace ZR {
namespace {

// In a plane that nearly faces along an axis a frame would touch its annotations, and gets a
// margin.
constexpr double kAxisAlignedAbove = 0.9;
constexpr double kMarginFactor = 1.2;

Box3d BoxInPlane(const Matrix4& fromPlane, const AnnotationExtents& extents) {
  const Matrix4 toPlane = fromPlane.Invert().value_or(Matrix4());
  Box3d result;
  for (const auto& [box, position] : extents.texts) {
    if (!box.IsValid()) continue;
    for (const Vec3d corner : {box.min, box.max}) {
      // The position is an offset in the model, so it is added after the corner has left the
      // plane's coordinates and before it returns to them.
      ExtendBox(result, toPlane.TransformPoint(fromPlane.TransformPoint(corner) + position));
    }
  }
  for (const Box3d& box : extents.boxes) {
    if (!box.IsValid()) continue;
    for (const Vec3d corner : {box.min, box.max}) ExtendBox(result, toPlane.TransformPoint(corner));
  }
  return result;
}

}  // namespace

std::optional<std::array<Vec3d, 4>> FrameAnnotations(const CartesianTransformationData& plane,
                                                     const AnnotationExtents& extents) {
  const Matrix4 fromPlane = HostCartesianToMatrix(plane);
  const Box3d inPlane = BoxInPlane(fromPlane, extents);
  if (!inPlane.IsValid()) return std::nullopt;

  const Vec3d origin = plane.origin.ToVec3(), normal = plane.Axis();
  const Vec3d x = plane.firstAxis.ToVec3(), y = plane.secondAxis.ToVec3();
  // Drops a point onto the plane, which needs a normal of length 1: with normal (0, 0, 1) and the
  // origin at zero, (3, 4, 7) becomes (3, 4, 0).
  const auto project = [&](Vec3d point) { return point - normal * Dot(point - origin, normal); };

  // Two opposite corners, which need not be the lowest and the highest in the model.
  const Box3d spanned = {fromPlane.TransformPoint(inPlane.min),
                         fromPlane.TransformPoint(inPlane.max)};
  const Vec3d centre = project(spanned.Centre());
  double halfWidth = 0, halfHeight = 0;
  for (const Vec3d corner : spanned.Corners()) {
    // The corners lie symmetrically about the centre, so the largest positive distance is half the
    // extent.
    halfWidth = std::max(halfWidth, Dot(project(corner) - centre, x));
    halfHeight = std::max(halfHeight, Dot(project(corner) - centre, y));
  }
  if (halfWidth == 0 || halfHeight == 0) return std::nullopt;

  // A normal of (0, 0, 1) gets the margin and one of (0.6, 0, 0.8) does not. A half width of 10
  // becomes 12 about the same centre.
  if (std::max({std::abs(normal.x), std::abs(normal.y), std::abs(normal.z)}) > kAxisAlignedAbove) {
    halfWidth *= kMarginFactor;
    halfHeight *= kMarginFactor;
  }
  const Vec3d right = halfWidth * x, up = halfHeight * y;
  const std::array corners = {centre - right - up, centre - right + up, centre + right + up,
                              centre + right - up};
  // A finite double can become infinite as a float, the type in which InsertOutline stores
  // corners.
  const auto fitsFloat = [](Vec3d corner) { return IsFinite(corner.As<float>()); };
  return std::ranges::all_of(corners, fitsFloat) ? std::optional(corners) : std::nullopt;
}

}  // namespace ZR
