#pragma once

#include "host/records/textures.h"
#include "zr/store/model.h"

namespace ZR {

// Stores a host picture. One without data, or in a format that the store does not know, gives
// Store::kNoImage.
Store::ImageKey GetImageKey(Store::Model& model, const PictureData& picture);

// The slot that shows `image` with the definition's wrapping and, stored anew, its transformation.
Store::TextureSlot MakeTextureSlot(Store::Model& model, const TextureDefinitionData& definition,
                                   Store::ImageKey image);

// The same for the definition's own picture, which is stored. Empty when it has no usable one.
Store::TextureSlot GetTextureSlot(Store::Model& model, const TextureDefinitionData& definition);

}  // namespace ZR
