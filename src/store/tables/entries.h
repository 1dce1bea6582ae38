#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zr/base/box.h"
#include "zr/store/keys.h"
#include "zr/store/material.h"
#include "zr/store/scene.h"

// What a model keeps in memory for each entity. Arrays of three hold the faces', the lines' and the
// points' value, in that order.

namespace ZR::Store {

// The offset and the size of what is in no file.
inline constexpr uint64_t kNoOffset = UINT64_MAX;
inline constexpr uint32_t kNoSize = UINT32_MAX;

inline Matrix3x4 Widen(const std::array<float, 12>& matrix) {
  Matrix3x4 wide;
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = matrix[i];
  return wide;
}

enum class MeshBlobKind : uint32_t { None = 0, Indexed = 1, Header = 2, Chunk = 4 };

// Where one blob of a mesh lies in the mesh stream file. The table of contents holds these bytes.
// As it is made, it stands for a mesh that yields no blob.
struct MeshBlobEntry {
  uint64_t offset = kNoOffset;
  uint32_t size = kNoSize;  // as stored, so after compression
  MeshBlobKind kind = MeshBlobKind::None;

  bool IsUsable() const { return offset != kNoOffset && size != kNoSize; }
  friend bool operator==(const MeshBlobEntry&, const MeshBlobEntry&) = default;
};
static_assert(sizeof(MeshBlobEntry) == 16);

enum class ImageBlobKind : uint32_t {
  None = 0,
  Preview = 1,
  Full = 2,
  Payload = 3,  // There is no blob: the image's own payload is sent.
};

// The same for a blob of an image, in the image stream file.
struct ImageBlobEntry {
  uint64_t offset = kNoOffset;
  uint32_t size = kNoSize;
  ImageBlobKind kind = ImageBlobKind::None;
  ImageDataFormat format = ImageDataFormat::Rgba;
  uint32_t reserved = 0;

  bool IsUsable() const { return offset != kNoOffset && size != kNoSize; }
  friend bool operator==(const ImageBlobEntry&, const ImageBlobEntry&) = default;
};
static_assert(sizeof(ImageBlobEntry) == 24);

// The bits of `MeshEntry::elementKinds`.
namespace ElementKinds {
inline constexpr uint32_t kFaces = 0x1;
inline constexpr uint32_t kLines = 0x2;
inline constexpr uint32_t kPoints = 0x4;
}  // namespace ElementKinds

struct MeshEntry {
  MeshKey key{};
  // A derived mesh has no payload and no blobs: it is its base mesh under `matrix`. A base is
  // always a regular mesh of the same model that is not derived itself.
  MeshKey base{};
  MatrixKey matrix = kIdentityMatrix;
  std::array<MaterialKey, 3> materials{};
  std::array<MaterialMapKey, 3> materialMaps{};
  Box3f box{};
  uint64_t payloadOffset = kNoOffset;
  uint64_t digest = 0;  // 0 when the mesh is no candidate for sharing

  // Set by stream preparation.
  std::vector<MeshBlobEntry> levels{};
  uint32_t elementKinds = 0;   // those that the blobs hold
  uint32_t streamSizeKiB = 0;  // of the blobs before compression

  bool IsDerived() const { return base.id != 0; }
  friend bool operator==(const MeshEntry&, const MeshEntry&) = default;
};

// Never empty, and every key names a regular mesh.
using MeshSelector = std::vector<MeshKey>;

// What a MeshKey names. Exactly one of the two accessors gives a pointer.
class MeshOrSelector {
 public:
  MeshOrSelector(MeshEntry mesh) : value_(std::move(mesh)) {}
  MeshOrSelector(MeshSelector selector) : value_(std::move(selector)) {}

  MeshEntry* AsMesh() { return std::get_if<MeshEntry>(&value_); }
  const MeshEntry* AsMesh() const { return std::get_if<MeshEntry>(&value_); }
  const MeshSelector* AsSelector() const { return std::get_if<MeshSelector>(&value_); }

 private:
  std::variant<MeshEntry, MeshSelector> value_;
};

// What a MaterialKey names. Exactly one of the three accessors gives a pointer. Colours are by far
// the most common, so the large kinds are kept out of line.
class MaterialEntry {
 public:
  MaterialEntry(const Rgba& colour) : value_(colour) {}
  MaterialEntry(TexturedMaterial material)
      : value_(std::make_unique<TexturedMaterial>(std::move(material))) {}
  MaterialEntry(const FullMaterial& material) : value_(std::make_unique<FullMaterial>(material)) {}

  const Rgba* AsColour() const { return std::get_if<Rgba>(&value_); }
  const TexturedMaterial* AsTextured() const { return OutOfLine<TexturedMaterial>(); }
  const FullMaterial* AsFull() const { return OutOfLine<FullMaterial>(); }

 private:
  template <typename T>
  const T* OutOfLine() const {
    const auto* owner = std::get_if<std::unique_ptr<T>>(&value_);
    return owner != nullptr ? owner->get() : nullptr;
  }

  std::variant<Rgba, std::unique_ptr<TexturedMaterial>, std::unique_ptr<FullMaterial>> value_;
};

// Holds runs or, only when it came from a digest, one key for each element; never both.
struct MaterialMapEntry {
  std::vector<MaterialKey> keys{};
  std::vector<MaterialRun> runs{};

  friend bool operator==(const MaterialMapEntry&, const MaterialMapEntry&) = default;
};

struct ImageEntry {
  ImageKey key{};
  ImageKey duplicateOf = kNoImage;  // A duplicate has no payload and no blobs of its own.
  ImageDataFormat format = ImageDataFormat::Rgba;
  uint64_t payloadOffset = kNoOffset;
  uint64_t digest = 0;                   // 0 for a duplicate
  std::vector<ImageBlobEntry> levels{};  // set by stream preparation

  bool IsDuplicate() const { return duplicateOf != kNoImage; }
  friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};

struct KeyedDataEntry {
  DataKey key{};
  uint32_t priority = 0;
  uint32_t size = 0;
  uint64_t offset = kNoOffset;

  friend bool operator==(const KeyedDataEntry&, const KeyedDataEntry&) = default;
};

// Groups only come from a digest.
struct GroupEntry {
  GroupKey key{};
  uint32_t byteSize = 0;
  uint64_t offset = kNoOffset;
  std::vector<uint32_t> words{};  // empty until ReadGroup fills it

  friend bool operator==(const GroupEntry&, const GroupEntry&) = default;
};

struct ViewEntry {
  static constexpr std::array<float, 3> kNoValues{-1, -1, -1};

  ViewKey key{};
  ViewCamera camera{};
  std::vector<ImageKey> images{};
  std::array<float, 3> values = kNoValues;

  bool HasCamera() const { return camera.projection != Projection::None; }
  bool HasExtras() const { return !images.empty() || values != kNoValues; }
  friend bool operator==(const ViewEntry&, const ViewEntry&) = default;
};

struct PolyPolygon {
  std::vector<uint32_t> loopSizes{};
  std::vector<Vec3f> points{};

  friend bool operator==(const PolyPolygon&, const PolyPolygon&) = default;
};

using ClipRegion = std::vector<ClipItem>;

// The keys of an instance that came from a digest, and the matrix key of any, may name nothing.
struct InstanceEntry {
  InstanceKey key{};
  MeshKey mesh{};
  MatrixKey matrix{};
  std::array<MaterialKey, 3> materials{};
  std::array<MaterialMapKey, 3> materialMaps{};
  ClipRegionKey clipRegion{};
  uint32_t flags = 0;
  uint32_t modifiers = 0;

  // Set by stream preparation, or with the stored bounding tree.
  uint32_t streamWeight = 0;
  Box3f box{};

  std::unique_ptr<InstanceAttributeData> attribute{};  // null for most
};

// What replaces the values of an instance of an included model. These only come from a digest.
struct InstanceOverride {
  static constexpr uint32_t kKeepFlags = 0xFFFFFFFF;

  std::array<MaterialKey, 3> materials{kNoMaterial, kNoMaterial, kNoMaterial};
  std::array<MaterialMapKey, 3> materialMaps{};
  ClipRegionKey clipRegion = kNoClipRegion;
  uint32_t flags = kKeepFlags;
  uint32_t modifiers = 0;

  friend bool operator==(const InstanceOverride&, const InstanceOverride&) = default;
};

using InstanceOverrideKey = std::pair<IncludeKey, InstanceKey>;

// The `includedModelId` by which a model includes itself.
inline constexpr uint32_t kSelfModelId = 0;

struct IncludeEntry {
  IncludeKey key{};
  uint32_t includedModelId = kSelfModelId;
  MatrixKey matrix{};

  friend bool operator==(const IncludeEntry&, const IncludeEntry&) = default;
};

// What the including model knows of another without opening it.
struct IncludedModel {
  static constexpr double kUnknownUnitScale = -1;

  std::string relativeDirectory{};  // UTF-8, from the including model's directory
  double unitScale = kUnknownUnitScale;
  Box3f box{};

  friend bool operator==(const IncludedModel&, const IncludedModel&) = default;
};

}  // namespace ZR::Store
