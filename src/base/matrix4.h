#pragma once

#include <array>
#include <optional>
#include <span>

#include "zr/base/box.h"
#include "zr/base/vec3.h"

namespace ZR {

// A transformation of column vectors, stored column by column: row r of column c is element
// 4c + r, and the translation is elements 12 to 14. It starts as the identity.
struct Matrix4 {
  std::array<double, 16> elements = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // The affine matrix that maps the axes and the origin to these.
  static Matrix4 FromAxes(Vec3d x, Vec3d y, Vec3d z, Vec3d origin = {});

  // The 3x4 form is the three axes and then the translation, without the last row.
  static Matrix4 From3x4(std::span<const double, 12> values);
  static Matrix4 FromFloat3x4(std::span<const float, 12> values);
  std::array<double, 12> CopyTo3x4() const;
  std::array<float, 12> ToFloat3x4() const;

  // Turns by -gamma about z, then by -beta about y, then by -alpha about x, in radians.
  static Matrix4 FromRotationAngles(double alpha, double beta, double gamma);

  double& operator[](size_t index) { return elements[index]; }
  double operator[](size_t index) const { return elements[index]; }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;

  void SetIdentity() { *this = {}; }
  bool IsIdentity() const { return *this == Matrix4{}; }  // exact, without tolerance

  // The orientation from which a model without a camera of its own is first seen.
  void SetDefaultViewOrientation();

  Vec3d Column(size_t column) const { return LoadVec3(&elements[4 * column]); }
  void SetColumn(size_t column, Vec3d value);

  Vec3d GetAxisScales() const { return {Length(Column(0)), Length(Column(1)), Length(Column(2))}; }
  Vec3d GetTranslation() const { return Column(3); }
  void SetTranslation(Vec3d translation) { SetColumn(3, translation); }
  void Translate(Vec3d offset) { SetTranslation(GetTranslation() + offset); }

  // The last row is not looked at.
  Vec3d TransformVector(Vec3d v) const {
    return Column(0) * v.x + Column(1) * v.y + Column(2) * v.z;
  }
  Vec3d TransformPoint(Vec3d p) const { return TransformVector(p) + GetTranslation(); }

  // The box around all eight transformed corners; empty for a box that is not valid.
  Box3d TransformBox(const Box3d& box) const;

  // The matrix that applies `b` first and then `a`.
  static Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
  friend Matrix4 operator*(const Matrix4& a, const Matrix4& b) { return Multiply(a, b); }

  // The transpose of the matrix of cofactors.
  Matrix4 Adjugate() const;

  // The inverse of a matrix whose last row is (0, 0, 0, w). There is none when w or the
  // determinant of the axes is too small for a float.
  std::optional<Matrix4> Invert() const;
};

}  // namespace ZR
