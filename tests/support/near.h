#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "zr/base/box.h"

namespace ZR {

template <typename T>
std::ostream& operator<<(std::ostream& out, Vec3<T> v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

template <typename T>
std::ostream& operator<<(std::ostream& out, const Box<T>& box) {
  return out << box.min << " to " << box.max;
}

namespace Testing {

MATCHER_P2(IsWithin, point, distance, "") {
  return Length(arg.template As<double>() - point) <= distance;
}

// Matches a Vec3f or a Vec3d that lies within `distance` of `point`.
inline auto IsNear(Vec3d point, double distance = 1e-5) { return IsWithin(point, distance); }

}  // namespace Testing
}  // namespace ZR
