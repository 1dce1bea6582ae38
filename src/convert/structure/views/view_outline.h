#pragma once

#include <array>
#include <optional>
#include <vector>

#include "host/records/geometry.h"
#include "zr/base/box.h"

namespace ZR {

// Where the annotations of a view lie.
struct AnnotationExtents {
  // Text that faces the viewer: its box lies along the view's plane, moved to `position`.
  struct Text {
    Box3d box;
    Vec3d position;
  };

  std::vector<Box3d> boxes;  // in the model
  std::vector<Text> texts;
};

// The corners of a rectangle in the plane that frames the annotations. There is none when they have
// no width or no height there.
std::optional<std::array<Vec3d, 4>> FrameAnnotations(const CartesianTransformationData& plane,
                                                     const AnnotationExtents& extents);

}  // namespace ZR
