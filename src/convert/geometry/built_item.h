#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/matrix4.h"
#include "convert/geometry/hatch_fill.h"
#include "host/records/geometry.h"
#include "zr/base/box.h"
#include "zr/store/keys.h"
#include "zr/store/material.h"

namespace ZR {

// The instance modifiers that markups get. The viewer gives them their meaning.
namespace MarkupModifiers {
inline constexpr uint32_t kMarkup = 0x2821;   // every markup and drawing mesh
inline constexpr uint32_t kPlaced = 0x8;      // it has a block with an origin of its own
inline constexpr uint32_t kScaled = 0x60010;  // and that block is sized for the screen
}  // namespace MarkupModifiers

// A solid-filled area of a markup or a drawing.
struct SolidFill {
  std::vector<std::vector<Vec3f>> loops;  // in the coordinates of their block
  std::array<float, 12> matrix{};         // places the loops, depth offset included; 3x4 form
  float depth = 0;                        // the depth offset, in the coordinates of the loops
  Store::Rgba colour{};                   // all zero when the pattern names no colour
  bool shown = true;
  bool removed = false;
};

// A picture of a drawing.
struct PictureRecord {
  Store::ImageKey image = Store::kNoImage;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool shown = true;
  bool removed = false;
  bool rawPixels = false;  // Raw pixels are stored upside down.
};

// The second mesh of a markup that mixes placed and unplaced blocks: the unplaced lines, with the
// placement that the markup had before its placed blocks moved it.
struct MarkupRemainder {
  Store::MeshKey mesh = Store::kEmptyMesh;
  Store::MatrixKey matrixKey = Store::kIdentityMatrix;
  Matrix4 matrix{};
  uint32_t modifiers = 0;
};

// What the mesh builder has made of one representation item, markup or drawing block group. Every
// item starts from the values below, so it inherits nothing from the one before.
//
// When a shared part is walked again no mesh is inserted: `mesh`, `remainder->mesh` and the boxes
// of the first walk still hold, and the reader has to have kept them. The material maps, the fills
// and the remainder's placement are made anew for each occurrence.
struct BuiltItem {
  // A mesh or a selector of levels of detail; kEmptyMesh when the item gave none.
  Store::MeshKey mesh = Store::kEmptyMesh;
  Store::MaterialMapKey faceMaterialMap = Store::kNoMaterialMap;
  Store::MaterialMapKey lineMaterialMap = Store::kNoMaterialMap;
  uint32_t modifiers = 0;

  Box3d box{};        // in the mesh's own coordinates
  Box3d placedBox{};  // of the text of a markup that has placed blocks

  std::vector<SolidFill> solidFills{};
  std::vector<HatchFill> hatchFills{};
  std::vector<PictureRecord> pictures{};

  std::optional<MarkupRemainder> remainder{};
  std::optional<PhysicalPropertiesData> properties{};
};

}  // namespace ZR
