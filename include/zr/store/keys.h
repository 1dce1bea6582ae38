#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

namespace ZR::Store {

// Names one thing stored in a model. Each kind of thing has a key type and a counter of its own,
// and a model never hands out the same key twice.
template <typename Kind>
struct Key {
  uint32_t id = 0;

  friend constexpr auto operator<=>(Key, Key) = default;
};

using ClipRegionKey = Key<struct ClipRegionKind>;
using DataKey = Key<struct DataKind>;
using GroupKey = Key<struct GroupKind>;
using ImageKey = Key<struct ImageKind>;
using IncludeKey = Key<struct IncludeKind>;
using InstanceKey = Key<struct InstanceKind>;
using LinePatternKey = Key<struct LinePatternKind>;
using MaterialKey = Key<struct MaterialKind>;  // a colour, textured or full material
using MaterialMapKey = Key<struct MaterialMapKind>;
using MatrixKey = Key<struct MatrixKind>;
using MeshKey = Key<struct MeshKind>;  // a mesh or a mesh selector
using PolyPolygonKey = Key<struct PolyPolygonKind>;
using ViewKey = Key<struct ViewKind>;

// What every model holds from the start.
inline constexpr MaterialKey kDefaultMaterial{0};  // opaque magenta
inline constexpr MatrixKey kIdentityMatrix{0};
inline constexpr MeshKey kEmptyMesh{0};
inline constexpr ViewKey kDefaultView{0};
inline constexpr DataKey kModelStructureData{1};  // the header of the model-structure tree

// What stands where a key is optional.
inline constexpr MaterialKey kNoMaterial{0xFFFFFFFF};
inline constexpr LinePatternKey kNoLinePattern{0xFFFFFFFF};
inline constexpr MaterialMapKey kNoMaterialMap{0};
inline constexpr ClipRegionKey kNoClipRegion{0};
inline constexpr ImageKey kNoImage{0};

// A cache numbers its models from 1; this is the id of none.
inline constexpr uint32_t kNoModelId = 0xFFFFFFFF;

// The hash of identifiers and keys: Thomas Wang's hash32shiftmult, carried out in 64 bits.
struct IdHash {
  constexpr size_t operator()(uint32_t id) const noexcept {
    uint64_t hash = id ^ 61 ^ (id >> 16);
    hash *= 9;
    hash ^= hash >> 4;
    hash *= 0x27D4EB2D;
    return hash ^ (hash >> 15);
  }

  template <typename Kind>
  constexpr size_t operator()(Key<Kind> key) const noexcept {
    return (*this)(key.id);
  }
};

// The hash of anything with two identifiers or keys named `first` and `second`.
struct IdPairHash {
  template <typename Pair>
  constexpr size_t operator()(const Pair& pair) const noexcept {
    return IdHash{}(pair.first) ^ IdHash {}(pair.second);
  }
};

}  // namespace ZR::Store
