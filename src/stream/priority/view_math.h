#pragma once

#include <array>

#include "zr/base/vec3.h"

namespace ZR::Store {

// A 4x4 matrix for row vectors, stored row by row: a point p maps to (p.x, p.y, p.z, 1) times it.
using ViewMatrix = std::array<float, 16>;

inline constexpr ViewMatrix kIdentityViewMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The matrix that applies `first` and then `second`.
ViewMatrix MultiplyViewMatrices(const ViewMatrix& first, const ViewMatrix& second);

// From the world to the space of an eye that looks down its negative z axis. The identity when the
// eye is at the target or looks along `up`.
ViewMatrix BuildLookAtMatrix(Vec3d eye, Vec3d target, Vec3d up);

// True when no element differs by more than a ten-thousandth, relative or absolute.
bool MatricesNearlyEqual(const ViewMatrix& a, const ViewMatrix& b);

// The squared length in the world of `offset` in normalised device coordinates, at the depth where
// the clip w is 1.
float ComputeSizeCutoff(const ViewMatrix& projection, float offset);

// The larger side, in pixels, of what a sphere's radius becomes on the screen.
float ProjectedRadiusInPixels(const ViewMatrix& view, const ViewMatrix& projection, Vec3f centre,
                              float radius, double viewportWidth, double viewportHeight);

// The region of the world that a view shows.
class Frustum {
 public:
  explicit Frustum(const ViewMatrix& viewProjection);

  // Conservative near the edges. A box that only touches a plane from outside does not intersect.
  bool BoxIntersectsFrustum(Vec3f centre, Vec3f halfExtent) const;

  // A squared size at `centre`, as perspective shrinks it.
  float ProjectedSquaredSize(Vec3f centre, float squaredSize) const;

 private:
  // The function Dot(normal, p) + offset.
  struct Plane {
    Vec3f normal;
    float offset = 0;
  };

  std::array<Plane, 6> planes_;  // Positive inside.
  std::array<Vec3f, 6> signs_;   // Of each normal: they lead to a box's innermost corner.
  Plane clipW_;
};

}  // namespace ZR::Store
