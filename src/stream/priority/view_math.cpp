/*
 * Does the matrix and frustum arithmetic behind the views and their ranking. Matrices hold four
 * rows in turn and points are row vectors multiplied from the left, so translation sits in the
 * last row and a product applies its first factor first. Frustum relies on the same layout when it
 * reads its planes from the columns.
 */
#include "stream/priority/view_math.h"

#include <Eigen/LU>
#include <algorithm>
#include <cmath>

namespace ZR::Store {
namespace {

using Row = std::array<float, 4>;

constexpr size_t kX = 0;
constexpr size_t kY = 1;
constexpr size_t kZ = 2;
constexpr size_t kW = 3;

float At(const ViewMatrix& matrix, size_t row, size_t column) { return matrix[4 * row + column]; }

Row Transform(const Row& row, const ViewMatrix& matrix) {
  Row result{};
  for (size_t column = 0; column < 4; ++column) {
    for (size_t i = 0; i < 4; ++i) result[column] += row[i] * At(matrix, i, column);
  }
  return result;
}

Vec3f Project(Vec3f point, const ViewMatrix& matrix) {
  const Row row = Transform({point.x, point.y, point.z, 1}, matrix);
  return LoadVec3(row.data()) / row[kW];
}

ViewMatrix Inverse(const ViewMatrix& matrix) {
  ViewMatrix inverse;
  // Eigen maps the array by columns and so sees the transpose. Inverting that gives the transpose
  // of the inverse, which lands in the array in row order again.
  Eigen::Matrix4f::Map(inverse.data()) = Eigen::Matrix4f::Map(matrix.data()).inverse();
  return inverse;
}

float Sign(float value) { return value < 0 ? -1.0f : 1.0f; }

}  // namespace

ViewMatrix MultiplyViewMatrices(const ViewMatrix& first, const ViewMatrix& second) {
  ViewMatrix product;
  for (size_t i = 0; i < 4; ++i) {
    const Row row = {At(first, i, kX), At(first, i, kY), At(first, i, kZ), At(first, i, kW)};
    std::ranges::copy(Transform(row, second), &product[4 * i]);
  }
  return product;
}

ViewMatrix BuildLookAtMatrix(Vec3d eye, Vec3d target, Vec3d up) {
  constexpr double kShortestDistance = 1e-20;
  const double distance = Length(eye - target);
  if (distance < kShortestDistance) return kIdentityViewMatrix;
  const Vec3d backward = (eye - target) / distance;
  // `up` is used as given, so the result is a pure rotation only if `up` has unit length and is
  // perpendicular to the line of sight. If it is parallel to that line, the product is zero.
  const Vec3d right = CrossProduct(up, backward);
  if (right == Vec3d{}) return kIdentityViewMatrix;

  ViewMatrix translation = kIdentityViewMatrix;
  ViewMatrix rotation = kIdentityViewMatrix;
  // The axes stand in the columns, so that each view coordinate is a dot product with one axis,
  // taken after the eye has been moved to the origin.
  for (size_t axis = 0; axis < 3; ++axis) {
    translation[4 * kW + axis] = static_cast<float>(-eye[axis]);
    rotation[4 * axis + kX] = static_cast<float>(right[axis]);
    rotation[4 * axis + kY] = static_cast<float>(up[axis]);
    rotation[4 * axis + kZ] = static_cast<float>(backward[axis]);
  }
  return MultiplyViewMatrices(translation, rotation);
}

bool MatricesNearlyEqual(const ViewMatrix& a, const ViewMatrix& b) {
  constexpr float kTolerance = 0.0001f;
  return std::ranges::equal(a, b, [=](float x, float y) {
    // An element of 500 may differ by 0.05, while those of size 1 or less may differ by 0.0001.
    // NaN never counts as equal.
    return std::abs(x - y) <= std::max(std::abs(x) * kTolerance, kTolerance);
  });
}

float ComputeSizeCutoff(const ViewMatrix& projection, float offset) {
  // Without perspective the clip w is 1 at every depth.
  constexpr float kAnyDepth = 0.98f;
  float depth = kAnyDepth;
  if (const float wPerZ = At(projection, kZ, kW); wPerZ != 0) {
    // Finds the clip z at which w is 1. For a perspective projection with z row (0, 0, -1, -1) and
    // w row (0, 0, -0.02, 0), view z is -1 and the result 0.98. The cutoff is thus a squared
    // length at w = 1, comparable with what ProjectedSquaredSize returns.
    depth = (1 - At(projection, kW, kW)) / wPerZ * At(projection, kZ, kZ) + At(projection, kW, kZ);
  }
  const ViewMatrix inverse = Inverse(projection);
  const Vec3f centre = Project({0, 0, depth}, inverse);
  return std::min(LengthSquared(Project({offset, 0, depth}, inverse) - centre),
                  LengthSquared(Project({0, offset, depth}, inverse) - centre));
}

float ProjectedRadiusInPixels(const ViewMatrix& view, const ViewMatrix& projection, Vec3f centre,
                              float radius, double viewportWidth, double viewportHeight) {
  // Measures the sphere as if it stood on the view's axis at the depth of its centre, so its
  // sideways position has no effect.
  const Vec3f size = Project({radius, radius, Project(centre, view).z}, projection);
  return static_cast<float>(std::max(size.x * viewportWidth, size.y * viewportHeight));
}

Frustum::Frustum(const ViewMatrix& viewProjection) {
  const auto column = [&](size_t index) {
    const ViewMatrix& m = viewProjection;
    return Plane{{At(m, kX, index), At(m, kY, index), At(m, kZ, index)}, At(m, kW, index)};
  };
  clipW_ = column(kW);
  // A point is inside when each clip coordinate lies between -w and w. The sums and differences
  // with the w column turn that into six planes that face inwards; they are not normalised, as
  // only the sign of a distance matters.
  for (size_t axis = 0; axis < 3; ++axis) {
    const Plane clip = column(axis);
    planes_[axis] = {clipW_.normal - clip.normal, clipW_.offset - clip.offset};
    planes_[axis + 3] = {clipW_.normal + clip.normal, clipW_.offset + clip.offset};
  }
  std::ranges::transform(planes_, signs_.begin(), [](const Plane& plane) {
    return Vec3f{Sign(plane.normal.x), Sign(plane.normal.y), Sign(plane.normal.z)};
  });
}

bool Frustum::BoxIntersectsFrustum(Vec3f centre, Vec3f halfExtent) const {
  for (size_t i = 0; i < planes_.size(); ++i) {
    const Vec3f sign = signs_[i];
    // The corner that reaches furthest along the plane's normal: if even that one is outside, the
    // whole box is. A box beyond the frustum's edges may still pass, when no single plane rules it
    // out.
    const Vec3f corner =
        centre + Vec3f{halfExtent.x * sign.x, halfExtent.y * sign.y, halfExtent.z * sign.z};
    if (!(Dot(planes_[i].normal, corner) > -planes_[i].offset)) return false;
  }
  return true;
}

float Frustum::ProjectedSquaredSize(Vec3f centre, float squaredSize) const {
  constexpr float kLeastSquaredW = 1e-5f;
  const float w = Dot(centre, clipW_.normal) + clipW_.offset;
  // Dividing by the squared w avoids a square root: a squared size of 4 at w = 10 gives 0.04. The
  // lower bound limits the result close to the eye, where w nears 0.
  return squaredSize / std::max(w * w, kLeastSquaredW);
}

}  // namespace ZR::Store
