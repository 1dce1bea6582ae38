#include "store/images/png_fallback_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace ZR::Store {
namespace {

constexpr int kSignatureSize = 8;
constexpr uint32_t kRgbaChannels = 4;
constexpr uint64_t kMaxDeflateRatio = 1032;

// One libpng read over bytes in memory. libpng reports an error by a long jump, which runs no
// destructor, so the members that call it hold nothing that needs one.
class PngReader {
 public:
  explicit PngReader(std::span<const uint8_t> bytes)
      : rest_(bytes),
        png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning)),
        info_(png_create_info_struct(png_)) {}
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  // `signatureBytes` bytes of the signature count as read and accepted already.
  bool ReadHeader(int signatureBytes) {
    if (info_ == nullptr) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, OnRead);
    png_set_sig_bytes(png_, signatureBytes);
    png_read_info(png_, info_);
    return true;
  }

  uint32_t Width() const { return png_get_image_width(png_, info_); }
  uint32_t Height() const { return png_get_image_height(png_, info_); }
  bool HasAlpha() const { return (png_get_color_type(png_, info_) & PNG_COLOR_MASK_ALPHA) != 0; }

  // Whether the bytes after the header could inflate to as many pixels as the header claims.
  bool SizeIsPlausible() const {
    return uint64_t{png_get_rowbytes(png_, info_)} * Height() / kMaxDeflateRatio <= rest_.size();
  }

  // `rgba` holds Width() * Height() pixels.
  bool ReadRgba(uint8_t* rgba) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_expand(png_);
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_add_alpha(png_, UINT8_MAX, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);

    const size_t rowSize = size_t{Width()} * kRgbaChannels;
    if (png_get_rowbytes(png_, info_) != rowSize) return false;
    for (int pass = 0; pass < passes; ++pass) {
      for (size_t row = 0; row < Height(); ++row) png_read_row(png_, rgba + row * rowSize, nullptr);
    }
    return true;
  }

 private:
  // libpng's own handlers would print to the host's standard error.
  [[noreturn]] static void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  static void OnWarning(png_structp, png_const_charp) {}

  static void OnRead(png_structp png, png_bytep destination, size_t count) {
    std::span<const uint8_t>& rest = static_cast<PngReader*>(png_get_io_ptr(png))->rest_;
    if (count > rest.size()) png_error(png, "read past the end");
    std::memcpy(destination, rest.data(), count);
    rest = rest.subspan(count);
  }

  std::span<const uint8_t> rest_;
  png_structp png_;
  png_infop info_;
};

}  // namespace

std::optional<PngFallbackDecoder::Header> PngFallbackDecoder::Probe(
    std::span<const uint8_t> bytes) {
  if (bytes.size() <= kSignatureSize) return std::nullopt;
  PngReader reader(bytes.subspan(kSignatureSize));
  if (!reader.ReadHeader(kSignatureSize)) return std::nullopt;
  return Header{reader.Width(), reader.Height(), reader.HasAlpha()};
}

std::optional<DecodedImage> PngFallbackDecoder::Decode(std::span<const uint8_t> bytes) {
  PngReader reader(bytes);
  if (!reader.ReadHeader(0) || !reader.SizeIsPlausible()) return std::nullopt;

  const size_t size = size_t{reader.Width()} * reader.Height() * kRgbaChannels;
  DecodedImage image{
      .pixels = {new (std::nothrow) uint8_t[size], FreeDecodedImage{PixelAllocator::PngFallback}},
      .width = reader.Width(),
      .height = reader.Height(),
      .channels = kRgbaChannels};
  if (!image.pixels || !reader.ReadRgba(image.pixels.get())) return std::nullopt;
  return image;
}

void PngFallbackDecoder::Free(uint8_t* pixels) noexcept { delete[] pixels; }

}  // namespace ZR::Store
