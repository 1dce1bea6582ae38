/*
 * Resolves the index in a copied style record into a colour, a material or a texture, asking the
 * host when one is wanted. What the index means depends on the style: without HasMaterial() it is
 * a colour, and otherwise NamesTexture() tells a texture application from a material.
 * GetMaterialColors() gets its material through ReadMaterial(), which first follows texture
 * applications where there are any.
 */
#include "traversal/visitors/cascaded_attributes.h"

#include <boost/container_hash/hash.hpp>
#include <utility>

#include "traversal/seen_set.h"

namespace ZR {
namespace {

constexpr double kDefaultGrey = 192 / 255.0;

// Follows texture applications to the first that names a material; kNoIndex when none does.
Status FindMaterialOfTexture(uint32_t applicationIndex, uint32_t& materialIndex) {
  materialIndex = kNoIndex;
  SeenSet<uint32_t> seen;
  // The set ends a chain that loops: with 5 leading to 7 and 7 back to 5, the second 5 stops it,
  // and the result is kNoIndex with Status::Ok.
  while (materialIndex == kNoIndex && applicationIndex != kNoIndex &&
         seen.Insert(applicationIndex)) {
    const HostRecord<TextureApplicationData> application(applicationIndex);
    if (!application) return application.Status();
    materialIndex = application->materialIndex;
    applicationIndex = application->nextIndex;
  }
  return Status::Ok;
}

}  // namespace

// The record is plain numbers, so a copy outlives its release.
CascadedAttributes::CascadedAttributes(Entity handle)
    : record_(*HostRecord<CascadedAttributesData>(handle)) {}

Vec3d CascadedAttributes::GetColor() const {
  const HostRecord<RgbColourData> colour(GetColourOrMaterialIndex());
  if (colour.Status() == Status::NoColour) return {kDefaultGrey, kDefaultGrey, kDefaultGrey};
  return {colour->red, colour->green, colour->blue};
}

Status CascadedAttributes::GetMaterialColors(MaterialColors& out) const {
  out = {};
  MaterialData material;
  Status status = ReadMaterial(material);

  // The first failure stays in `status` and turns the later calls into no-ops; a missing index is
  // skipped without failing. Without transparency every alpha is 1.
  const auto read = [&](uint32_t index, double alpha, uint32_t bit, MaterialColors::Rgba& rgba) {
    if (Failed(status) || index == kNoIndex) return;
    const HostRecord<RgbColourData> colour(index);
    status = colour.Status();
    if (Failed(status)) return;
    rgba = {colour->red, colour->green, colour->blue, HasTransparency() ? alpha : 1.0};
    out.mask |= bit;
  };
  // The diffuse alpha comes from the style, the others from the material: a transparency of 51
  // gives 51 / 255 = 0.2.
  read(material.diffuseIndex, GetAlpha(), MaterialColors::kDiffuse, out.diffuse);
  read(material.emissiveIndex, material.emissiveAlpha, MaterialColors::kEmissive, out.emissive);
  if (!Failed(status)) out.shininess = material.shininess;
  read(material.specularIndex, material.specularAlpha, MaterialColors::kSpecular, out.specular);
  read(material.ambientIndex, material.ambientAlpha, MaterialColors::kAmbient, out.ambient);
  return status;
}

const TextureBlock* CascadedAttributes::GetTexture() const {
  if (texture_ || !NamesTexture()) return texture_.get();

  TextureBlock block;
  // Each record supplies the index for the next, so the order matters and the first failure ends
  // the chain. Nothing is cached then, and a later call tries again.
  if (Failed(block.application.Fetch(GetColourOrMaterialIndex())) ||
      block.application->definitionIndex == kNoIndex ||
      Failed(block.definition.Fetch(block.application->definitionIndex)) ||
      Failed(block.picture.Fetch(block.definition->pictureIndex)) ||
      block.picture->bytes == nullptr) {
    return nullptr;
  }
  texture_ = std::make_unique<TextureBlock>(std::move(block));
  return texture_.get();
}

bool CascadedAttributes::NamesTexture() const {
  uint8_t isTexture = 0;
  return HasMaterial() &&
         !Failed(Host().KVXGlobalIsMaterialTexture(GetColourOrMaterialIndex(), &isTexture)) &&
         isTexture != 0;
}

// Leaves `out` alone for a texture without a material.
Status CascadedAttributes::ReadMaterial(MaterialData& out) const {
  uint32_t index = GetColourOrMaterialIndex();
  if (NamesTexture()) {
    const Status status = FindMaterialOfTexture(GetColourOrMaterialIndex(), index);
    if (Failed(status) || index == kNoIndex) return status;
  }
  const HostRecord<MaterialData> material(index);
  out = *material;
  return material.Status();
}

size_t CascadedAttributes::Hash::operator()(const CascadedAttributes& attributes) const noexcept {
  // Hashes the same fields that Equals() compares, as the unordered set requires; the cached
  // texture counts in neither.
  return boost::hash_value(attributes.Fields());
}

}  // namespace ZR
