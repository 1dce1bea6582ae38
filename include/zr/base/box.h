#pragma once

#include <array>
#include <limits>

#include "zr/base/vec3.h"

namespace ZR {

// An axis-aligned box: six packed numbers. It starts empty, with its corners as far out of order
// as they can be, so that merging needs no special first step.
template <typename T>
struct Box {
  static constexpr T kFar = std::numeric_limits<T>::max();

  Vec3<T> min = {kFar, kFar, kFar};
  Vec3<T> max = {-kFar, -kFar, -kFar};

  // False for an empty box and for one with a NaN. A single point is valid.
  constexpr bool IsValid() const { return max.x >= min.x && max.y >= min.y && max.z >= min.z; }

  constexpr Vec3<T> Extent() const { return max - min; }
  constexpr Vec3<T> Centre() const { return (min + max) / 2; }

  constexpr std::array<Vec3<T>, 8> Corners() const {
    return {{{min.x, min.y, min.z},
             {max.x, min.y, min.z},
             {min.x, max.y, min.z},
             {max.x, max.y, min.z},
             {min.x, min.y, max.z},
             {max.x, min.y, max.z},
             {min.x, max.y, max.z},
             {max.x, max.y, max.z}}};
  }

  constexpr void Merge(Vec3<T> point) {
    min = Min(min, point);
    max = Max(max, point);
  }

  constexpr void Merge(const Box& other) {
    min = Min(min, other.min);
    max = Max(max, other.max);
  }

  friend constexpr bool operator==(const Box&, const Box&) = default;
};

using Box3f = Box<float>;
using Box3d = Box<double>;

// Like Box::Merge, but any box that is not valid, whatever its numbers, becomes the point.
template <typename T>
constexpr void ExtendBox(Box<T>& box, Vec3<T> point) {
  if (box.IsValid()) {
    box.Merge(point);
  } else {
    box = {point, point};
  }
}

}  // namespace ZR
