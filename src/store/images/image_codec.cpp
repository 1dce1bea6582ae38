#include "store/images/image_codec.h"

#include <lodepng.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>

#include "store/images/png_fallback_decoder.h"
#include "store/images/stb_guards.h"

// Both stb libraries are compiled here with internal linkage, so that they cannot clash with a copy
// in the host, and without their assertions, which would end the host's process. So would a
// thread-local variable, if the loader had no memory for it at its first use.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_THREAD_LOCALS
#define STBI_ASSERT(condition) static_cast<void>(0)
// A JPEG file can make stb use tables that it never filled, and return pixels that it never wrote.
// Neither may hold what the host has left in memory.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(memory, size) std::realloc(memory, size)
#define STBI_FREE(memory) std::free(memory)
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_ASSERT(condition) static_cast<void>(0)
#include <stb/stb_image_resize.h>

namespace ZR::Store {
namespace {

constexpr const char* kUnknownImageType = "unknown image type";
constexpr const char* kImpossibleSize = "impossible size";

// Guards the one variable in which stb keeps the reason for a failure.
constinit std::mutex stbMutex;

// Indexed by the channel count less one.
constexpr std::array kPngColourTypes = {LCT_GREY, LCT_GREY_ALPHA, LCT_RGB, LCT_RGBA};

// The libraries answer alike to a damaged image and to a lack of memory, but only the first may
// cost the image. What tells them apart is the errno that a failed allocation sets.
class MemoryWatch {
 public:
  MemoryWatch() { errno = 0; }

  bool RanOut() const { return errno == ENOMEM; }

  // For after a library has failed.
  void ThrowIfRanOut() const {
    if (RanOut()) throw std::bad_alloc();
  }
};

// Memory that lodepng has allocated.
using PngMemory = std::unique_ptr<uint8_t, void (*)(void*)>;

// stb counts bytes in an int.
bool FitsStb(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes.size() <= INT_MAX; }

bool Holds(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t channels) {
  return channels >= 1 && channels <= kPngColourTypes.size() &&
         pixels.size() / channels >= uint64_t{width} * height;
}

bool IsComplete(const PixelView& image) {
  return Holds(image.pixels, image.width, image.height, image.channels);
}

// The number of pixels by the file's header, if stb can read that.
std::optional<uint64_t> ProbeWithStb(std::span<const uint8_t> bytes) {
  const std::lock_guard lock(stbMutex);
  int width = 0;
  int height = 0;
  if (!FitsStb(bytes) || !StbCanParse(bytes) ||
      stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            nullptr) == 0) {
    return std::nullopt;
  }
  // A BMP file whose rows run downwards has a negative height.
  return std::abs(int64_t{width} * height);
}

// On failure, `reason` may be given a better text.
std::optional<DecodedImage> DecodeWithStb(std::span<const uint8_t> bytes, const char*& reason) {
  const std::optional<uint64_t> pixelCount = ProbeWithStb(bytes);
  if (!pixelCount) return std::nullopt;
  if (*pixelCount == 0 || !HoldsWhatItClaims(bytes, *pixelCount)) {
    reason = kImpossibleSize;
    return std::nullopt;
  }

  const std::lock_guard lock(stbMutex);
  int width = 0;
  int height = 0;
  int channels = 0;
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, STBI_default);
  if (pixels == nullptr) {
    if (stbi_failure_reason() != nullptr) reason = stbi_failure_reason();
    return std::nullopt;
  }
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

// The encoder uses some of its small allocations unchecked, so it is not started without room for
// all that it can need: its tables, and a few copies of the pixels.
void RequireRoomToEncode(const PixelView& image) {
  constexpr size_t kTableBytes = 4 << 20;
  constexpr size_t kPixelCopies = 6;
  operator delete(operator new(kTableBytes + kPixelCopies * image.pixels.size()));
}

bool PngShows(std::span<const uint8_t> file, const PixelView& image) {
  uint8_t* pixels = nullptr;
  unsigned width = 0;
  unsigned height = 0;
  const unsigned error = lodepng_decode_memory(&pixels, &width, &height, file.data(), file.size(),
                                               kPngColourTypes[image.channels - 1], CHAR_BIT);
  const PngMemory owner(pixels, std::free);
  return error == 0 && width == image.width && height == image.height &&
         std::equal(pixels, pixels + size_t{width} * height * image.channels, image.pixels.data());
}

}  // namespace

void FreeDecodedImage::operator()(uint8_t* pixels) const noexcept {
  switch (allocator) {
    case PixelAllocator::Stb: stbi_image_free(pixels); break;
    case PixelAllocator::PngFallback: PngFallbackDecoder::Free(pixels); break;
  }
}

bool ValidateImage(std::span<const uint8_t> bytes, ImageDataFormat format, const char** reason) {
  const MemoryWatch memory;
  if (ProbeWithStb(bytes)) return true;
  if (format == ImageDataFormat::Png && PngFallbackDecoder::Probe(bytes)) return true;
  memory.ThrowIfRanOut();
  if (reason != nullptr) *reason = kUnknownImageType;
  return false;
}

std::optional<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, ImageDataFormat format,
                                        const char** reason) {
  const char* failure = kUnknownImageType;
  const MemoryWatch memory;
  if (auto image = DecodeWithStb(bytes, failure)) return image;
  memory.ThrowIfRanOut();
  if (format == ImageDataFormat::Png) {
    if (auto image = PngFallbackDecoder::Decode(bytes)) return image;
    memory.ThrowIfRanOut();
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
  const MemoryWatch memory;
  // Declaring the alpha as premultiplied keeps it from weighting the colours.
  const bool resized =
      stbir_resize_uint8_generic(
          source.pixels.data(), static_cast<int>(source.width), static_cast<int>(source.height),
          kPackedRows, destination.data(), static_cast<int>(width), static_cast<int>(height),
          kPackedRows, channels, alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
          STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
  if (!resized) memory.ThrowIfRanOut();
  return resized;
}

bool EncodePng(const PixelView& image, std::vector<uint8_t>& out) {
  if (!IsComplete(image)) return false;
  out.clear();
  RequireRoomToEncode(image);

  lodepng::State state;
  state.info_raw.colortype = kPngColourTypes[image.channels - 1];
  state.info_raw.bitdepth = CHAR_BIT;
  ConfigurePngEncoder(state.encoder);

  // The C call, because the library's C++ form leaks its buffer when `out` cannot grow.
  uint8_t* file = nullptr;
  size_t size = 0;
  const MemoryWatch memory;
  const unsigned error =
      lodepng_encode(&file, &size, image.pixels.data(), image.width, image.height, &state);
  const PngMemory owner(file, std::free);
  // The encoder overlooks some failed allocations and goes on. But malloc may also set errno on its
  // way to a success, so the file decides.
  if (memory.RanOut() && (error != 0 || !PngShows({file, size}, image))) throw std::bad_alloc();
  if (error != 0) return false;
  out.assign(file, file + size);
  return true;
}

}  // namespace ZR::Store
