/*
 * Computes with boxes and affine transforms. A Matrix3x4 is read as four columns of three numbers:
 * the first three turn and scale a direction, and the last is the translation. Points are kept in
 * double and rounded to float only when BoxOfPoints makes a box of them.
 */
#include "stream/geometry.h"

namespace ZR::Store {
namespace {

constexpr size_t kTranslationColumn = 3;

// Column 3, the translation, starts at index 9.
Vec3d Column(const Matrix3x4& transform, size_t column) { return LoadVec3(&transform[3 * column]); }

Vec3d TransformDirection(const Matrix3x4& transform, Vec3d v) {
  return Column(transform, 0) * v.x + Column(transform, 1) * v.y + Column(transform, 2) * v.z;
}

}  // namespace

std::array<Vec3d, 8> BoxCornerPoints(const Box3f& box) {
  const Vec3d min = box.min.As<double>();
  const Vec3d max = box.max.As<double>();
  return {{{min.x, min.y, min.z},
           {min.x, min.y, max.z},
           {min.x, max.y, min.z},
           {min.x, max.y, max.z},
           {max.x, min.y, min.z},
           {max.x, min.y, max.z},
           {max.x, max.y, min.z},
           {max.x, max.y, max.z}}};
}

void TransformPointsAffine(const Matrix3x4& transform, std::span<Vec3d> points) {
  for (Vec3d& point : points) {
    point = TransformDirection(transform, point) + Column(transform, kTranslationColumn);
  }
}

Box3f BoxOfPoints(std::span<const Vec3d> points) {
  // Starting from the first point rather than from zeros keeps the origin out of a box that does
  // not contain it.
  const Vec3f first = points.empty() ? Vec3f{} : points.front().As<float>();
  Box3f box{first, first};
  for (const Vec3d& exact : points) {
    const Vec3f point = exact.As<float>();
    for (size_t axis = 0; axis < 3; ++axis) {
      // Unlike Box::Merge, this lets a NaN into the box, which is then not valid.
      if (!(point[axis] >= box.min[axis])) {
        box.min[axis] = point[axis];
      } else if (point[axis] > box.max[axis]) {
        box.max[axis] = point[axis];
      }
    }
  }
  return box;
}

void UniteBox(Box3f& box, const Box3f& other) {
  for (size_t axis = 0; axis < 3; ++axis) {
    if (other.min[axis] <= box.min[axis]) box.min[axis] = other.min[axis];
    if (other.max[axis] >= box.max[axis]) box.max[axis] = other.max[axis];
  }
}

Box3f TransformBox(const Matrix3x4& transform, const Box3f& box) {
  // Two corners are not enough. A quarter turn that takes (x, y) to (-y, x) moves the box from (0,
  // 0, 0) to (1, 2, 3) onto (-2, 0, 0) to (0, 1, 3), and its new minimum comes from the old corner
  // (0, 2, 0).
  std::array<Vec3d, 8> corners = BoxCornerPoints(box);
  TransformPointsAffine(transform, corners);
  return BoxOfPoints(corners);
}

Matrix3x4 ComposeTransforms(const Matrix3x4& first, const Matrix3x4& second) {
  Matrix3x4 composed;
  for (size_t column = 0; column <= kTranslationColumn; ++column) {
    Vec3d image = TransformDirection(second, Column(first, column));
    // Only the translation is a point, so only it is moved by the second translation. If `first`
    // moves by (1, 0, 0) and `second` doubles and then moves by (0, 5, 0), the result moves by (2,
    // 5, 0).
    if (column == kTranslationColumn) image += Column(second, kTranslationColumn);
    for (size_t axis = 0; axis < 3; ++axis) composed[3 * column + axis] = image[axis];
  }
  return composed;
}

}  // namespace ZR::Store
