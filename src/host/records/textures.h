#pragma once

#include "host/records/record.h"

namespace ZR {

enum class PictureFormat : uint32_t {
  Png = 0,
  Jpeg = 1,
  Bmp = 2,
  Rgb = 3,  // This and the following are raw pixels.
  Rgba = 4,
  Grey = 5,
  GreyAlpha = 6,
};

struct PictureData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphPictureData;

  uint16_t recordSize = sizeof(PictureData);
  PictureFormat format{};
  uint32_t byteCount = 0;
  const uint8_t* bytes = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;

  std::span<const uint8_t> Bytes() const { return HostArray(bytes, byteCount); }
};
static_assert(sizeof(PictureData) == 32);
static_assert(offsetof(PictureData, format) == 4);

// Texture applications share their index space with materials; KVXGlobalIsMaterialTexture tells
// them apart.
struct TextureApplicationData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphTextureApplicationData;

  uint16_t recordSize = sizeof(TextureApplicationData);
  uint32_t materialIndex = 0;
  uint32_t definitionIndex = 0;
  uint32_t nextIndex = 0;
  UnreadRecord<24> unread{};
  std::array<uint8_t, 16> reserved{};
};
static_assert(sizeof(TextureApplicationData) == 56);

enum class TextureFunction : uint32_t { Unknown = 0, Modulate = 1, Replace = 2 };

enum class TextureWrapping : uint32_t { Unknown = 0, Repeat = 1, Clamp = 2 };

// Bits of TextureDefinitionData::usage.
namespace TextureUsage {
inline constexpr uint32_t kDiffuse = 0x1;
inline constexpr uint32_t kEnvironment = 0x8;
inline constexpr uint32_t kSpecular = 0x40;
inline constexpr uint32_t kEmissive = 0x100;
inline constexpr uint32_t kNormal = 0x200;
inline constexpr uint32_t kMetallic = 0x400;
inline constexpr uint32_t kRoughness = 0x800;
inline constexpr uint32_t kOcclusion = 0x1000;
inline constexpr uint32_t kSpecularGlossiness = 0x2000;
inline constexpr uint32_t kSpecularColour = 0x4000;
inline constexpr uint32_t kClearcoat = 0x8000;
}  // namespace TextureUsage

struct TextureDefinitionData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphTextureDefinitionData;

  uint16_t recordSize = sizeof(TextureDefinitionData);
  uint32_t pictureIndex = 0;
  TextureFunction function{};
  Entity transformation{};
  TextureWrapping wrapping{};
  uint32_t usage = 0;
  std::array<uint8_t, 120> reserved{};
};
static_assert(sizeof(TextureDefinitionData) == 152);

struct TextureTransformationData {
  static constexpr auto kGetter = &HostApiTable::KVXGraphTextureTransformationGet;

  uint16_t recordSize = sizeof(TextureTransformationData);
  std::array<double, 16> matrix{};  // In the order of Matrix4.
  std::array<uint8_t, 8> reserved{};
};
static_assert(sizeof(TextureTransformationData) == 144);
static_assert(offsetof(TextureTransformationData, matrix) == 8);

}  // namespace ZR
