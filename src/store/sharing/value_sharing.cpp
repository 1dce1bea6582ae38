/*
 * Maps 32-bit digests to the keys of stored colours, materials and poly-polygons. Find looks up
 * the one key listed for a digest and, except for colours, compares the content, so a collision
 * gives no match instead of a wrong one. Record reads the content back from the tables, so the
 * entity must be there first. Nothing is removed from the maps, and recorded keys have to stay
 * valid in the tables.
 */
#include "store/sharing/value_sharing.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "store/records/records.h"
#include "store/sharing/content_hash.h"

namespace ZR::Store {
namespace {

// Every field in declared order, which leaves out the padding after the switches.
auto FieldsOf(const FullMaterial& m) {
  // Hash and comparison both go by this list. A field left out would let materials that differ
  // only there pass as equal.
  return std::tie(m.textures, m.channels, m.baseColour, m.emissive, m.normalTextureFactor,
                  m.metallicFactor, m.roughnessFactor, m.occlusionTextureFactor, m.alphaCutOff,
                  m.alphaMode, m.hasClearcoat, m.clearcoatFactor, m.clearcoatRoughnessFactor,
                  m.clearcoatTextures, m.hasSpecular, m.specularFactor, m.specularColorFactor,
                  m.specularTextures, m.hasSpecularGlossiness, m.glossinessFactor, m.diffuseFactor,
                  m.specularGlossinessFactor, m.specularGlossinessTextures);
}

uint32_t DigestOf(const Rgba& colour) {
  uint32_t packed = 0;
  for (const float channel : colour) {
    // The fraction is cut off: {1, 0.5, 0, 1} gives 255, 127, 0 and 255, packed as 0xFF7F00FF.
    packed = packed << 8 | static_cast<uint8_t>(TruncatedLowBits(channel * 255));
  }
  return packed;
}

uint32_t DigestOf(const FullMaterial& material) {
  ContentHash32 hash;
  // The fold feeds the fields in list order. Bytes are what count, so 0 and -0 give different
  // digests although Same takes them as equal.
  std::apply([&](const auto&... field) { (hash.Feed(BytesOf(field)), ...); }, FieldsOf(material));
  return hash.Digest();
}

uint32_t DigestOf(std::span<const uint32_t> loopSizes, std::span<const Vec3f> points) {
  ContentHash32 hash;
  // The loop count marks where the sizes end and the points begin.
  hash.Feed(BytesOf(CountOf(loopSizes)));
  hash.Feed(AsBytes(loopSizes));
  hash.Feed(AsBytes(points));
  return hash.Digest();
}

// For float and Rgba the plain overloads below are preferred to this template.
template <typename T>
bool Same(const T& a, const T& b) {
  return a == b;
}

bool Same(float a, float b) { return NeitherLessNorGreater(a, b); }

bool Same(const Rgba& a, const Rgba& b) { return std::ranges::equal(a, b, NeitherLessNorGreater); }

bool SamePoint(Vec3f a, Vec3f b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

bool SameMaterial(const FullMaterial& a, const FullMaterial& b) {
  const auto compare = [&](const auto&... ours) {
    // The nested calls unpack both tuples side by side, and the fold stops at the first
    // difference.
    return std::apply([&](const auto&... theirs) { return (Same(ours, theirs) && ...); },
                      FieldsOf(b));
  };
  return std::apply(compare, FieldsOf(a));
}

}  // namespace

std::optional<MaterialKey> ValueSharing::Find(const Rgba& colour) const {
  const auto found = materials_.find(DigestOf(colour));
  if (found == materials_.end()) return std::nullopt;
  // Equal digests already mean equal 8-bit channels. What is left to rule out is a full material
  // that hashes to the same number.
  if (tables_.materials.Find(found->second)->AsColour() == nullptr) return std::nullopt;
  return found->second;
}

std::optional<MaterialKey> ValueSharing::Find(const FullMaterial& material) const {
  const auto found = materials_.find(DigestOf(material));
  if (found == materials_.end()) return std::nullopt;
  const FullMaterial* stored = tables_.materials.Find(found->second)->AsFull();
  if (stored == nullptr || !SameMaterial(*stored, material)) return std::nullopt;
  return found->second;
}

std::optional<PolyPolygonKey> ValueSharing::Find(std::span<const uint32_t> loopSizes,
                                                 std::span<const Vec3f> points) const {
  const auto found = polyPolygons_.find(DigestOf(loopSizes, points));
  if (found == polyPolygons_.end()) return std::nullopt;
  const PolyPolygon& stored = *tables_.polyPolygons.Find(found->second);
  if (!std::ranges::equal(stored.loopSizes, loopSizes) ||
      !std::ranges::equal(stored.points, points, SamePoint)) {
    return std::nullopt;
  }
  return found->second;
}

void ValueSharing::Record(MaterialKey key) {
  const MaterialEntry& material = *tables_.materials.Find(key);
  // The first key listed for a digest stays. A material that collides with a different one is
  // therefore not listed, and its equals won't be found.
  if (const Rgba* colour = material.AsColour()) materials_.try_emplace(DigestOf(*colour), key);
  if (const FullMaterial* full = material.AsFull()) materials_.try_emplace(DigestOf(*full), key);
}

void ValueSharing::Record(PolyPolygonKey key) {
  const PolyPolygon& stored = *tables_.polyPolygons.Find(key);
  polyPolygons_.try_emplace(DigestOf(stored.loopSizes, stored.points), key);
}

}  // namespace ZR::Store
