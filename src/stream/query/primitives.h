// Points, segments, triangles and spheres against planes and rays, in double precision.

#pragma once

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "stream/geometry.h"
#include "zr/store/stream_queries.h"

namespace ZR::Store {

using Segment = std::array<Vec3d, 2>;
using Triangle = std::array<Vec3d, 3>;

struct Sphere {
  Vec3d centre;
  double squaredRadius = 0;
};

// A sphere that holds the transformed one, and a good deal more.
Sphere TransformBoundingSphere(const Sphere& sphere, const Matrix3x4& transform);

bool PlanesContainPoint(std::span<const Plane> planes, Vec3d point);

// Whether two of its vertices are the same.
bool TriangleIsDegenerate(const Triangle& triangle);

// The same point whichever way round the segment is given.
std::optional<Vec3d> SegmentPlaneIntersection(const Plane& plane, const Segment& segment);

std::optional<Vec3d> RayTriangleIntersection(const Ray& ray, const Triangle& triangle);

// The two distances along a ray of unit direction, the nearer first; both -1 for a miss.
std::pair<double, double> RaySphereIntersection(const Ray& ray, const Sphere& sphere);

// Keeps of each triangle the part that lies outside the plane. `scratch` is the caller's, to reuse.
void ClipTrianglesByPlane(const Plane& plane, std::vector<Triangle>& triangles,
                          std::vector<Triangle>& scratch);

// What is left when the pieces are cut away. Only pieces of one plane cut a triangle.
std::vector<Triangle> ClipByPieces(std::span<const ClipPiece> pieces, const Triangle& triangle);
std::vector<Segment> ClipByPieces(std::span<const ClipPiece> pieces, const Segment& segment);

}  // namespace ZR::Store
