/*
 * Composes the transforms that place models, and carries cameras along with them. Scale factors go
 * into the nine axis elements in front and leave the translation behind them alone. A scale of 0
 * means an unknown unit and turns scaling off.
 */
#include "stream/attach/attach_transforms.h"

#include <algorithm>
#include <cmath>

#include "base/matrix4.h"
#include "stream/geometry.h"

namespace ZR::Store {
namespace {

bool IsNearlyIdentity(const Matrix3x4& transform) {
  constexpr double kTolerance = 1e-12;
  return std::ranges::equal(transform, kIdentity3x4, [=](double element, double expected) {
    // Elements that should be 0 get an absolute tolerance, the others one relative to the smaller
    // of their size and 1.
    const double scale = expected == 0 ? 1 : std::min(std::abs(element), 1.0);
    return std::abs(element - expected) <= scale * kTolerance;
  });
}

std::array<double, 3> ToArray(Vec3d v) { return {v.x, v.y, v.z}; }

}  // namespace

Matrix3x4 ScaleThen(double scale, const Matrix3x4& transform) {
  constexpr size_t kAxisElements = 9;
  Matrix3x4 scaled = transform;
  for (size_t i = 0; i < kAxisElements; ++i) scaled[i] *= scale;
  return scaled;
}

Matrix3x4 ComposeAttachTransform(double parentScale, double childScale, const Matrix3x4& parent,
                                 const Matrix3x4& include) {
  const Matrix3x4 placed = include == kIdentity3x4 ? parent : ComposeTransforms(include, parent);
  // A child scale of 10 under a parent scale of 1000 multiplies the axes by 0.01. Testing both for
  // 0 also avoids a division by zero.
  if (parentScale == 0 || childScale == 0) return placed;
  return ScaleThen(childScale / parentScale, placed);
}

void TransformCamera(ViewCamera& camera, const Matrix3x4& transform) {
  if (IsNearlyIdentity(transform)) return;
  const Matrix4 matrix = Matrix4::From3x4(transform);
  const Vec3d position = LoadVec3(camera.position.data());
  const Vec3d target = LoadVec3(camera.target.data());
  // The window's half axes are not used: this vector is as long as the whole window is high, and
  // `windowRight` as it is wide.
  const Vec3d windowUp = Normalized(LoadVec3(camera.up.data())) * std::abs(camera.height);
  const Vec3d windowRight =
      Normalized(CrossProduct(windowUp, position - target)) * std::abs(camera.width);

  const Vec3d newTarget = matrix.TransformPoint(target);
  // Subtracting the moved target cancels the translation, so only turning and stretching remain.
  // Under a uniform scale of 2, a height of 3 becomes 6.
  const Vec3d newUp = matrix.TransformPoint(target + windowUp) - newTarget;
  const Vec3d newRight = matrix.TransformPoint(target + windowRight) - newTarget;
  camera.position = ToArray(matrix.TransformPoint(position));
  camera.target = ToArray(newTarget);
  camera.up = ToArray(Normalized(newUp));
  // A length has no sign, so the sign that the height and width had is put back.
  camera.height = std::copysign(Length(newUp), camera.height);
  camera.width = std::copysign(Length(newRight), camera.width);
}

}  // namespace ZR::Store
