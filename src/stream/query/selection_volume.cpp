/*
 * Decides how a box, sphere, triangle or segment lies to the region of a query: half-spaces cut by
 * planes, a pick ray, or a sphere. Triangle and segment tests mostly try the vertices first, since
 * one inside settles the answer, and go on to edges or area when the vertices are all outside.
 * Boxes and spheres get a cheaper answer, and for planes Crossing may be said of one that lies
 * beyond a corner. Distances are compared as squares where possible, from the reference point that
 * the base class holds.
 */
#include "stream/query/selection_volume.h"

#include <algorithm>
#include <cmath>

namespace ZR::Store {
namespace {

using enum Containment;

Vec3d Abs(Vec3d v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }

// The normal need not have unit length: the plane's value grows with that length, so its square is
// divided by the squared length. With normal (0,0,2) and a value of 6 this gives 36 / 4 = 9, a
// distance of 3. A zero normal gives 0 instead of a division by zero.
double SquaredDistanceTo(const Plane& plane, Vec3d point) {
  const double squaredLength = LengthSquared(plane.normal);
  const double side = plane.At(point);
  return squaredLength != 0 ? side * side * (1 / squaredLength) : 0;
}

// By its vertices alone, so Outside here does not rule out that an edge or the area passes through.
Containment ClassifyVertices(const SelectionVolume& volume, std::span<const Vec3d> vertices) {
  // Untested is 0, so it adds no bits to the result, and an empty list of vertices returns it
  // unchanged. One vertex inside and one outside give 2 | 1 = 3, Crossing.
  Containment result = Untested;
  for (const Vec3d vertex : vertices)
    result = result | (volume.ContainsPoint(vertex) ? Inside : Outside);
  return result;
}

}  // namespace

std::optional<double> SelectionVolume::DistanceIfTouchingSphere(const Sphere& sphere) const {
  if (ClassifySphere(sphere) == Outside) return std::nullopt;
  return SquaredDistance(sphere.centre);
}

Containment ConvexVolume::ClassifyBox(const Box3d& box) const {
  const Vec3d centre = box.Centre(), halfExtent = box.Extent() / 2.0;
  Containment result = Inside;
  for (const Plane& plane : planes_) {
    // The box is reduced to an interval along the normal, from along - reach to along + reach. For
    // normal (1,0,0), offset -2 and x from 1 to 4, along is 2.5 and reach 1.5: 4 > 2, so it is not
    // outside, and 2 > 1, so it crosses.
    const double along = Dot(plane.normal, centre);
    const double reach = Dot(Abs(plane.normal), halfExtent);
    // The negated comparison also turns a NaN into Outside; written as <= it would let one
    // through.
    if (!(along + reach > -plane.offset)) return Outside;
    if (-plane.offset > along - reach) result = Crossing;
  }
  return result;
}

Containment ConvexVolume::ClassifySphere(const Sphere& sphere) const {
  Containment result = Inside;
  for (const Plane& plane : planes_) {
    const bool hasCentre = plane.Contains(sphere.centre);
    const double squaredDistance = SquaredDistanceTo(plane, sphere.centre);
    if (!hasCentre && squaredDistance >= sphere.squaredRadius) return Outside;
    // A centre on the inner side whose distance is exactly the radius keeps the result Inside,
    // while the same distance on the outer side was Outside above.
    if (!hasCentre || squaredDistance < sphere.squaredRadius) result = Crossing;
  }
  return result;
}

Containment ConvexVolume::ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const {
  // The contact is the first vertex for each result, even where another vertex or the area is what
  // touches.
  contact = triangle[0];
  if (const Containment result = ClassifyVertices(*this, triangle); result != Outside)
    return result;
  if (TriangleIsDegenerate(triangle)) return Outside;

  // The members keep their storage from one triangle to the next. Calls on the same volume share
  // it although they are const, so they must not run at the same time.
  clipped_.assign(1, triangle);
  for (const Plane& plane : planes_) {
    ClipTrianglesByPlane(plane.Outward(), clipped_, scratch_);
    // What each plane leaves is the input of the next, so an empty list ends the search: nothing
    // remains that could lie within the other planes.
    if (clipped_.empty()) return Outside;
  }
  return Crossing;
}

Containment ConvexVolume::ClassifySegment(const Segment& segment, Vec3d& contact) const {
  if (const Containment result = ClassifyVertices(*this, segment); result != Outside) {
    // The second end wins when both are inside.
    contact = ContainsPoint(segment[1]) ? segment[1] : segment[0];
    return result;
  }
  for (const Plane& plane : planes_) {
    // The point lies in its own plane, on whichever side of it rounding has put it.
    const std::optional<Vec3d> point = SegmentPlaneIntersection(plane.Outward(), segment);
    const auto holdsPoint = [&](const Plane& other) {
      return &other == &plane || other.Contains(*point);
    };
    // With both ends outside, a segment that passes through must cross the boundary at a point
    // that the other planes contain. The planes are tried in their stored order, so the contact
    // need not be the crossing nearest to the start.
    if (point && std::ranges::all_of(planes_, holdsPoint)) {
      contact = *point;
      return Crossing;
    }
  }
  return Outside;
}

Containment PickVolume::ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const {
  if (TriangleIsDegenerate(triangle)) return Outside;
  const std::optional<Vec3d> hit = RayTriangleIntersection(ray_, triangle);
  if (!hit) return Outside;
  // Written on a hit alone; a miss leaves the caller's value as it was.
  contact = *hit;
  return Crossing;
}

Containment SphereVolume::ClassifyBox(const Box3d& box) const {
  // Clamping the centre to the box gives the box's nearest point. For a box from 0 to 1 on each
  // axis and a centre at (3, 0.5, 0.5) that is (1, 0.5, 0.5), at squared distance 4, so a radius
  // of 1 does not reach it.
  if (!ContainsPoint(Min(Max(sphere_.centre, box.min), box.max))) return Outside;
  return ClassifyVertices(*this, box.Corners()) == Inside ? Inside : Crossing;
}

Containment SphereVolume::ClassifySphere(const Sphere& sphere) const {
  if (sphere_.squaredRadius >= sphere.squaredRadius && ContainsPoint(sphere.centre)) return Inside;
  const double reach = radius_ + std::sqrt(sphere.squaredRadius);
  // Touching counts here, unlike in ConvexVolume: radii 5 and 3 at distance 8 give 64 >= 64,
  // Crossing.
  return reach * reach >= SquaredDistance(sphere.centre) ? Crossing : Outside;
}

bool SphereVolume::IsPiercedBy(Vec3d start, Vec3d end) const {
  const Ray ray = MakeRay(start, end);
  const auto [nearer, farther] = RaySphereIntersection(ray, sphere_);
  // A negative nearer distance lies behind the start, so the farther one is tried, as for a start
  // within the sphere. The hit must then come no later than the end.
  const double distance = nearer >= 0 ? nearer : farther;
  return start != end && distance >= 0 &&
         LengthSquared(distance * ray.direction) <= LengthSquared(end - start);
}

Containment SphereVolume::ClassifySegment(const Segment& segment, Vec3d& contact) const {
  contact = segment[0];
  if (const Containment result = ClassifyVertices(*this, segment); result != Outside) return result;
  return IsPiercedBy(segment[0], segment[1]) ? Crossing : Outside;
}

Containment SphereVolume::ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const {
  const auto& [a, b, c] = triangle;
  contact = a;
  const Vec3d normal = Normalized(CrossProduct(b - a, c - a));
  if (std::abs(Dot(normal, sphere_.centre - a)) >= radius_) return Outside;
  if (const Containment result = ClassifyVertices(*this, triangle); result != Outside)
    return result;
  if (TriangleIsDegenerate(triangle)) return Outside;

  // Unless an edge passes through it, the sphere touches only from right above the triangle.
  bool isAbove = normal != Vec3d{};
  for (const auto& [start, end] : {Segment{a, b}, Segment{b, c}, Segment{c, a}}) {
    if (IsPiercedBy(start, end)) return Crossing;
    // The cross product points from the edge into the triangle, so the centre must be on that side
    // of all three edges. For (0,0,0), (4,0,0), (0,4,0) and a centre at (1,1,2) the products are
    // 4, 8 and 4; a radius of 2.1 misses the edges and vertices but reaches the area.
    isAbove = isAbove && Dot(CrossProduct(normal, end - start), sphere_.centre - start) >= 0;
  }
  return isAbove ? Crossing : Outside;
}

}  // namespace ZR::Store
