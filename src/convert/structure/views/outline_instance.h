#pragma once

#include <array>

#include "zr/store/model.h"

namespace ZR {

// Inserts the closed line through four corners, and an instance of it where it stands: the frame of
// a drawing sheet, or of the annotations of a view.
Store::InstanceKey InsertOutline(Store::Model& model, const std::array<Vec3d, 4>& corners,
                                 Store::MaterialKey material, bool visible);

}  // namespace ZR
