/*
 * Hashes a material description from the fields that its equality compares. The flag isPlainColour
 * is left out of both, so equal descriptions get equal hashes whatever their flags.
 */
#include "convert/appearance/material_desc.h"

#include <bit>
#include <cstdint>

namespace ZR {

size_t MaterialDesc::Hash::operator()(const MaterialDesc& desc) const {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  uint64_t hash = std::bit_cast<uintptr_t>(desc.texture) + desc.linePattern.id;
  for (const Store::Rgba& colour : desc.Colours()) {
    // Adding zero turns -0 into 0, which it equals.
    for (const float value : colour) {
      hash = (hash + std::bit_cast<uint32_t>(value + 0.0F)) * kGoldenRatio;
    }
  }
  return hash;
}

}  // namespace ZR
