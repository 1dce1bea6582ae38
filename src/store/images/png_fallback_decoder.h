#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "store/images/image_codec.h"

namespace ZR::Store {

// Reads, with libpng, the PNG files that the first-choice decoder refuses.
class PngFallbackDecoder {
 public:
  struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
  };

  // Reads the chunks up to the image data. The eight signature bytes are skipped, not compared.
  static std::optional<Header> Probe(std::span<const uint8_t> bytes);

  // Decodes any colour type, bit depth and interlacing to 8-bit RGBA.
  static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes);

  // Releases the pixels that Decode allocated.
  static void Free(uint8_t* pixels) noexcept;
};

}  // namespace ZR::Store
