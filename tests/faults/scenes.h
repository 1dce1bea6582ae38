#pragma once

// What the showcase is too small to reach.

#include "host/entity.h"

namespace ZR::Testing {

// Boxes whose textures pass through every decoder, the resizer and the encoder.
Entity BuildPictures();

// Enough instances for the bounding tree to start its worker threads.
Entity BuildCrowd();

// Meshes that overflow the store's write buffers, so that they are read back from the disk, and
// whose blobs are stored compressed.
Entity BuildLargeMeshes();

}  // namespace ZR::Testing
