#pragma once

#include <random>

#include "base/bytes.h"

namespace ZR::Testing {

// Bytes that don't compress, the same in every run.
inline Bytes Noise(size_t size, uint32_t seed = 1) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

}  // namespace ZR::Testing
