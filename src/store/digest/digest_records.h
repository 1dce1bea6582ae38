#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/records/records.h"

// The records that only a digest holds.

namespace ZR::Store {

inline constexpr uint32_t kOldestReadableVersion = 66;

struct DigestHeader {
  RecordCode code = RecordCode::Version;
  uint32_t version = kFormatVersion;
};
static_assert(sizeof(DigestHeader) == 8);

// The kinds that come in bulk are written in chunks, each behind one of these, so that a reader
// can size the kind's table once.
struct RecordGroupHeader {
  static constexpr size_t kMaxChunkSize = 64 << 20;

  RecordCode code = RecordCode::RecordGroup;
  uint32_t total = 0;  // in all chunks of the kind
  RecordCode kind{};
  uint32_t count = 0;  // in this chunk
};
static_assert(sizeof(RecordGroupHeader) == 16);

enum class ViewAction : uint32_t { Refer = 0, Create = 1 };

struct ViewRecord {
  RecordCode code = RecordCode::View;
  ViewKey key{};
  ViewAction action = ViewAction::Create;
};
static_assert(sizeof(ViewRecord) == 12);

struct DigestMeshRecord {
  RecordCode code = RecordCode::Mesh;
  MeshKey key{};
  uint64_t payloadOffset = 0;
  uint64_t digest = 0;
  MeshKey base{};
  MatrixKey matrix{};
  std::array<MaterialKey, 3> materials{};
  std::array<MaterialMapKey, 3> materialMaps{};
  uint32_t streamSizeKiB = 0;
  Box3f box{};
  uint32_t reserved = 0;
};
static_assert(sizeof(DigestMeshRecord) == 88);

// Then the relative directory. It is not padded, so the next record may begin at any offset.
struct IncludedModelHeader {
  RecordCode code = RecordCode::IncludedModel;
  uint32_t modelId = 0;
  double unitScale = 0;
  uint32_t directoryLength = 0;
  Box3f box{};
  uint32_t reserved = 0;
};
static_assert(sizeof(IncludedModelHeader) == 48);

struct DigestImageRecord {
  RecordCode code = RecordCode::Image;
  ImageKey key{};
  uint64_t digest = 0;
  ImageKey duplicateOf{};
  ImageDataFormat format{};
  uint64_t payloadOffset = 0;
};
static_assert(sizeof(DigestImageRecord) == 32);

struct DigestInstanceRecord {
  RecordCode code = RecordCode::Instance;
  InstanceKey key{};
  MeshKey mesh{};
  MatrixKey matrix{};
  std::array<MaterialKey, 3> materials{};
  std::array<MaterialMapKey, 3> materialMaps{};
  ClipRegionKey clipRegion{};
  uint32_t flags = 0;
  uint32_t modifiers = 0;
};
static_assert(sizeof(DigestInstanceRecord) == 52);

struct DigestKeyedDataRecord {
  RecordCode code = RecordCode::KeyedData;
  DataKey key{};
  uint32_t priority = 0;
  uint32_t size = 0;
  uint64_t offset = 0;
};
static_assert(sizeof(DigestKeyedDataRecord) == 24);

struct DigestGroupRecord {
  RecordCode code = RecordCode::Group;
  GroupKey key{};
  uint32_t byteSize = 0;
  uint32_t reserved = 0;
  uint64_t offset = 0;
};
static_assert(sizeof(DigestGroupRecord) == 24);

// --- Older forms, which are read but never written ---

struct FloatMatrixRecord {
  RecordCode code = RecordCode::FloatMatrix;
  MatrixKey key{};
  std::array<float, 12> columns{};
};
static_assert(sizeof(FloatMatrixRecord) == 56);

// Then the relative directory, not padded.
struct IncludedModelV1Header {
  RecordCode code = RecordCode::IncludedModelV1;
  uint32_t modelId = 0;
  uint32_t directoryLength = 0;
};
static_assert(sizeof(IncludedModelV1Header) == 12);

// Then a LinePatternKey in the second form only, the environment ImageKeys and the diffuse slots.
struct OlderTexturedMaterialHeader {
  RecordCode code = RecordCode::TexturedMaterialV1;
  MaterialKey key{};
  Rgba colour{};
  std::array<float, 3> scalars{};
  uint32_t environmentImageCount = 0;
  uint32_t diffuseCount = 0;
};
static_assert(sizeof(OlderTexturedMaterialHeader) == 44);

struct FullMaterialV1Record {
  RecordCode code = RecordCode::FullMaterialV1;
  MaterialKey key{};
  std::array<TextureSlot, 6> textures{};
  std::array<uint32_t, 3> channels{};
  Rgba baseColour{};
  float normalTextureFactor = 0;
  float metallicFactor = 0;
  float roughnessFactor = 0;
  float occlusionTextureFactor = 0;
  float alphaCutOff = 0;
  uint32_t alphaMode = 0;
};
static_assert(sizeof(FullMaterialV1Record) == 132);

// The second and third form are today's record, cut off before one of its extensions.
inline constexpr size_t kFullMaterialV2Size = offsetof(FullMaterialRecord, material.hasClearcoat);
inline constexpr size_t kFullMaterialV3Size = offsetof(FullMaterialRecord, material.hasSpecular);

}  // namespace ZR::Store
