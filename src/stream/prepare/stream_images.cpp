/*
 * Takes one image from its payload to the blobs that a stream copies. The pixels are taken as they
 * are or decoded, stripped of a useless alpha channel and limited in size; the outcome is stored
 * as raw pixels, or as a preview plus a file. Throughout, one view points at the current pixels,
 * which may lie in the payload, the decoded image or the resize buffer, so none of these may be
 * overwritten before the last blob is stored. A flag records whether the pixels still match the
 * payload, which decides if its file can be used again.
 */
#include "stream/prepare/stream_images.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/scope_exit.h"
#include "store/images/image_codec.h"
#include "store/model_impl.h"
#include "store/payload/stream_files.h"
#include "stream/prepare/image_blob.h"

namespace ZR::Store {
namespace {

constexpr uint32_t kLongestSide = 2048;
constexpr uint32_t kPreviewSide = 64;
constexpr uint32_t kSmallSumOfSides = 256;

constexpr uint32_t kRgbChannels = BytesPerPixel(ImageDataFormat::Rgb);
constexpr uint32_t kRgbaChannels = BytesPerPixel(ImageDataFormat::Rgba);

// Indexed by the channel count less one.
constexpr std::array kPixelFormats = {ImageDataFormat::Grey, ImageDataFormat::GreyAlpha,
                                      ImageDataFormat::Rgb, ImageDataFormat::Rgba};

bool IsPixelFormat(ImageDataFormat format) {
  return std::ranges::find(kPixelFormats, format) != kPixelFormats.end();
}

// Looks at each fourth byte, from index 3 on. An empty span counts as opaque.
bool IsOpaque(ByteSpan rgba) {
  for (size_t alpha = kRgbChannels; alpha < rgba.size(); alpha += kRgbaChannels) {
    if (rgba[alpha] != UINT8_MAX) return false;
  }
  return true;
}

// Packs the colours at the front of the same memory.
ByteSpan DropAlpha(std::span<uint8_t> rgba) {
  size_t packed = 0;
  // Writing in place works because the write position never passes the read position: the second
  // pixel moves from bytes 4 to 6 down to 3 to 5.
  for (size_t pixel = 0; pixel < rgba.size(); pixel += kRgbaChannels) {
    for (size_t channel = 0; channel < kRgbChannels; ++channel) {
      rgba[packed++] = rgba[pixel + channel];
    }
  }
  return rgba.first(packed);
}

// The result lies in `memory`.
std::optional<PixelView> Resize(const PixelView& source, uint32_t width, uint32_t height,
                                Bytes& memory) {
  // The view that is returned points into this buffer, so it holds only until the buffer is
  // resized again.
  memory.resize(size_t{width} * height * source.channels);
  if (!ResizeImage(source, memory, width, height)) return std::nullopt;
  return PixelView{memory, width, height, source.channels};
}

std::optional<PixelView> FitLongestSide(const PixelView& source, Bytes& memory) {
  // The longer side becomes 2048 and the other follows the aspect: 4096 x 1024 has aspect 4 and
  // becomes 2048 x 512. For 10000 x 2 the short side comes to 0.4, which is cut to 0 and raised to
  // 1.
  const float aspect = static_cast<float>(source.width) / static_cast<float>(source.height);
  const auto side = [](float length) { return std::max(1u, static_cast<uint32_t>(length)); };
  return aspect >= 1 ? Resize(source, kLongestSide, side(kLongestSide / aspect), memory)
                     : Resize(source, side(aspect * kLongestSide), kLongestSide, memory);
}

// The way of one image from its payload to its blobs.
class ImageOptimizer {
 public:
  ImageOptimizer(ModelImpl& model, ImageEntry& image, ImageWork& work, CompressionMode mode)
      : model_(model), image_(image), work_(work), mode_(mode) {}

  // False, with no level added, when the image is unusable.
  bool Run() {
    if (!ReadImagePixels(model_, image_, work_.payload)) {
      model_.CountUnreadableData();
      return false;
    }
    // An image without pixels counts as handled and gets no level, unlike a failed one, for which
    // the caller lists an unusable level.
    if (work_.payload.pixels.empty()) return true;
    if (!LoadPixels() || !LimitSize()) return false;

    if (IsSmall()) {
      StorePixels(ImageBlobKind::Full, pixels_);
    } else {
      StorePreview();
      StoreAsFile();
    }
    return true;
  }

 private:
  bool LoadPixels() {
    ImagePayload& payload = work_.payload;
    std::span<uint8_t> bytes = payload.pixels;
    if (IsPixelFormat(payload.format)) {
      pixels_ = {bytes, payload.width, payload.height, BytesPerPixel(payload.format)};
    } else {
      // Held in a member because `pixels_` points into it until the last blob is stored.
      decoded_ = DecodeImage(bytes, payload.format);
      if (!decoded_) return false;
      bytes = decoded_->Pixels();
      pixels_ = decoded_->View();
    }
    // Alpha is dropped in the memory that `bytes` covers, and the view then takes the shorter span
    // with three channels. The change flag keeps StoreAsFile from sending the original file.
    if (pixels_.channels == kRgbaChannels && IsOpaque(bytes)) {
      pixels_.pixels = DropAlpha(bytes);
      pixels_.channels = kRgbChannels;
      changed_ = true;
    }
    return !bytes.empty();
  }

  bool LimitSize() {
    if (pixels_.width <= kLongestSide && pixels_.height <= kLongestSide) return true;
    // The fitted pixels lie in `work_.resized`, which is why the preview is made in a buffer of
    // its own.
    const std::optional<PixelView> fitted = FitLongestSide(pixels_, work_.resized);
    if (!fitted) return false;
    pixels_ = *fitted;
    changed_ = true;
    return true;
  }

  bool IsSmall() const {
    // One short side is enough: 60 x 2000 is small, and so is 100 x 150 with a sum of 250. 200 x
    // 100 has a sum of 300 and is not.
    return pixels_.width <= kPreviewSide || pixels_.height <= kPreviewSide ||
           pixels_.width + pixels_.height <= kSmallSumOfSides;
  }

  void StorePreview() {
    // A preview that cannot be made is left out, and the larger blob is stored all the same.
    if (const auto preview = Resize(pixels_, kPreviewSide, kPreviewSide, work_.preview)) {
      StorePixels(ImageBlobKind::Preview, *preview);
    }
  }

  // A JPEG or PNG file that still shows the pixels is sent as it is.
  void StoreAsFile() {
    const ImageDataFormat stored = work_.payload.format;
    if (!changed_ && (stored == ImageDataFormat::Jpeg || stored == ImageDataFormat::Png)) {
      // Refers to the payload that the model already holds, so no bytes are written and offset and
      // size stay 0.
      image_.levels.push_back(
          {.offset = 0, .size = 0, .kind = ImageBlobKind::Payload, .format = stored});
    } else if (EncodePng(pixels_, work_.png)) {
      // A PNG is stored as one row of bytes: a file of 50000 bytes gets width 50000 and height 1,
      // not the size of the picture.
      const auto size = static_cast<uint32_t>(work_.png.size());
      Store(ImageBlobKind::Full, ImageDataFormat::Png, size, 1, work_.png);
    }
  }

  void StorePixels(ImageBlobKind kind, const PixelView& view) {
    Store(kind, PixelFormat(), view.width, view.height, view.pixels);
  }

  void Store(ImageBlobKind kind, ImageDataFormat dataFormat, uint32_t width, uint32_t height,
             ByteSpan bytes) {
    const bool isPreview = kind == ImageBlobKind::Preview;
    work_.blob.Clear();
    // `dataFormat` tells how the bytes are encoded, while `imageFormat` gives the pixel format
    // they stand for, with a bit added for previews. `byteCount` leaves out the padding that
    // follows.
    work_.blob.Append(ImageBlobHeader{
        .key = image_.key,
        .dataFormat = dataFormat,
        .imageFormat = static_cast<uint32_t>(PixelFormat()) | (isPreview ? kPreviewImageBit : 0),
        .width = width,
        .height = height,
        .byteCount = static_cast<uint32_t>(bytes.size())});
    work_.blob.AppendBytes(bytes);
    work_.blob.Pad();
    // Only full images in raw pixels may be compressed, neither previews nor PNG files.
    const bool mayCompress = !isPreview && IsPixelFormat(dataFormat);
    AppendStreamImageBlob(model_, image_, kind, PixelFormat(), work_.blob.View(), mayCompress,
                          mode_, work_.compressed);
  }

  // One to four channels map to the indices 0 to 3.
  ImageDataFormat PixelFormat() const { return kPixelFormats[pixels_.channels - 1]; }

  ModelImpl& model_;
  ImageEntry& image_;
  ImageWork& work_;
  const CompressionMode mode_;

  std::optional<DecodedImage> decoded_;
  PixelView pixels_;      // In the payload, in `decoded_` or in the resized pixels.
  bool changed_ = false;  // Whether `pixels_` differ from what the payload shows.
};

}  // namespace

void OptimizeStreamImage(ModelImpl& model, ImageEntry& image, ImageWork& work,
                         CompressionMode mode) {
  if (!image.levels.empty()) return;
  // The unusable level is set in memory alone; no blob and no table of contents is written.
  if (model.IsReadOnly()) {
    image.levels = {ImageBlobEntry{}};
    return;
  }

  // Half a list would pass for a whole one the next time.
  ScopeExit forget([&] { image.levels.clear(); });
  if (!ImageOptimizer(model, image, work, mode).Run()) image.levels = {ImageBlobEntry{}};
  WriteStreamImageToc(model, image);
  // Cancelled only after the table of contents is written, so a throw at an earlier step clears
  // the levels.
  forget.Cancel();
}

}  // namespace ZR::Store
