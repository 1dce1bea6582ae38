#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "store/tables/model_tables.h"

namespace ZR::Store {

// Finds the material or poly-polygon that an equal one was stored under. It knows only those that
// it was told of since the model was opened, and of several with one digest only the first.
class ValueSharing {
 public:
  explicit ValueSharing(const ModelTables& tables) : tables_(tables) {}

  // Colours are equal when their 8-bit values are.
  std::optional<MaterialKey> Find(const Rgba& colour) const;
  std::optional<MaterialKey> Find(const FullMaterial& material) const;
  std::optional<PolyPolygonKey> Find(std::span<const uint32_t> loopSizes,
                                     std::span<const Vec3f> points) const;

  // These take the key of an entity that is in the tables.
  void Record(MaterialKey key);
  void Record(PolyPolygonKey key);

 private:
  const ModelTables& tables_;
  // A colour's digest is its packed 8-bit value, which may equal the digest of a full material.
  std::unordered_map<uint32_t, MaterialKey, IdHash> materials_;
  std::unordered_map<uint32_t, PolyPolygonKey, IdHash> polyPolygons_;
};

}  // namespace ZR::Store
