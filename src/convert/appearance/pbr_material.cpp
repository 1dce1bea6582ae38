/*
 * Builds a physically based material from the host's attributes, colours and textures.
 * ReadPbrMaterial finds the host material behind an index and lets ReadAttributes decide whether
 * it is physically based. Only then does it read the colours and, for a textured index, walk the
 * chain of texture applications. FindFactor maps an attribute title to the numbers it sets, and
 * PlaceTexture maps usage bits to a slot. Both also switch on the extension concerned, FindFactor
 * by way of ReadFactor.
 */
#include "convert/appearance/pbr_material.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convert/appearance/material_desc.h"
#include "convert/appearance/textures.h"
#include "host/host_record.h"
#include "host/records/graphics.h"
#include "host/records/root_base.h"
#include "traversal/seen_set.h"

namespace ZR {
namespace {

using Store::FullMaterial;

// The places in the slot arrays of a FullMaterial.
enum MainSlot {
  kBaseColourSlot,
  kNormalSlot,
  kEmissiveSlot,
  // This slot and the two after it must stay together and in this order: the index into the
  // channels is the slot minus kMetallicSlot, which gives 0, 1 and 2.
  kMetallicSlot,
  kRoughnessSlot,
  kOcclusionSlot
};
enum ClearcoatSlot { kClearcoatSlot, kClearcoatRoughnessSlot, kClearcoatNormalSlot };
enum SpecularSlot { kSpecularSlot, kSpecularColourSlot };
enum GlossinessSlot { kDiffuseSlot, kGlossinessSlot };

// The numbers that an attribute sets, and the switch of the extension that they belong to.
struct Factor {
  std::string_view title;
  // A view into the FullMaterial, so a Factor must not outlive it. It is empty for an unknown
  // title.
  std::span<float> numbers;
  uint8_t* extension = nullptr;
};

// Titles must match exactly, including case and prefix. A colour made with rgb exposes three
// numbers, so its fourth is never written.
Factor FindFactor(FullMaterial& m, std::string_view title) {
  const auto one = [](float& number) { return std::span(&number, 1); };
  const auto rgb = [](Store::Rgba& colour) { return std::span(colour).first(3); };
  const Factor factors[] = {
      {"NormalTextureFactor", one(m.normalTextureFactor)},
      {"MetallicFactor", one(m.metallicFactor)},
      {"RoughnessFactor", one(m.roughnessFactor)},
      {"OcclusionTextureFactor", one(m.occlusionTextureFactor)},
      {"AlphaCutOff", one(m.alphaCutOff)},
      {"clearcoat/clearcoatFactor", one(m.clearcoatFactor), &m.hasClearcoat},
      {"clearcoat/clearcoatRoughnessFactor", one(m.clearcoatRoughnessFactor), &m.hasClearcoat},
      {"specular/SpecularFactor", one(m.specularFactor), &m.hasSpecular},
      {"specular/SpecularColorFactor", rgb(m.specularColorFactor), &m.hasSpecular},
      {"pbrSpecularGlossiness/GlossinessFactor", one(m.glossinessFactor), &m.hasSpecularGlossiness},
      {"pbrSpecularGlossiness/DiffuseFactor", m.diffuseFactor, &m.hasSpecularGlossiness},
      {"pbrSpecularGlossiness/SpecularFactor", rgb(m.specularGlossinessFactor),
       &m.hasSpecularGlossiness},
  };
  const Factor* found = std::ranges::find(factors, title, &Factor::title);
  return found != std::end(factors) ? *found : Factor{};
}

template <typename T>
std::optional<T> ValueOf(const AttributeEntryData& entry, AttributeType type) {
  // A value of another type, or none at all, is passed over, so the copy below reads only an entry
  // that is marked with the expected type.
  if (entry.type != type || entry.value == nullptr) return std::nullopt;
  T value;
  std::memcpy(&value, entry.value, sizeof value);
  return value;
}

void ReadAlphaMode(std::span<const AttributeEntryData> entries, FullMaterial& material) {
  // Host modes 0 and 1 become 2, mode 2 becomes 1 and mode 3 becomes 0. A larger number leaves the
  // mode as it was, and the last usable entry wins.
  constexpr std::array<uint32_t, 4> kModeByHostMode = {2, 2, 1, 0};
  for (const AttributeEntryData& entry : entries) {
    const auto mode = ValueOf<uint32_t>(entry, AttributeType::Integer);
    if (mode && *mode < kModeByHostMode.size()) material.alphaMode = kModeByHostMode[*mode];
  }
}

// Returns whether the entries held a value for the factor.
bool ReadFactor(std::span<const AttributeEntryData> entries, const Factor& factor) {
  if (factor.numbers.empty()) return false;
  bool found = false;
  size_t next = 0;
  for (const AttributeEntryData& entry : entries) {
    const auto value = ValueOf<double>(entry, AttributeType::Real);
    // For a factor of three numbers, the entries text, 0.2, 0.4, 0.6 skip the text and fill places
    // 0, 1 and 2. Within a group, an entry that isn't real keeps its place: 0.2, text, 0.6 leaves
    // the middle number unchanged. A further real value starts again at place 0.
    if (!value && next == 0) continue;  // a group of numbers starts at a real value
    if (value) factor.numbers[next] = static_cast<float>(*value);
    next = (next + 1) % factor.numbers.size();
    found = true;
  }
  if (found && factor.extension != nullptr) *factor.extension = 1;
  return found;
}

// Returns whether any attribute makes the material a physically based one.
bool ReadAttributes(Entity hostMaterial, FullMaterial& material) {
  bool found = false;
  const HostRecord<RootBaseData> root(hostMaterial);
  for (const Entity entity : root->Attributes()) {
    const HostRecord<AttributeData> attribute(entity);
    if (attribute->titleIsInteger) continue;
    const std::string_view title = HostText(attribute->title);
    // The alpha mode doesn't touch the result, so a material with no other known attribute is not
    // physically based.
    if (title == "AlphaMode") {
      ReadAlphaMode(attribute->Entries(), material);
    } else {
      found |= ReadFactor(attribute->Entries(), FindFactor(material, title));
    }
  }
  return found;
}

Store::Rgba ReadColour(uint32_t index, float fourth) {
  const HostRecord<RgbColourData> colour(index);
  // An absent colour is stored as -1 in its three components, which no black surface could be
  // mistaken for. The fourth number is kept.
  if (colour.Status() == Status::NoColour) return {-1, -1, -1, fourth};
  return MakeRgba({colour->red, colour->green, colour->blue}, fourth);
}

// One image serves for all of metallic, roughness and occlusion that it is meant for: they are read
// from its blue, green and red channel.
void PlaceChannelTexture(uint32_t usage, Store::TextureSlot slot, FullMaterial& material) {
  // A usage of metallic and roughness puts the slot in places 3 and 4 of the textures, and sets
  // channels 0 and 1 to 2 (blue) and 1 (green).
  const auto place = [&](uint32_t bit, MainSlot where, uint32_t channel) {
    if ((usage & bit) == 0) return;
    material.textures[where] = slot;
    material.channels[where - kMetallicSlot] = channel;
  };
  place(TextureUsage::kMetallic, kMetallicSlot, 2);
  place(TextureUsage::kRoughness, kRoughnessSlot, 1);
  place(TextureUsage::kOcclusion, kOcclusionSlot, 0);
}

void PlaceTexture(uint32_t usage, Store::TextureSlot slot, FullMaterial& material) {
  using namespace TextureUsage;
  // The order of the tests matters, because the extensions reuse the general bits. Clearcoat with
  // normal must reach the clearcoat normal slot, and would replace the main normal map if kNormal
  // were tested first. The first branch that matches takes the texture, and a later texture of the
  // same usage replaces an earlier one.
  if (usage & kClearcoat) {
    material.hasClearcoat = 1;
    material.clearcoatTextures[usage & kNormal      ? kClearcoatNormalSlot
                               : usage & kRoughness ? kClearcoatRoughnessSlot
                                                    : kClearcoatSlot] = slot;
  } else if (usage & kSpecularGlossiness) {
    material.hasSpecularGlossiness = 1;
    if (usage & (kSpecular | kDiffuse)) {
      material.specularGlossinessTextures[usage & kSpecular ? kGlossinessSlot : kDiffuseSlot] =
          slot;
    }
  } else if (usage & (kSpecular | kSpecularColour)) {
    material.hasSpecular = 1;
    material.specularTextures[usage & kSpecular ? kSpecularSlot : kSpecularColourSlot] = slot;
  } else if (usage & kDiffuse) {
    material.textures[kBaseColourSlot] = slot;
  } else if (usage & kNormal) {
    material.textures[kNormalSlot] = slot;
  } else if (usage & kEmissive) {
    material.textures[kEmissiveSlot] = slot;
  } else {
    PlaceChannelTexture(usage, slot, material);
  }
}

void ReadTextures(Store::Model& model, uint32_t firstApplication, FullMaterial& material) {
  SeenSet<uint32_t> seen;  // a chain may lead back into itself
  for (uint32_t index = firstApplication; index != kNoIndex && seen.Insert(index);) {
    const HostRecord<TextureApplicationData> application(index);
    if (!application) return;
    // Moves on before the test below, so that a link without a definition leads to the next one.
    // Otherwise the loop would meet the same index again and stop.
    index = application->nextIndex;
    if (application->definitionIndex == kNoIndex) continue;
    if (const HostRecord<TextureDefinitionData> definition{application->definitionIndex}) {
      PlaceTexture(definition->usage, GetTextureSlot(model, *definition), material);
    }
  }
}

}  // namespace

std::optional<FullMaterial> ReadPbrMaterial(Store::Model& model, uint32_t index, float alpha) {
  uint8_t isTextured = 0;
  if (Failed(Host().KVXGlobalIsMaterialTexture(index, &isTextured))) return std::nullopt;

  uint32_t materialIndex = index;
  if (isTextured) {
    const HostRecord<TextureApplicationData> application(index);
    if (!application) return std::nullopt;
    // The first application of the chain names the material whose attributes and colours count.
    // The later ones add only their textures.
    materialIndex = application->materialIndex;
  }

  Entity hostMaterial;
  Host().KVXMiscPointerFromIndexGet(materialIndex, EntityType::Material, &hostMaterial);
  FullMaterial material;
  if (!hostMaterial || !ReadAttributes(hostMaterial, material)) return std::nullopt;

  const HostRecord<MaterialData> colours(materialIndex);
  material.baseColour = ReadColour(colours->diffuseIndex, alpha);
  material.emissive = ReadColour(colours->emissiveIndex, /*scale*/ 1);
  // Textures come last because they insert images and matrices into the model. An index that was
  // turned down above has left nothing there.
  if (isTextured) ReadTextures(model, index, material);
  return material;
}

}  // namespace ZR
