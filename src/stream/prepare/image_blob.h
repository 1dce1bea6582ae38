#pragma once

#include <cstdint>

#include "store/records/records.h"

namespace ZR::Store {

inline constexpr uint32_t kPreviewImageBit = 0x80000000;

// The start of an image in a stream. The bytes follow, padded with zeros: rows of pixels, or an
// image file, which has its size as its width and a height of 1.
struct ImageBlobHeader {
  RecordCode code = RecordCode::Image;
  ImageKey key{};
  ImageDataFormat dataFormat{};  // Of the bytes that follow.
  uint32_t imageFormat = 0;      // The image's ImageDataFormat; a preview adds kPreviewImageBit.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t byteCount = 0;
};
static_assert(sizeof(ImageBlobHeader) == 28);

}  // namespace ZR::Store
