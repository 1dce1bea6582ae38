/*
 * Inserts host pictures into the model as images, and joins an image with the matrix and wrapping
 * of a texture definition to make a slot. GetTextureSlot does the whole job from a definition,
 * while a caller that already has the image's key can go straight to MakeTextureSlot.
 */
#include "convert/appearance/textures.h"

#include "base/matrix4.h"
#include "host/host_record.h"

namespace ZR {
namespace {

// The slot flags by which a viewer clamps a texture instead of repeating it.
constexpr uint32_t kClampedSlotFlags = 0x00010002;

}  // namespace

Store::ImageKey GetImageKey(Store::Model& model, const PictureData& picture) {
  if (picture.bytes == nullptr) return Store::kNoImage;
  const std::span<const uint8_t> bytes = picture.Bytes();
  const uint32_t width = picture.width, height = picture.height;
  // Encoded pictures are handed over as bytes alone, while raw pixels need the width and height as
  // well.
  switch (picture.format) {
    case PictureFormat::Png: return model.InsertEncodedImage(bytes, Store::ImageFormat::Png);
    case PictureFormat::Jpeg: return model.InsertEncodedImage(bytes, Store::ImageFormat::Jpeg);
    case PictureFormat::Bmp: return model.InsertEncodedImage(bytes, Store::ImageFormat::Bmp);
    case PictureFormat::Rgb: return model.InsertRgbImage(width, height, bytes);
    case PictureFormat::Rgba: return model.InsertRgbaImage(width, height, bytes);
    case PictureFormat::Grey: return model.InsertGreyImage(width, height, bytes);
    case PictureFormat::GreyAlpha: return model.InsertGreyAlphaImage(width, height, bytes);
  }
  return Store::kNoImage;
}

Store::TextureSlot MakeTextureSlot(Store::Model& model, const TextureDefinitionData& definition,
                                   Store::ImageKey image) {
  Store::TextureSlot slot{.image = image};
  if (definition.transformation) {
    // If the host can't supply the transformation, the slot keeps its default matrix and the
    // texture is still used.
    if (const HostRecord<TextureTransformationData> transformation{definition.transformation}) {
      slot.matrix = model.InsertMatrixFromFloats(Matrix4{transformation->matrix}.ToFloat3x4());
    }
  }
  if (definition.wrapping == TextureWrapping::Clamp) slot.flags = kClampedSlotFlags;
  return slot;
}

Store::TextureSlot GetTextureSlot(Store::Model& model, const TextureDefinitionData& definition) {
  const HostRecord<PictureData> picture(definition.pictureIndex);
  const Store::ImageKey image = GetImageKey(model, *picture);
  // The image is checked first, so an unusable picture gives an empty slot and inserts no matrix.
  return image == Store::kNoImage ? Store::TextureSlot{}
                                  : MakeTextureSlot(model, definition, image);
}

}  // namespace ZR
