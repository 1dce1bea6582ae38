#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ZR {

// A point or a direction: three packed numbers, so it can stand inside a stored record.
// Sums run from x to z, which fixes their rounding.
template <typename T>
struct Vec3 {
  T x = 0;
  T y = 0;
  T z = 0;

  constexpr T& operator[](size_t axis) { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr T operator[](size_t axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

  template <typename U>
  constexpr Vec3<U> As() const {
    return {static_cast<U>(x), static_cast<U>(y), static_cast<U>(z)};
  }

  constexpr std::array<T, 3> ToArray() const { return {x, y, z}; }

  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vec3 operator*(Vec3 a, T s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vec3 operator*(T s, Vec3 a) { return a * s; }
  friend constexpr Vec3 operator/(Vec3 a, T s) { return {a.x / s, a.y / s, a.z / s}; }
  constexpr Vec3& operator+=(Vec3 other) { return *this = *this + other; }
  constexpr Vec3& operator-=(Vec3 other) { return *this = *this - other; }
  constexpr Vec3& operator*=(T s) { return *this = *this * s; }
};

using Vec3f = Vec3<float>;
using Vec3d = Vec3<double>;

// The three numbers at `xyz`, for points that lie in a flat array.
template <typename T>
constexpr Vec3<T> LoadVec3(const T* xyz) {
  return {xyz[0], xyz[1], xyz[2]};
}

template <typename T>
constexpr T Dot(Vec3<T> a, Vec3<T> b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <typename T>
constexpr Vec3<T> CrossProduct(Vec3<T> a, Vec3<T> b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <typename T>
constexpr T LengthSquared(Vec3<T> v) {
  return Dot(v, v);
}

template <typename T>
T Length(Vec3<T> v) {
  return std::sqrt(LengthSquared(v));
}

// `v` at length 1; a vector without length comes back as it is.
template <typename T>
Vec3<T> Normalized(Vec3<T> v) {
  const T length = Length(v);
  return length > 0 ? v / length : v;
}

// Per axis. A NaN in `b` is passed over.
template <typename T>
constexpr Vec3<T> Min(Vec3<T> a, Vec3<T> b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

template <typename T>
constexpr Vec3<T> Max(Vec3<T> a, Vec3<T> b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

template <typename T>
bool IsFinite(Vec3<T> v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace ZR
