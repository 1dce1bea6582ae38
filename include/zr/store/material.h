#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zr/store/keys.h"

namespace ZR::Store {

// Red, green, blue and alpha, each from 0 to 1.
using Rgba = std::array<float, 4>;

// The kinds of image file that a model accepts.
enum class ImageFormat : uint32_t { Png = 0, Jpeg = 1, Bmp = 2 };

// How the bytes of a stored image are to be read: as pixels of 8 bits a channel, or as a file.
enum class ImageDataFormat : uint32_t {
  Rgba = 0,
  Rgb = 1,
  Grey = 2,
  GreyAlpha = 3,
  Jpeg = 4,
  Png = 5,
  Bmp = 6,
};

// An image file is stored as one row of one-byte "pixels".
constexpr uint32_t BytesPerPixel(ImageDataFormat format) {
  switch (format) {
    case ImageDataFormat::Rgba: return 4;
    case ImageDataFormat::Rgb: return 3;
    case ImageDataFormat::GreyAlpha: return 2;
    default: return 1;
  }
}

struct TextureSlot {
  ImageKey image = kNoImage;
  MatrixKey matrix = kIdentityMatrix;
  uint32_t flags = 0;  // reach the viewer as they are

  friend bool operator==(const TextureSlot&, const TextureSlot&) = default;
};

// A pattern of equally long units that repeats along a line.
struct LinePattern {
  double length = 0;             // of the whole pattern
  std::vector<uint8_t> units{};  // 1 drawn, 0 blank

  friend bool operator==(const LinePattern&, const LinePattern&) = default;
};

struct TexturedMaterial {
  std::vector<TextureSlot> diffuseTextures{};  // at most two
  std::vector<TextureSlot> textures1{};
  std::vector<TextureSlot> textures2{};
  std::vector<TextureSlot> textures3{};
  std::array<Rgba, 4> colours{};
  std::vector<ImageKey> environmentImages{};  // none, one or six
  std::array<float, 3> scalars{-1, -1, -1};
  LinePatternKey linePattern = kNoLinePattern;

  friend bool operator==(const TexturedMaterial&, const TexturedMaterial&) = default;
};

// A physically based material. A slot without an image is empty.
struct FullMaterial {
  // Base colour, normal, emissive, metallic, roughness and occlusion.
  std::array<TextureSlot, 6> textures{};
  // The colour channel that is read from the metallic, roughness and occlusion texture.
  std::array<uint32_t, 3> channels{};
  Rgba baseColour{1, 1, 1, 1};
  std::array<float, 4> emissive{0, 0, 0, 1};  // red, green, blue and a scale
  float normalTextureFactor = 1;
  float metallicFactor = 1;
  float roughnessFactor = 1;
  float occlusionTextureFactor = 1;
  float alphaCutOff = 1;
  uint32_t alphaMode = 2;

  uint8_t hasClearcoat = 0;
  float clearcoatFactor = 0;
  float clearcoatRoughnessFactor = 0;
  std::array<TextureSlot, 3> clearcoatTextures{};  // clearcoat, roughness, normal

  uint8_t hasSpecular = 0;
  float specularFactor = 0;
  Rgba specularColorFactor{};
  std::array<TextureSlot, 2> specularTextures{};  // specular, specular colour

  uint8_t hasSpecularGlossiness = 0;
  float glossinessFactor = 0;
  Rgba diffuseFactor{};
  Rgba specularGlossinessFactor{};
  std::array<TextureSlot, 2> specularGlossinessTextures{};  // diffuse, specular-glossiness

  friend bool operator==(const FullMaterial&, const FullMaterial&) = default;
};

// One entry of a material map: the material of a run of consecutive elements.
struct MaterialRun {
  uint32_t firstElement = 0;
  uint32_t elementCount = 0;
  MaterialKey material = kDefaultMaterial;

  friend bool operator==(const MaterialRun&, const MaterialRun&) = default;
};

}  // namespace ZR::Store
