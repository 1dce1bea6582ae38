#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/tables/entries.h"

// The records that digests and streams share. A record is little-endian, begins with its code and
// has no length word: the code and the counts tell its length. A struct whose name ends in "Header"
// is followed by the lists that its comment names.

namespace ZR::Store {

// The codes of the store's own files. A stream adds codes, and gives some of these other layouts.
enum class RecordCode : uint32_t {
  Acknowledgement = '4',
  BoundingNode = 'O',
  BoundingResult = 'b',
  BoundingTree = 'o',
  Camera = 'c',
  ClipRegion = 'y',
  ColourMaterial = 'S',
  CompactText = 'U',
  FullMaterial = 'l',
  Group = 'G',
  IdKind = 't',
  Image = 'E',
  Include = 'i',
  IncludedModel = '7',
  Instance = 'I',
  InstanceAttribute = '6',
  InstanceOverride = 'v',
  KeyedData = 'd',
  LinePattern = 156,
  MaterialMap = 'A',
  Matrix = 176,
  Mesh = 'M',
  MeshSelector = '2',
  PolyPolygon = 'Y',
  RecordGroup = '1',
  Text = 'u',
  TexturedMaterial = 166,
  Version = 'V',
  View = 'k',
  ViewExtras = 'P',

  // Older forms, which are read but never written.
  FloatMatrix = 'X',
  FullMaterialV1 = '8',
  FullMaterialV2 = '9',
  FullMaterialV3 = 'j',
  IncludedModelV1 = 'K',
  TexturedMaterialV1 = 's',
  TexturedMaterialV2 = 165,
};

// The length of a list, as a record holds it.
template <typename List>
uint32_t CountOf(const List& list) {
  return static_cast<uint32_t>(list.size());
}

// The version that digests and streams announce.
inline constexpr uint32_t kFormatVersion = 76;

struct ColourMaterialRecord {
  RecordCode code = RecordCode::ColourMaterial;
  MaterialKey key{};
  Rgba colour{};
};
static_assert(sizeof(ColourMaterialRecord) == 24);

// Then the environment ImageKeys and the four lists of TextureSlots, the diffuse one first.
struct TexturedMaterialHeader {
  RecordCode code = RecordCode::TexturedMaterial;
  MaterialKey key{};
  std::array<Rgba, 4> colours{};
  std::array<float, 3> scalars{};
  uint32_t environmentImageCount = 0;
  std::array<uint32_t, 4> slotCounts{};
  LinePatternKey linePattern{};
};
static_assert(sizeof(TexturedMaterialHeader) == 108);

// Each of the material's three one-byte switches is stored, with its padding, as a word of 0 or 1.
struct FullMaterialRecord {
  RecordCode code = RecordCode::FullMaterial;
  MaterialKey key{};
  FullMaterial material{};
};
static_assert(sizeof(FullMaterialRecord) == 308);

inline constexpr std::array kFullMaterialSwitchOffsets = {
    offsetof(FullMaterialRecord, material.hasClearcoat),
    offsetof(FullMaterialRecord, material.hasSpecular),
    offsetof(FullMaterialRecord, material.hasSpecularGlossiness),
};
static_assert(kFullMaterialSwitchOffsets == std::array<size_t, 3>{148, 196, 244});

// Then kBytesPerUnit bytes for each unit: first all the units, one byte each, then zeros.
struct LinePatternHeader {
  static constexpr size_t kBytesPerUnit = 8;

  RecordCode code = RecordCode::LinePattern;
  LinePatternKey key{};
  double length = 0;
  uint32_t unitCount = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(LinePatternHeader) == 24);

enum class MaterialMapForm : uint32_t { Keys = 0, Runs = 1 };

// Then the MaterialKeys or the MaterialRuns.
struct MaterialMapHeader {
  static constexpr uint32_t kWordsPerRun = sizeof(MaterialRun) / sizeof(uint32_t);

  RecordCode code = RecordCode::MaterialMap;
  MaterialMapKey key{};
  MaterialMapForm form = MaterialMapForm::Keys;
  uint32_t wordCount = 0;
};
static_assert(sizeof(MaterialMapHeader) == 16);

struct MatrixRecord {
  RecordCode code = RecordCode::Matrix;
  MatrixKey key{};
  Matrix3x4 columns{};
};
static_assert(sizeof(MatrixRecord) == 104);

// Then the MeshKeys.
struct MeshSelectorHeader {
  RecordCode code = RecordCode::MeshSelector;
  MeshKey key{};
  uint32_t meshCount = 0;
  uint32_t chosen = 0;
};
static_assert(sizeof(MeshSelectorHeader) == 16);

// Then the size of each loop, and the points.
struct PolyPolygonHeader {
  RecordCode code = RecordCode::PolyPolygon;
  PolyPolygonKey key{};
  uint32_t loopCount = 0;
  uint32_t pointCount = 0;
};
static_assert(sizeof(PolyPolygonHeader) == 16);

// Then the items.
struct ClipRegionHeader {
  RecordCode code = RecordCode::ClipRegion;
  ClipRegionKey key{};
  uint32_t length = 0;  // of the whole record
  uint32_t itemCount = 0;
};
static_assert(sizeof(ClipRegionHeader) == 16);

// Then the PolyPolygonKeys.
struct ClipItemHeader {
  static constexpr uint32_t kOption1 = 0x1;
  static constexpr uint32_t kOption2 = 0x2;

  uint32_t keyCount = 0;
  MatrixKey matrix{};
  uint32_t options = 0;
};
static_assert(sizeof(ClipItemHeader) == 12);

#pragma pack(push, 4)
struct InstanceAttributeRecord {
  RecordCode code = RecordCode::InstanceAttribute;
  InstanceKey instance{};
  uint64_t data64 = 0;
  uint32_t data32 = 0;
  float real = 0;
  uint32_t kind = 0;
};
#pragma pack(pop)
static_assert(sizeof(InstanceAttributeRecord) == 28);

struct InstanceOverrideRecord {
  RecordCode code = RecordCode::InstanceOverride;
  IncludeKey include{};
  InstanceKey instance{};
  InstanceOverride values{};
};
static_assert(sizeof(InstanceOverrideRecord) == 48);

// In a digest `model` is the included model's id, in a stream its stream index.
struct IncludeRecord {
  RecordCode code = RecordCode::Include;
  IncludeKey key{};
  uint32_t model = 0;
  MatrixKey matrix{};
};
static_assert(sizeof(IncludeRecord) == 16);

struct CameraRecord {
  RecordCode code = RecordCode::Camera;
  ViewKey view{};
  Projection projection = Projection::None;
  uint32_t reserved = 0;
  std::array<double, 3> position{};
  std::array<double, 3> target{};
  std::array<double, 3> up{};
  double width = 0;
  double height = 0;
};
static_assert(sizeof(CameraRecord) == 104);

// Then the ImageKeys.
struct ViewExtrasHeader {
  RecordCode code = RecordCode::ViewExtras;
  ViewKey view{};
  std::array<float, 3> values{};
  uint32_t imageCount = 0;
};
static_assert(sizeof(ViewExtrasHeader) == 24);

struct AckRecord {
  static constexpr uint32_t kIncomplete = 0x80000000;  // set in `kind`

  RecordCode code = RecordCode::Acknowledgement;
  uint32_t kind = 0;
  uint32_t id = 0;
};
static_assert(sizeof(AckRecord) == 12);

struct IdKindRecord {
  RecordCode code = RecordCode::IdKind;
  uint32_t id = 0;
  uint32_t kind = 0;
};
static_assert(sizeof(IdKindRecord) == 12);

struct BoundingResultRecord {
  RecordCode code = RecordCode::BoundingResult;
  Box3f box{};
  uint32_t count = 0;
  uint32_t requestId = 0;
};
static_assert(sizeof(BoundingResultRecord) == 36);

// After either of these comes the text with its zero byte, padded with zeros.
struct TextHeader {
  RecordCode code = RecordCode::Text;
  uint32_t id = 0;
  uint32_t size = 0;  // with the zero byte
};
static_assert(sizeof(TextHeader) == 12);

struct CompactTextHeader {
  RecordCode code = RecordCode::CompactText;
  uint32_t size = 0;
};
static_assert(sizeof(CompactTextHeader) == 8);

// Begins a bounding tree, in its file and in a stream. The nodes follow in pre-order.
struct BoundingTreeHeader {
  RecordCode code = RecordCode::BoundingTree;
  uint32_t length = 0;  // of the whole record
  uint32_t nodeCount = 0;
  uint32_t weight = 0;
};
static_assert(sizeof(BoundingTreeHeader) == 16);

// A node in the bounding-tree file. Then its instances, its octants and its clusters.
struct BoundingNodeFileHeader {
  RecordCode code = RecordCode::BoundingNode;
  uint32_t instanceCount = 0;
  uint32_t weight = 0;
  uint32_t octantCount = 0;
  uint32_t clusterCount = 0;
  Box3f box{};
};
static_assert(sizeof(BoundingNodeFileHeader) == 44);

}  // namespace ZR::Store
