#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>

#include "host/host_record.h"
#include "host/records/graphics.h"
#include "host/records/textures.h"
#include "zr/base/vec3.h"

namespace ZR {

// The host's records of a style's texture. The picture has bytes.
struct TextureBlock {
  HostRecord<TextureApplicationData> application;
  HostRecord<TextureDefinitionData> definition;
  HostRecord<PictureData> picture;
};

// A colour that the material does not have is all zero, and its bit is missing from `mask`.
struct MaterialColors {
  using Rgba = std::array<double, 4>;

  static constexpr uint32_t kEmissive = 1;
  static constexpr uint32_t kDiffuse = 2;
  static constexpr uint32_t kAmbient = 4;
  static constexpr uint32_t kSpecular = 8;

  Rgba emissive{};
  Rgba diffuse{};
  Rgba ambient{};
  Rgba specular{};
  double shininess = 0;
  uint32_t mask = 0;
};

// The visibility and style that apply to an entity once all above it is taken into account.
class CascadedAttributes {
 public:
  // Reads what a cascaded-attributes handle says now. All is zero when the host can't tell.
  explicit CascadedAttributes(Entity handle);

  // An entity is to be seen when it is shown and not removed.
  bool IsShown() const { return record_.shown != 0; }
  bool IsRemoved() const { return record_.removed != 0; }
  uint16_t GetCascadedValue() const { return record_.cascadedValue; }

  // kNoIndex for solid lines.
  uint32_t GetLinePatternIndex() const { return record_.style.linePatternIndex; }

  // Whether the style's index names a material or texture application rather than a colour.
  bool HasMaterial() const { return record_.style.isMaterial != 0; }
  uint32_t GetColourOrMaterialIndex() const { return record_.style.colourOrMaterialIndex; }

  bool HasTransparency() const { return record_.style.hasTransparency != 0; }
  uint8_t GetTransparency() const { return record_.style.transparency; }

  // The transparency as an alpha from 0 to 1, and 1 for a style that has none.
  double GetAlpha() const { return HasTransparency() ? GetTransparency() / 255.0 : 1.0; }

  // Red, green and blue of a style that names a colour: grey where the host says that the index
  // stands for none, black on any other failure.
  Vec3d GetColor() const;

  // The colours of a style that names a material, or a chain of texture applications that leads to
  // one. A failure leaves those not yet read at zero.
  Status GetMaterialColors(MaterialColors& out) const;

  // Null for a style without a texture, or whose picture is empty. The block is read once and lives
  // as long as this object.
  const TextureBlock* GetTexture() const;

  bool Equals(const CascadedAttributes& other) const { return Fields() == other.Fields(); }
  friend bool operator==(const CascadedAttributes& a, const CascadedAttributes& b) {
    return a.Equals(b);
  }

  struct Hash {
    size_t operator()(const CascadedAttributes& attributes) const noexcept;
  };

 private:
  using ComparedFields = std::tuple<uint8_t, uint8_t, uint16_t, uint64_t, uint8_t, uint32_t,
                                    uint8_t, uint32_t, uint8_t, uint8_t, uint32_t>;

  // Every field that counts in a comparison.
  ComparedFields Fields() const {
    const StyleData& style = record_.style;
    // Adding zero turns -0 into 0, so that widths are equal when their bits are.
    return {record_.shown,
            record_.removed,
            record_.cascadedValue,
            std::bit_cast<uint64_t>(style.width + 0.0),
            style.flag,
            style.linePatternIndex,
            style.isMaterial,
            style.colourOrMaterialIndex,
            style.hasTransparency,
            style.transparency,
            std::bit_cast<uint32_t>(style.furtherFlags)};
  }

  bool NamesTexture() const;
  Status ReadMaterial(MaterialData& out) const;

  CascadedAttributesData record_;
  mutable std::unique_ptr<TextureBlock> texture_;
};

}  // namespace ZR
