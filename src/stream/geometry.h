#pragma once

#include <array>
#include <span>

#include "zr/base/box.h"
#include "zr/store/scene.h"

namespace ZR::Store {

// The eight corners, x changing slowest and z fastest.
std::array<Vec3d, 8> BoxCornerPoints(const Box3f& box);

void TransformPointsAffine(const Matrix3x4& transform, std::span<Vec3d> points);

// The box of the points, each rounded to float. No points give six zeros.
Box3f BoxOfPoints(std::span<const Vec3d> points);

// Grows `box` by `other`. Unlike Box::Merge, a coordinate equal to the one held replaces it, so of
// -0 and +0 the one merged last stays: stored trees and streams depend on that. A NaN in `other`
// is passed over.
void UniteBox(Box3f& box, const Box3f& other);

// The box of the eight transformed corners.
Box3f TransformBox(const Matrix3x4& transform, const Box3f& box);

// The transform that applies `first` and then `second`.
Matrix3x4 ComposeTransforms(const Matrix3x4& first, const Matrix3x4& second);

struct Ray {
  Vec3d origin;
  Vec3d direction;
};

// The direction has length 1, or is zero when the two points are the same.
inline Ray MakeRay(Vec3d from, Vec3d to) { return {from, Normalized(to - from)}; }

}  // namespace ZR::Store
