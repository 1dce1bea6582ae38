/*
 * Builds, multiplies and inverts matrices stored by column. The matrices built from axes, 3x4
 * values or angles all come from FromAxes, which supplies the last row (0, 0, 0, 1). Invert
 * divides the adjugate by the determinant, and both rest on the same 3x3 determinant of three
 * columns.
 */
#include "base/matrix4.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZR {
namespace {

// The signed volume spanned by three columns; zero when they lie in one plane.
double Determinant(Vec3d a, Vec3d b, Vec3d c) {
  return a.x * (b.y * c.z - c.y * b.z) - a.y * (b.x * c.z - c.x * b.z) +
         a.z * (b.x * c.y - c.x * b.y);
}

// The determinant of what is left of `m` without one row and one column.
double Minor(const Matrix4& m, size_t row, size_t column) {
  // Steps over the dropped index: with 1 dropped, 0, 1 and 2 become 0, 2 and 3.
  const auto kept = [](size_t index, size_t dropped) { return index + (index >= dropped ? 1 : 0); };
  const auto keptColumn = [&](size_t index) {
    const size_t first = 4 * kept(index, column);
    return Vec3d{m[first + kept(0, row)], m[first + kept(1, row)], m[first + kept(2, row)]};
  };
  return Determinant(keptColumn(0), keptColumn(1), keptColumn(2));
}

}  // namespace

Matrix4 Matrix4::FromAxes(Vec3d x, Vec3d y, Vec3d z, Vec3d origin) {
  return {{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, origin.x, origin.y, origin.z, 1}};
}

Matrix4 Matrix4::From3x4(std::span<const double, 12> values) {
  return FromAxes(LoadVec3(&values[0]), LoadVec3(&values[3]), LoadVec3(&values[6]),
                  LoadVec3(&values[9]));
}

Matrix4 Matrix4::FromFloat3x4(std::span<const float, 12> values) {
  std::array<double, 12> widened;
  std::ranges::copy(values, widened.begin());
  return From3x4(widened);
}

std::array<double, 12> Matrix4::CopyTo3x4() const {
  const auto& m = elements;
  // Elements 3, 7, 11 and 15 are left out, so only a matrix whose last row is (0, 0, 0, 1) comes
  // back unchanged through From3x4.
  return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]};
}

std::array<float, 12> Matrix4::ToFloat3x4() const {
  std::array<float, 12> rounded;
  std::ranges::transform(CopyTo3x4(), rounded.begin(),
                         [](double value) { return static_cast<float>(value); });
  return rounded;
}

Matrix4 Matrix4::FromRotationAngles(double alpha, double beta, double gamma) {
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double cb = std::cos(beta), sb = std::sin(beta);
  const double cg = std::cos(gamma), sg = std::sin(gamma);
  // Each triple is a column, not a row, which is why the turns are negative: with alpha = pi / 2,
  // y goes to -z.
  const Matrix4 aboutX = FromAxes({1, 0, 0}, {0, ca, -sa}, {0, sa, ca});
  const Matrix4 aboutY = FromAxes({cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb});
  const Matrix4 aboutZ = FromAxes({cg, -sg, 0}, {sg, cg, 0}, {0, 0, 1});
  return aboutX * (aboutY * aboutZ);
}

// Replaces the whole matrix, so an earlier translation is reset to zero.
void Matrix4::SetDefaultViewOrientation() {
  *this = FromAxes({0.37460658f, 0.19277236f, -0.90692264f},
                   {-0.92718387f, 0.07788509f, -0.36642054f}, {0, 0.9781476f, 0.20791169f});
}

// The column's element in the last row is kept.
void Matrix4::SetColumn(size_t column, Vec3d value) {
  for (size_t row = 0; row < 3; ++row) elements[4 * column + row] = value[row];
}

Box3d Matrix4::TransformBox(const Box3d& box) const {
  Box3d result;
  // An empty box stays empty; its corners are not points to be merged.
  if (!box.IsValid()) return result;
  for (const Vec3d corner : box.Corners()) result.Merge(TransformPoint(corner));
  return result;
}

Matrix4 Matrix4::Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product;
  for (size_t first = 0; first < 16; first += 4) {
    for (size_t row = 0; row < 4; ++row) {
      // Each column of the product is `a` applied to that column of `b`. All four rows take part,
      // so the last row need not be (0, 0, 0, 1).
      product[first + row] = a[row] * b[first] + a[4 + row] * b[first + 1] +
                             a[8 + row] * b[first + 2] + a[12 + row] * b[first + 3];
    }
  }
  return product;
}

Matrix4 Matrix4::Adjugate() const {
  Matrix4 adjugate;
  for (size_t row = 0; row < 4; ++row) {
    for (size_t column = 0; column < 4; ++column) {
      const double minor = Minor(*this, row, column);
      // This index is row `column` of column `row`, so storing the minor here does the
      // transposing. The sign alternates: plus at (0, 0), minus at (0, 1).
      adjugate[4 * row + column] = (row + column) % 2 == 0 ? minor : -minor;
    }
  }
  return adjugate;
}

std::optional<Matrix4> Matrix4::Invert() const {
  constexpr double kSmallest = std::numeric_limits<float>::min();
  const double w = elements[15];
  const double determinant = Determinant(Column(0), Column(1), Column(2));
  // The determinant grows with the cube of the scale: a uniform scale of 1e-13 gives 1e-39, below
  // the smallest normal float of about 1.2e-38, and so no inverse.
  if (std::abs(w) < kSmallest || std::abs(determinant) < kSmallest) return std::nullopt;

  Matrix4 inverse = Adjugate();
  // The product is the determinant of all sixteen elements only when the last row is (0, 0, 0, w).
  // For a uniform scale of 2 with w = 1, the first element is 4 / 8 = 0.5.
  for (double& element : inverse.elements) element /= determinant * w;
  return inverse;
}

}  // namespace ZR
