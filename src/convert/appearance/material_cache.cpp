/*
 * Turns material descriptions and host line patterns into keys of the current model, and remembers
 * the keys so that an equal request finds its earlier one. GetMaterialKey searches its map and
 * leaves a miss to Insert, which chooses between the store's plain colour material and its
 * textured one. A description carries a line pattern key, so GetLinePatternKey has to run before
 * the description is built.
 */
#include "convert/appearance/material_cache.h"

#include "convert/appearance/line_pattern.h"
#include "convert/appearance/textures.h"
#include "host/records/patterns.h"
#include "traversal/visitors/cascaded_attributes.h"

namespace ZR {
namespace {

// Returns whether the texture's picture could be used.
bool AddTexture(Store::Model& model, const TextureBlock& texture,
                Store::TexturedMaterial& material) {
  const Store::ImageKey image = GetImageKey(model, *texture.picture);
  if (image == Store::kNoImage) return false;
  // An environment image is stored as a bare key, so the definition's matrix and wrapping have no
  // effect on it.
  if (texture.definition->usage & TextureUsage::kEnvironment) {
    material.environmentImages.push_back(image);
  } else {
    material.diffuseTextures.push_back(MakeTextureSlot(model, *texture.definition, image));
  }
  return true;
}

}  // namespace

void MaterialCache::Clear() {
  materials_.clear();
  linePatterns_.clear();
}

Store::MaterialKey MaterialCache::GetMaterialKey(MaterialDesc desc) {
  if (model_ == nullptr) return Store::kNoMaterial;
  if (const auto found = materials_.find(desc); found != materials_.end()) return found->second;

  const Store::MaterialKey key = Insert(desc);
  materials_.emplace(desc, key);
  // Where a texture replaces the surface's colour, the material serves for a black surface too.
  if (desc.texture != nullptr && desc.texture->definition->function == TextureFunction::Replace) {
    // The description is a copy, so the caller's stays as it was. A red surface with such a
    // texture leaves two entries, red and black, with one key.
    desc.diffuse = kBlack;
    materials_.insert_or_assign(desc, key);
  }
  return key;
}

Store::MaterialKey MaterialCache::Insert(const MaterialDesc& desc) {
  Store::TexturedMaterial material{.colours = desc.Colours(), .linePattern = desc.linePattern};
  const bool isTextured = desc.texture != nullptr && AddTexture(*model_, *desc.texture, material);
  // A texture whose picture is unusable counts as none here, but a description that isn't a plain
  // colour still keeps its four colours.
  if (desc.isPlainColour && !isTextured && desc.linePattern == Store::kNoLinePattern) {
    return model_->InsertColourMaterial(desc.diffuse);
  }
  return model_->InsertTexturedMaterial(material);
}

Status MaterialCache::GetLinePatternKey(uint32_t index, Store::LinePatternKey& key) {
  key = Store::kNoLinePattern;
  if (index == kNoIndex) return Status::Ok;
  const HostRecord<LinePatternData> record(index);
  if (!record) return record.Status();

  if (const auto found = linePatterns_.find(index); found != linePatterns_.end()) {
    if (model_ != nullptr) key = found->second;
    return Status::Ok;
  }
  const auto pattern = BuildLinePatternBits(record->Lengths(), sink_);
  // A pattern that can't be built is not remembered, so the next request for it builds and reports
  // again.
  if (pattern && model_ != nullptr) {
    key = model_->InsertLinePattern(*pattern);
    linePatterns_.emplace(index, key);
  }
  return Status::Ok;
}

}  // namespace ZR
