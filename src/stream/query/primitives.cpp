/*
 * Intersects rays and segments with planes, triangles and spheres, and cuts clip pieces away from
 * triangles and segments. The side of a plane that Contains accepts is the side that is removed.
 * Both clippers find their new corners through LinePlaneIntersection, which rests on
 * SegmentPlaneIntersection. Each ClipByPieces hands what one piece leaves to the next piece, so
 * the remains shrink step by step.
 */
#include "stream/query/primitives.h"

#include <algorithm>
#include <cmath>

namespace ZR::Store {
namespace {

// Falls back on the whole line, for a segment that rounding has left just short of the plane.
Vec3d LinePlaneIntersection(const Plane& plane, Vec3d a, Vec3d b) {
  // Both callers pass ends that lie on different sides of the plane, so the line does cross it.
  if (const std::optional<Vec3d> point = SegmentPlaneIntersection(plane, {a, b})) return *point;
  const Ray ray = MakeRay(a, b);
  return a + ray.direction * (-plane.At(a) / Dot(plane.normal, ray.direction));
}

void ClipTriangleByPlane(const Plane& plane, const Triangle& triangle,
                         std::vector<Triangle>& kept) {
  // Four places are enough. One vertex inside the plane leaves two vertices and two crossing
  // points, which make two triangles; two inside leave three corners and one triangle; three
  // inside leave nothing.
  std::array<Vec3d, 4> outline;
  size_t count = 0;
  for (size_t i = 0; i < triangle.size(); ++i) {
    const Vec3d from = triangle[i], to = triangle[(i + 1) % triangle.size()];
    if (!plane.Contains(from)) outline[count++] = from;
    if (plane.Contains(from) != plane.Contains(to))
      outline[count++] = LinePlaneIntersection(plane, from, to);
  }
  for (size_t i = 2; i < count; ++i) kept.push_back({outline[0], outline[i - 1], outline[i]});
}

void SegmentMinusPiece(const ClipPiece& piece, const Segment& segment, std::vector<Segment>& kept) {
  // Narrowed plane by plane to the stretch that lies in the whole piece. What remains on either
  // side of it is kept: a segment from 0 to 10 and a piece from 4 to 6 leave 0 to 4 and 6 to 10.
  Segment inside = segment;
  for (const Plane& plane : piece) {
    const bool hasStart = plane.Contains(inside[0]), hasEnd = plane.Contains(inside[1]);
    if (!hasStart && !hasEnd) {
      // The narrowed stretch misses this plane, so the piece doesn't reach the segment at all and
      // the original is kept, not the stretch.
      kept.push_back(segment);
      return;
    }
    if (hasStart != hasEnd)
      inside[hasStart ? 1 : 0] = LinePlaneIntersection(plane, inside[0], inside[1]);
  }
  if (inside[0] != segment[0]) kept.push_back({segment[0], inside[0]});
  if (inside[1] != segment[1]) kept.push_back({inside[1], segment[1]});
}

}  // namespace

Sphere TransformBoundingSphere(const Sphere& sphere, const Matrix3x4& transform) {
  constexpr double kCubeFactor = 1.415;
  // A box around the sphere is transformed by its corners, boxed again along the axes and enclosed
  // in a sphere through the new corners. Even the identity therefore makes the sphere grow: a
  // radius of 1 gives a half side of 1.415 and a new radius of about 2.45.
  const double half = std::sqrt(sphere.squaredRadius) * kCubeFactor;
  const Vec3d halfDiagonal = {half, half, half};
  std::array<Vec3d, 8> corners =
      Box3d{sphere.centre - halfDiagonal, sphere.centre + halfDiagonal}.Corners();
  TransformPointsAffine(transform, corners);

  Box3d box;
  for (const Vec3d corner : corners) box.Merge(corner);
  return {box.Centre(), 0.25 * LengthSquared(box.Extent())};
}

bool PlanesContainPoint(std::span<const Plane> planes, Vec3d point) {
  // True for no planes at all.
  return std::ranges::all_of(planes, [&](const Plane& plane) { return plane.Contains(point); });
}

bool TriangleIsDegenerate(const Triangle& triangle) {
  const auto& [a, b, c] = triangle;
  return a == b || b == c || c == a;
}

std::optional<Vec3d> SegmentPlaneIntersection(const Plane& plane, const Segment& segment) {
  constexpr double kEarliest = -1e-7, kLatest = 1.0000001;
  auto [start, end] = segment;
  // Ordering the ends by their coordinates makes rounding the same in both directions, so two
  // triangles that share an edge are cut at the identical point.
  if (start.ToArray() < end.ToArray()) std::swap(start, end);

  const double approach = Dot(end - start, plane.normal);
  if (approach == 0) return std::nullopt;
  // The point of the plane nearest to the origin. Dividing by the squared length allows normals of
  // any length: normal (0, 0, 2) and offset -6 give (0, 0, 3).
  const Vec3d onPlane = -(plane.offset / LengthSquared(plane.normal)) * plane.normal;
  const double t = Dot(onPlane - start, plane.normal) / approach;
  // The bounds lie slightly beyond 0 and 1, and t isn't clamped, so the point may fall just
  // outside the segment.
  if (t < kEarliest || t > kLatest) return std::nullopt;
  return start + t * (end - start);
}

std::optional<Vec3d> RayTriangleIntersection(const Ray& ray, const Triangle& triangle) {
  const auto& [a, b, c] = triangle;
  const Vec3d toB = b - a, toC = c - a;
  const Vec3d normal = CrossProduct(toB, toC);
  const double approach = Dot(normal, ray.direction);
  const double gap = Dot(normal, a) - Dot(normal, ray.origin);
  // Flipping the sign together with that of `approach` lets the ray hit the triangle from either
  // face. A negative value means that the plane lies behind the origin.
  const double ahead = approach >= 0 ? gap : -gap;
  if (!(ahead >= 0)) return std::nullopt;
  // A ray parallel to the plane divides by zero here, and the infinite or NaN coordinates then
  // fail the tests below.
  const Vec3d hit = ray.origin + (ahead / std::abs(approach)) * ray.direction;

  // Barycentric coordinates, all three multiplied by `whole`.
  const Vec3d toHit = hit - a;
  const double cc = Dot(toC, toC), cb = Dot(toC, toB), bb = Dot(toB, toB);
  const double whole = cc * bb - cb * cb;
  const double u = Dot(toC, toHit) * bb - cb * Dot(toB, toHit);
  const double v = Dot(toB, toHit) * cc - cb * Dot(toC, toHit);
  // With legs of length 2 at a right angle, `whole` is 16, and a hit half a unit along each leg
  // has u = v = 4, which is within. A triangle without area has a `whole` of 0 and is never hit,
  // unless rounding makes it otherwise.
  const bool isWithin = (whole > 0 && u >= 0 && v >= 0 && u + v <= whole) ||
                        (whole < 0 && u <= 0 && v <= 0 && u + v >= whole);
  return isWithin ? std::optional(hit) : std::nullopt;
}

std::pair<double, double> RaySphereIntersection(const Ray& ray, const Sphere& sphere) {
  const Vec3d toCentre = sphere.centre - ray.origin;
  const double nearest = Dot(toCentre, ray.direction);
  // The bracket is the squared distance of the centre from the line. A centre 5 ahead and 3 aside
  // with a squared radius of 25 leaves 25 - 9 = 16, hence the distances 1 and 9. From inside the
  // sphere the first one is negative.
  const double squaredHalfChord =
      sphere.squaredRadius - (LengthSquared(toCentre) - nearest * nearest);
  if (!(squaredHalfChord >= 0)) return {-1, -1};
  const double halfChord = std::sqrt(squaredHalfChord);
  return {nearest - halfChord, nearest + halfChord};
}

void ClipTrianglesByPlane(const Plane& plane, std::vector<Triangle>& triangles,
                          std::vector<Triangle>& scratch) {
  scratch.clear();
  for (const Triangle& triangle : triangles) ClipTriangleByPlane(plane, triangle, scratch);
  // Swapping keeps the storage of both vectors for the caller's next plane.
  triangles.swap(scratch);
}

std::vector<Triangle> ClipByPieces(std::span<const ClipPiece> pieces, const Triangle& triangle) {
  std::vector<Triangle> left = {triangle}, scratch;
  for (const ClipPiece& piece : pieces) {
    if (piece.size() == 1) ClipTrianglesByPlane(piece.front(), left, scratch);
  }
  return left;
}

std::vector<Segment> ClipByPieces(std::span<const ClipPiece> pieces, const Segment& segment) {
  std::vector<Segment> left = {segment};
  for (const ClipPiece& piece : pieces) {
    // Taking the old parts out first lets SegmentMinusPiece append to `left` while they are being
    // walked.
    for (const Segment& part : std::exchange(left, {})) SegmentMinusPiece(piece, part, left);
  }
  return left;
}

}  // namespace ZR::Store
