#pragma once

#include <array>

#include "base/matrix4.h"
#include "host/records/markups.h"
#include "zr/store/scene.h"

namespace ZR {

// Each takes what a view says in its own coordinates, and the matrix that places the view.

Store::ViewCamera ToViewCamera(const CameraData& camera, const Matrix4& placement = {});

// Looks straight at the plane. Its width and height are -1: the plane does not tell them.
Store::ViewCamera CameraFacing(const PlaneData& plane, const Matrix4& placement);

// a, b, c and d of a x + b y + c z + d = 0.
std::array<double, 4> PlaneEquation(const PlaneData& plane, const Matrix4& placement);

}  // namespace ZR
