#pragma once

#include <array>

#include "zr/store/model.h"

namespace ZR {

// Where a picture lies in its own plane. A negative height turns it upside down.
struct PictureRectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Inserts two triangles that show `image`, and an instance of them placed by `matrix` (3x4 form).
// With Store::kNoImage they show no texture.
Store::InstanceKey BuildPictureQuad(Store::Model& model, Store::ImageKey image,
                                    const PictureRectangle& rectangle,
                                    const std::array<float, 12>& matrix, bool visible);

}  // namespace ZR
