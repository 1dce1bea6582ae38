#pragma once

#include <array>
#include <cstddef>

#include "zr/base/vec3.h"
#include "zr/store/material.h"

namespace ZR {

struct TextureBlock;

inline constexpr Store::Rgba kBlack = {0, 0, 0, 1};
inline constexpr Store::Rgba kWhite = {1, 1, 1, 1};

inline Store::Rgba MakeRgba(Vec3d colour, double alpha = 1) {
  const Vec3f rgb = colour.As<float>();
  return {rgb.x, rgb.y, rgb.z, static_cast<float>(alpha)};
}

// What a material is to look like. Equal descriptions share one material.
struct MaterialDesc {
  // Only the diffuse colour means anything. This takes no part in a comparison.
  bool isPlainColour = true;

  Store::Rgba diffuse = kBlack;
  Store::Rgba specular = kWhite;
  Store::Rgba emissive = kBlack;
  Store::Rgba ambient = kWhite;
  const TextureBlock* texture = nullptr;  // compared by address
  Store::LinePatternKey linePattern = Store::kNoLinePattern;

  static MaterialDesc PlainColour(const Store::Rgba& colour) { return {.diffuse = colour}; }

  // In the order of a TexturedMaterial.
  std::array<Store::Rgba, 4> Colours() const { return {diffuse, specular, emissive, ambient}; }

  friend bool operator==(const MaterialDesc& a, const MaterialDesc& b) {
    return a.Colours() == b.Colours() && a.texture == b.texture && a.linePattern == b.linePattern;
  }

  struct Hash {
    size_t operator()(const MaterialDesc& desc) const;
  };
};

}  // namespace ZR
