// The operations of Model on images.

#include <string>

#include "store/files/file_errors.h"
#include "store/images/image_codec.h"
#include "store/model_impl.h"
#include "store/records/records.h"
#include "store/sharing/image_sharing.h"
#include "zr/store/exception.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

[[noreturn]] void ThrowInvalidImage(const ModelImpl& model, const char* reason) {
  ReportAndThrow(model.Sink(), std::string("Image validation failed: ") + reason);
}

ImageDataFormat DataFormatOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return ImageDataFormat::Png;
    case ImageFormat::Jpeg: return ImageDataFormat::Jpeg;
    case ImageFormat::Bmp: return ImageDataFormat::Bmp;
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  throw Exception("Invalid ImageFormat.");
}

// Common end of all image insertions. The image gets a key and an entry of its own even when its
// pixels are a duplicate; only the payload is then left out.
ImageKey StoreImage(ModelImpl& model, const ImageHeader& header, ByteSpan pixels) {
  const uint32_t bytesPerPixel = BytesPerPixel(header.format);
  // Dividing the size avoids a product that might overflow. At 4 bytes per pixel, 1023 bytes hold
  // 255 whole pixels, so a 16 by 16 image is refused.
  if (header.PixelCount() > pixels.size() / bytesPerPixel) {
    ThrowInvalidImage(model, "too few pixels");
  }
  // Surplus bytes are cut off, so they neither take part in the search for duplicates nor get
  // stored.
  pixels = pixels.first(header.PixelCount() * bytesPerPixel);

  ImageSharing& sharing = model.SharedImages();
  ImageTable& images = model.Tables().images;
  ImageEntry entry{.key = images.NextKey(), .format = header.format};
  sharing.FindDuplicateImage(header, pixels, entry);
  // The payload is appended before the entry is added, so if this throws, the table has no entry
  // without its bytes.
  if (!entry.IsDuplicate()) {
    entry.payloadOffset = AppendImagePayload(model.Files().images, header, pixels);
  }
  model.MarkDirty();
  images.Add(entry);
  sharing.Record(entry);
  return entry.key;
}

}  // namespace

ImageKey Model::InsertGreyImage(uint32_t width, uint32_t height, ByteSpan pixels) {
  return StoreImage(Writable(), {width, height, ImageDataFormat::Grey}, pixels);
}

ImageKey Model::InsertGreyAlphaImage(uint32_t width, uint32_t height, ByteSpan pixels) {
  return StoreImage(Writable(), {width, height, ImageDataFormat::GreyAlpha}, pixels);
}

ImageKey Model::InsertRgbImage(uint32_t width, uint32_t height, ByteSpan pixels) {
  return StoreImage(Writable(), {width, height, ImageDataFormat::Rgb}, pixels);
}

ImageKey Model::InsertRgbaImage(uint32_t width, uint32_t height, ByteSpan pixels) {
  return StoreImage(Writable(), {width, height, ImageDataFormat::Rgba}, pixels);
}

ImageKey Model::InsertEncodedImage(ByteSpan file, ImageFormat format) {
  ModelImpl& model = Writable();
  const ImageDataFormat dataFormat = DataFormatOf(format);
  const char* reason = "";
  if (!ValidateImage(file, dataFormat, &reason)) ThrowInvalidImage(model, reason);
  // An encoded file is stored as a single row of bytes: one of 5000 bytes gets width 5000 and
  // height 1. The header does not hold the picture's real dimensions.
  return StoreImage(model, {.width = CountOf(file), .height = 1, .format = dataFormat}, file);
}

}  // namespace ZR::Store
