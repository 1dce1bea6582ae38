#pragma once

#include <cstdint>

#include "base/bytes.h"

// What stb_image takes on trust, checked before it sees a file.

namespace ZR::Store {

// False for a JPEG file with a Huffman table of more than 256 codes, for which stb writes past its
// arrays, even when it is only asked for the size.
bool StbCanParse(ByteSpan file);

// False when the file is too short for the size in its header or, if it is a PNG file, for one of
// its data chunks. stb allocates by both, and makes up the pixels that a JPEG or BMP file lacks.
bool HoldsWhatItClaims(ByteSpan file, uint64_t pixelCount);

}  // namespace ZR::Store
