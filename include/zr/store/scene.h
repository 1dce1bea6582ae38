#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zr/store/keys.h"

namespace ZR::Store {

// An affine transform: the three axis columns, then the translation.
using Matrix3x4 = std::array<double, 12>;

inline constexpr Matrix3x4 kIdentity3x4{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

enum class Projection : uint32_t { None = 0, Perspective = 1, Orthographic = 2 };

struct ViewCamera {
  uint32_t reserved = 0;
  Projection projection = Projection::None;
  std::array<double, 3> position{};
  std::array<double, 3> target{};
  std::array<double, 3> up{};
  double width = 0;  // the extent of the view at the target
  double height = 0;

  friend bool operator==(const ViewCamera&, const ViewCamera&) = default;
};
static_assert(sizeof(ViewCamera) == 96);

// One entry of a clip region. Each option reaches the viewer as set when it is 1, else as clear.
struct ClipItem {
  std::vector<PolyPolygonKey> polyPolygons{};
  MatrixKey matrix = kIdentityMatrix;
  uint32_t option1 = 0;
  uint32_t option2 = 0;

  friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

// The bits of `InstanceRecord::flags`: the element kinds that are shown.
namespace InstanceFlags {
inline constexpr uint32_t kFacesShown = 0x1;
inline constexpr uint32_t kLinesShown = 0x2;
inline constexpr uint32_t kPointsShown = 0x4;
inline constexpr uint32_t kAllShown = kFacesShown | kLinesShown | kPointsShown;
}  // namespace InstanceFlags

// The bits of `InstanceRecord::modifiers`, which reach the viewer as they are.
namespace InstanceModifiers {
// The two ways of drawing in screen space. An instance has at most one.
inline constexpr uint32_t kScreenSpace = 0x100;
inline constexpr uint32_t kScreenSpaceAlternate = 0x200;
}  // namespace InstanceModifiers

// Values that travel with an instance; the store does not interpret them.
struct InstanceAttributeData {
  uint64_t data64 = 0;
  uint32_t data32 = 0;
  float real = 0;
  uint32_t kind = 0;  // 0: no attribute

  friend bool operator==(const InstanceAttributeData&, const InstanceAttributeData&) = default;
};

// One placement of a mesh. The materials and the maps are those of its faces, lines and points;
// where there is none, the mesh's own holds.
struct InstanceRecord {
  MeshKey mesh = kEmptyMesh;
  MatrixKey matrix = kIdentityMatrix;
  std::array<MaterialKey, 3> materials{kNoMaterial, kNoMaterial, kNoMaterial};
  std::array<MaterialMapKey, 3> materialMaps{};
  uint32_t flags = InstanceFlags::kAllShown;
  uint32_t modifiers = 0;
  ClipRegionKey clipRegion = kNoClipRegion;
  InstanceAttributeData attribute{};
};

}  // namespace ZR::Store
