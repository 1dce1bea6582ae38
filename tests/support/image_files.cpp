/*
 * Makes gradient images and encodes them in memory with stb_image_write, whose callback appends
 * each chunk to one byte vector.
 */
#include "support/image_files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace ZR::Testing {
namespace {

void AppendTo(void* context, void* data, int size) {
  Bytes& file = *static_cast<Bytes*>(context);
  file.insert(file.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// `options` holds a format's trailing argument: the stride for PNG, the quality for JPEG, nothing
// for BMP.
template <typename Writer, typename... Options>
Bytes Encode(const TestImage& image, Writer writer, Options... options) {
  Bytes file;
  writer(AppendTo, &file, static_cast<int>(image.width), static_cast<int>(image.height),
         static_cast<int>(image.channels), image.pixels.data(), options...);
  return file;
}

}  // namespace

TestImage TestImage::Gradient(uint32_t width, uint32_t height, uint32_t channels) {
  // Filled with 255, so the alpha of 2 or 4 channels, which the loop skips, stays opaque.
  TestImage image{width, height, channels, Bytes(size_t{width} * height * channels, UINT8_MAX)};
  const uint32_t colours = channels < 3 ? 1 : 3;
  uint8_t* pixel = image.pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x, pixel += channels) {
      for (uint32_t c = 0; c < colours; ++c) {
        // In a 4 by 4 image, channel 2 ends at 80 + 75 + 45 = 200. The sum stays below 240, so the
        // cast never wraps.
        pixel[c] = static_cast<uint8_t>(40 * c + 100 * x / width + 60 * y / height);
      }
    }
  }
  return image;
}

Bytes TestImage::AsPng() const {
  constexpr int kPackedRows = 0;
  return Encode(*this, stbi_write_png_to_func, kPackedRows);
}

Bytes TestImage::AsJpeg() const {
  constexpr int kQuality = 100;
  return Encode(*this, stbi_write_jpg_to_func, kQuality);
}

Bytes TestImage::AsBmp() const { return Encode(*this, stbi_write_bmp_to_func); }

}  // namespace ZR::Testing
