#pragma once

#include <vector>

#include "base/bytes.h"

// Sound inputs for each fuzzer to start from, made by the code that writes such bytes in earnest.

namespace ZR::Fuzz {

using Seeds = std::vector<Bytes>;

Seeds BundleSeeds();
Seeds ImageSeeds();
Seeds ModelSeeds();
Seeds StructureSeeds();

Seeds FaceSeeds();
Seeds MarkupSeeds();
Seeds TriangulatorSeeds();

}  // namespace ZR::Fuzz
