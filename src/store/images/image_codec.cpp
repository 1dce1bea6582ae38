#include "store/images/image_codec.h"

#include <lodepng.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "store/images/png_fallback_decoder.h"

// Both stb libraries are compiled here with internal linkage, so that they cannot clash with a copy
// in the host, and without their assertions, which would end the host's process.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_ASSERT(condition) static_cast<void>(0)
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_ASSERT(condition) static_cast<void>(0)
#include <stb/stb_image_resize.h>

namespace ZR::Store {
namespace {

constexpr const char* kUnknownImageType = "unknown image type";

// Indexed by the channel count less one.
constexpr std::array kPngColourTypes = {LCT_GREY, LCT_GREY_ALPHA, LCT_RGB, LCT_RGBA};

// stb counts bytes in an int.
bool FitsStb(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes.size() <= INT_MAX; }

bool Holds(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t channels) {
  return channels >= 1 && channels <= kPngColourTypes.size() &&
         pixels.size() / channels >= uint64_t{width} * height;
}

bool IsComplete(const PixelView& image) {
  return Holds(image.pixels, image.width, image.height, image.channels);
}

std::optional<DecodedImage> DecodeWithStb(std::span<const uint8_t> bytes) {
  int width = 0;
  int height = 0;
  int channels = 0;
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, STBI_default);
  if (pixels == nullptr) return std::nullopt;
  return DecodedImage{.pixels = {pixels, FreeDecodedImage{PixelAllocator::Stb}},
                      .width = static_cast<uint32_t>(width),
                      .height = static_cast<uint32_t>(height),
                      .channels = static_cast<uint32_t>(channels)};
}

// Trades encoding time for size: an image is encoded once and streamed many times.
void ConfigurePngEncoder(LodePNGEncoderSettings& encoder) {
  constexpr unsigned kDynamicHuffmanBlocks = 2;
  encoder.zlibsettings.btype = kDynamicHuffmanBlocks;
  encoder.zlibsettings.use_lz77 = true;
  encoder.zlibsettings.windowsize = 32768;
  encoder.zlibsettings.minmatch = 6;
  encoder.zlibsettings.nicematch = 258;
  encoder.zlibsettings.lazymatching = true;
  encoder.auto_convert = true;
  encoder.filter_palette_zero = true;
  encoder.filter_strategy = LFS_ENTROPY;
  encoder.force_palette = false;
  encoder.predefined_filters = nullptr;
}

}  // namespace

void FreeDecodedImage::operator()(uint8_t* pixels) const noexcept {
  switch (allocator) {
    case PixelAllocator::Stb: stbi_image_free(pixels); break;
    case PixelAllocator::PngFallback: PngFallbackDecoder::Free(pixels); break;
  }
}

bool ValidateImage(std::span<const uint8_t> bytes, ImageDataFormat format, const char** reason) {
  int width = 0;
  int height = 0;
  int channels = 0;
  if (FitsStb(bytes) && stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                              &height, &channels) != 0) {
    return true;
  }
  if (format == ImageDataFormat::Png && PngFallbackDecoder::Probe(bytes)) return true;
  if (reason != nullptr) *reason = kUnknownImageType;
  return false;
}

std::optional<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, ImageDataFormat format,
                                        const char** reason) {
  const char* failure = kUnknownImageType;
  if (FitsStb(bytes)) {
    if (auto image = DecodeWithStb(bytes)) return image;
    if (stbi_failure_reason() != nullptr) failure = stbi_failure_reason();
  }
  if (format == ImageDataFormat::Png) {
    if (auto image = PngFallbackDecoder::Decode(bytes)) return image;
  }
  if (reason != nullptr) *reason = failure;
  return std::nullopt;
}

bool ResizeImage(const PixelView& source, std::span<uint8_t> destination, uint32_t width,
                 uint32_t height) {
  if (!IsComplete(source) || !Holds(destination, width, height, source.channels)) return false;
  if (!FitsStb(source.pixels) || !FitsStb(destination)) return false;
  if (source.width == 0 || source.height == 0 || width == 0 || height == 0) return false;

  constexpr int kPackedRows = 0;
  const int channels = static_cast<int>(source.channels);
  const int alphaChannel = channels % 2 == 0 ? channels - 1 : STBIR_ALPHA_CHANNEL_NONE;
  // Declaring the alpha as premultiplied keeps it from weighting the colours.
  return stbir_resize_uint8_generic(
             source.pixels.data(), static_cast<int>(source.width), static_cast<int>(source.height),
             kPackedRows, destination.data(), static_cast<int>(width), static_cast<int>(height),
             kPackedRows, channels, alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
             STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

bool EncodePng(const PixelView& image, std::vector<uint8_t>& out) {
  if (!IsComplete(image)) return false;
  out.clear();

  lodepng::State state;
  state.info_raw.colortype = kPngColourTypes[image.channels - 1];
  state.info_raw.bitdepth = CHAR_BIT;
  ConfigurePngEncoder(state.encoder);

  // The C call, because the library's C++ form leaks its buffer when `out` cannot grow.
  uint8_t* file = nullptr;
  size_t size = 0;
  const unsigned error =
      lodepng_encode(&file, &size, image.pixels.data(), image.width, image.height, &state);
  const std::unique_ptr<uint8_t, void (*)(void*)> owner(file, std::free);
  if (error != 0) return false;
  out.assign(file, file + size);
  return true;
}

}  // namespace ZR::Store
