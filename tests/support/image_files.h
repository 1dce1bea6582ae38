#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace ZR::Testing {

// Pixels of 8 bits per channel in rows without padding, and the files that hold them.
struct TestImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  Bytes pixels;

  // Smooth ramps, different in every channel. An alpha channel is opaque.
  static TestImage Gradient(uint32_t width, uint32_t height, uint32_t channels);

  Bytes AsPng() const;
  Bytes AsJpeg() const;
  Bytes AsBmp() const;
};

}  // namespace ZR::Testing
