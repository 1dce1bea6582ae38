// An image file, through the steps that a texture takes: validated, decoded, resized and encoded.

#include "fuzz/target.h"
#include "store/images/image_codec.h"

namespace ZR::Fuzz {

void TestOneInput(ByteSpan input) {
  // Declared as PNG, a file meets both decoders, whatever it is.
  constexpr auto kFormat = Store::ImageDataFormat::Png;
  Store::ValidateImage(input, kFormat);
  const std::optional<Store::DecodedImage> image = Store::DecodeImage(input, kFormat);
  if (!image) return;
  Require(image->channels >= 1 && image->channels <= 4, "a pixel has one to four channels");

  // Larger images take the same road, only for longer.
  constexpr size_t kMostBytes = 1 << 16;
  if (image->Pixels().size() > kMostBytes) return;

  constexpr uint32_t kSide = 8;
  Bytes resized(kSide * kSide * image->channels);
  if (!Store::ResizeImage(image->View(), resized, kSide, kSide)) return;
  Bytes png;
  Require(Store::EncodePng({resized, kSide, kSide, image->channels}, png), "pixels can be encoded");
}

}  // namespace ZR::Fuzz
