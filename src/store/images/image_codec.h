#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zr/store/material.h"

// The store's thin layer over the image libraries. Pixels have 8 bits per channel, 1 to 4 channels
// (grey, grey and alpha, RGB, RGBA) and rows without padding.
//
// Bad input is reported through the result, never thrown; a lack of memory is std::bad_alloc. Every
// function may run on any thread.

namespace ZR::Store {

// Pixels that belong to someone else.
struct PixelView {
  std::span<const uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
};

// Which decoder allocated the pixels of a DecodedImage.
enum class PixelAllocator : uint32_t { Stb = 0, PngFallback = 1 };

// Gives decoded pixels back to the decoder that allocated them.
struct FreeDecodedImage {
  PixelAllocator allocator = PixelAllocator::Stb;
  void operator()(uint8_t* pixels) const noexcept;
};

struct DecodedImage {
  std::unique_ptr<uint8_t[], FreeDecodedImage> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;

  std::span<uint8_t> Pixels() const { return {pixels.get(), size_t{width} * height * channels}; }
  PixelView View() const { return {Pixels(), width, height, channels}; }
};

// Whether the bytes start with a readable JPEG, PNG or BMP header; nothing is decoded. Bytes
// declared as PNG get a second chance with libpng. On false, `*reason` is a static text.
bool ValidateImage(std::span<const uint8_t> bytes, ImageDataFormat format,
                   const char** reason = nullptr);

// Decodes a JPEG, PNG or BMP file, keeping its own channel count. Bytes declared as PNG get a
// second chance with libpng, which always gives RGBA. On failure, `*reason` is a static text.
std::optional<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, ImageDataFormat format,
                                        const char** reason = nullptr);

// Resizes with the Mitchell filter and clamped edges, each channel on its own. `destination` must
// hold width * height * source.channels bytes.
bool ResizeImage(const PixelView& source, std::span<uint8_t> destination, uint32_t width,
                 uint32_t height);

// Replaces the content of `out` with a PNG file. A channel count outside 1 to 4 gives false and
// leaves `out` untouched.
bool EncodePng(const PixelView& image, std::vector<uint8_t>& out);

}  // namespace ZR::Store
