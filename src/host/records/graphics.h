#pragma once

#include "host/records/record.h"

namespace ZR {

inline constexpr uint16_t kNoLayer = 0xFFFF;
inline constexpr uint32_t kNoStyle = 0xFFFF;

struct RootBaseWithGraphicsData {
  static constexpr auto kGetter = &HostApiTable::KVXRootBaseWithGraphicsGet;

  uint16_t recordSize = sizeof(RootBaseWithGraphicsData);
  Entity graphics{};
};
static_assert(sizeof(RootBaseWithGraphicsData) == 16);
static_assert(offsetof(RootBaseWithGraphicsData, graphics) == 8);

// Bits of GraphicsData::behaviour.
namespace GraphicsBehaviour {
inline constexpr uint16_t kShow = 0x1;
inline constexpr uint16_t kRemoved = 0x2000;
}  // namespace GraphicsBehaviour

struct GraphicsData {
  static constexpr auto kGetter = &HostApiTable::KVXGraphicsGet;

  uint16_t recordSize = sizeof(GraphicsData);
  uint32_t layerIndex = 0;
  uint32_t styleIndex = 0;
  uint16_t behaviour = 0;
};
static_assert(sizeof(GraphicsData) == 16);
static_assert(offsetof(GraphicsData, layerIndex) == 4);
static_assert(offsetof(GraphicsData, styleIndex) == 8);
static_assert(offsetof(GraphicsData, behaviour) == 12);

// The sizes of the global tables. Its entity comes from KVXGlobalGetPointer.
struct GlobalData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGet;

  uint16_t recordSize = sizeof(GlobalData);
  uint32_t colourCount = 0;
  std::array<uint8_t, 8> reserved1{};
  uint32_t materialCount = 0;
  std::array<uint8_t, 4> reserved2{};
  uint32_t styleCount = 0;
  std::array<uint8_t, 8> reserved3{};
};
static_assert(sizeof(GlobalData) == 36);
static_assert(offsetof(GlobalData, colourCount) == 4);
static_assert(offsetof(GlobalData, materialCount) == 16);
static_assert(offsetof(GlobalData, styleCount) == 24);

// A colour's index counts doubles: the colours are at 0, 3, 6 and so on.
inline constexpr uint32_t kColourIndexStride = 3;

// The host answers Status::NoColour for an index that stands for no colour of its own.
struct RgbColourData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphRgbColorData;

  uint16_t recordSize = sizeof(RgbColourData);
  double red = 0;
  double green = 0;
  double blue = 0;
};
static_assert(sizeof(RgbColourData) == 32);
static_assert(offsetof(RgbColourData, red) == 8);
static_assert(offsetof(RgbColourData, green) == 16);
static_assert(offsetof(RgbColourData, blue) == 24);

struct MaterialData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphMaterialData;

  uint16_t recordSize = sizeof(MaterialData);
  uint32_t ambientIndex = 0;
  uint32_t diffuseIndex = 0;
  uint32_t emissiveIndex = 0;
  uint32_t specularIndex = 0;
  double ambientAlpha = 0;
  double diffuseAlpha = 0;
  double emissiveAlpha = 0;
  double specularAlpha = 0;
  double shininess = 0;
};
static_assert(sizeof(MaterialData) == 64);
static_assert(offsetof(MaterialData, ambientIndex) == 4);
static_assert(offsetof(MaterialData, diffuseIndex) == 8);
static_assert(offsetof(MaterialData, emissiveIndex) == 12);
static_assert(offsetof(MaterialData, specularIndex) == 16);
static_assert(offsetof(MaterialData, ambientAlpha) == 24);
static_assert(offsetof(MaterialData, diffuseAlpha) == 32);
static_assert(offsetof(MaterialData, emissiveAlpha) == 40);
static_assert(offsetof(MaterialData, specularAlpha) == 48);
static_assert(offsetof(MaterialData, shininess) == 56);

struct StyleData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphStyleData;
  static constexpr uint32_t kReleaseKey = kNoStyle;

  uint16_t recordSize = sizeof(StyleData);
  double width = 0;
  uint8_t flag = 0;
  uint32_t linePatternIndex = 0;
  uint8_t isMaterial = 0;
  uint32_t colourOrMaterialIndex = 0;
  uint8_t hasTransparency = 0;
  uint8_t transparency = 0;  // An alpha: 255 is opaque.
  std::array<uint8_t, 4> furtherFlags{};
  std::array<uint8_t, 10> reserved{};
};
static_assert(sizeof(StyleData) == 48);
static_assert(offsetof(StyleData, width) == 8);
static_assert(offsetof(StyleData, isMaterial) == 24);
static_assert(offsetof(StyleData, colourOrMaterialIndex) == 28);
static_assert(offsetof(StyleData, transparency) == 33);

// What applies to an entity once everything above it is taken into account. Fetched by a handle of
// KVXMiscCascadedAttributesCreate.
struct CascadedAttributesData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscCascadedAttributesGet;

  uint16_t recordSize = sizeof(CascadedAttributesData);
  uint8_t shown = 0;
  uint8_t removed = 0;
  uint16_t cascadedValue = 0;  // The layer.
  StyleData style{};
  std::array<uint8_t, 8> reserved{};
};
static_assert(sizeof(CascadedAttributesData) == 64);

}  // namespace ZR
