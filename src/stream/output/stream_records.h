#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/byte_writer.h"
#include "store/records/records.h"
#include "zr/store/streamer.h"

// The records that only a stream carries, or carries in a layout of its own. The others are in
// store/records/. A stream names a model by its stream index and a placement by its stream include
// key; records that name neither belong to the model of the last model switch.

namespace ZR::Store {

enum class StreamCode : uint32_t {
  AttachedInclude = 'x',
  Count = '3',
  EndOfRequest = 'T',
  IdList = 'e',
  ImageAlias = 'g',
  KeyedDataBatch = 'D',
  Missing = 'm',
  ModelSwitch = 'N',
  Previews = 'p',
  QueryHits = '5',
  Removed = '0',
  SceneBounds = 'B',
};

// Stream indices count down from the root's, which stands for the stream as a whole.
inline constexpr uint32_t kRootStreamIndex = 0xFFFFFFFE;
inline constexpr uint32_t kNoStreamIndex = 0xFFFFFFFF;

// A kind of entity in the low bits, and what is said about it in the high ones.
enum class EntityKindCode : uint32_t {
  None = 0,
  KeyedData = 1,
  MaterialMap = 2,
  Material = 3,
  Matrix = 4,
  Instance = 5,
  Mesh = 7,
  Image = 8,
  Model = 9,
  Group = 10,
  Include = 11,
  InstanceBounding = 12,
  ClipRegion = 13,
  PolyPolygon = 14,
  LinePattern = 15,

  Counted = 0x02000000,       // The list of ids begins with their number.
  AttachNotice = 0x04000000,  // The list pairs a name in the stream with one in the model.
  NoData = 0x08000000,        // The entity exists, but has no data that can be streamed.
  OfAttachKey = 0x10000000,   // The list covers every model of an attach key.
  OverBudget = 0x20000000,    // Of a mesh: its data do not fit the limit.
  WithMeshData = 0x20000000,  // Of a request for instances.
  OfGroups = 0x40000000,      // Likewise: it named their groups.
};

constexpr EntityKindCode operator|(EntityKindCode a, EntityKindCode b) {
  return EntityKindCode{static_cast<uint32_t>(a) | static_cast<uint32_t>(b)};
}

// The kind of entity alone.
constexpr EntityKindCode BaseKind(EntityKindCode code) {
  constexpr uint32_t kQualifiers = 0x7E000000;
  return EntityKindCode{static_cast<uint32_t>(code) & ~kQualifiers};
}

// What an acknowledgement answers.
namespace AckKinds {
inline constexpr uint32_t kVolumeQuery = 1;
inline constexpr uint32_t kQueryRelease = 2;
inline constexpr uint32_t kBoundings = 3;
inline constexpr uint32_t kReset = 4;
}  // namespace AckKinds

struct StreamVersionRecord {
  RecordCode code = RecordCode::Version;
  std::array<uint32_t, 2> versions{kFormatVersion, kFormatVersion};
  uint32_t rootStreamIndex = kRootStreamIndex;
  uint32_t reserved = 0;
};
static_assert(sizeof(StreamVersionRecord) == 20);

struct EndOfRequestRecord {
  StreamCode code = StreamCode::EndOfRequest;
  StreamStatus status{};
  uint32_t requestId = 0;
  EntityKindCode kind{};
};
static_assert(sizeof(EndOfRequestRecord) == 16);

struct ModelSwitchRecord {
  StreamCode code = StreamCode::ModelSwitch;
  uint32_t streamIndex = 0;
};
static_assert(sizeof(ModelSwitchRecord) == 8);

// With the code Missing or Removed.
struct EntityNoticeRecord {
  StreamCode code{};
  uint32_t streamIndex = 0;
  uint32_t id = 0;
  EntityKindCode kind{};
};
static_assert(sizeof(EntityNoticeRecord) == 16);

struct StreamInstanceRecord {
  RecordCode code = RecordCode::Instance;
  uint32_t streamIncludeKey = 0;
  InstanceKey key{};
  uint32_t reserved = 0;
  uint64_t nodePath = 0;  // Of the bounding-tree node that lists the instance.
  MeshKey mesh{};
  MatrixKey matrix{};
  std::array<MaterialKey, 3> materials{};
  std::array<MaterialMapKey, 3> materialMaps{};
  ClipRegionKey clipRegion{};
  uint32_t flags = 0;
  uint32_t modifiers = 0;
  uint32_t padding = 0;
};
static_assert(sizeof(StreamInstanceRecord) == 72);

struct StreamMeshRecord {
  RecordCode code = RecordCode::Mesh;
  uint32_t streamIndex = 0;
  MeshKey key{};
  MeshKey base{};
  MatrixKey matrix{};
  std::array<MaterialKey, 3> materials{};
  std::array<MaterialMapKey, 3> materialMaps{};
  Box3f box{};
};
static_assert(sizeof(StreamMeshRecord) == 68);

enum class CountKind : uint32_t {
  SelectorChoice = 1,  // A selector, and the index of the mesh that it stands for from now on.
  DerivedMeshes = 2,   // A mesh, and how many meshes derive from it.
  AttachedModel = 3,   // A stream index, and its attach key.
};

struct CountRecord {
  // As the subject of DerivedMeshes: a new model, of whose meshes nothing is known yet.
  static constexpr uint32_t kEveryMesh = 0xFFFFFFFF;

  StreamCode code = StreamCode::Count;
  uint32_t streamIndex = 0;
  uint32_t subject = 0;
  uint32_t value = 0;
  CountKind kind{};
};
static_assert(sizeof(CountRecord) == 20);

// Then the ids.
struct IdListHeader {
  StreamCode code = StreamCode::IdList;
  uint32_t streamIndex = 0;
  uint32_t count = 0;
  EntityKindCode kind{};
  uint32_t requestId = 0;
};
static_assert(sizeof(IdListHeader) == 20);

enum class PreviewKind : uint32_t { Instances = 0, Models = 1, Ejected = 2 };

// Then the boxes.
struct PreviewsHeader {
  StreamCode code = StreamCode::Previews;
  uint32_t boxCount = 0;
  PreviewKind kind{};
};
static_assert(sizeof(PreviewsHeader) == 12);

enum class QueryStatus : uint32_t {
  Answered = 0,
  NoContext = 1,  // Also of a query that was cancelled.
};

// Then the stream include key and the instance key of each hit.
struct QueryHitsHeader {
  StreamCode code = StreamCode::QueryHits;
  uint32_t hitCount = 0;
  uint32_t requestId = 0;
  QueryStatus status = QueryStatus::Answered;
};
static_assert(sizeof(QueryHitsHeader) == 16);

struct ImageAliasRecord {
  StreamCode code = StreamCode::ImageAlias;
  ImageKey key{};
  ImageKey original{};
};
static_assert(sizeof(ImageAliasRecord) == 12);

// Then the group's words.
struct StreamGroupHeader {
  RecordCode code = RecordCode::Group;
  GroupKey key{};
  uint32_t wordCount = 0;
};
static_assert(sizeof(StreamGroupHeader) == 12);

struct SceneBoundsRecord {
  StreamCode code = StreamCode::SceneBounds;
  Box3f box{};
  uint32_t sizeKiB = 0;
};
static_assert(sizeof(SceneBoundsRecord) == 32);

// The long form of an IncludeRecord.
struct AttachedIncludeRecord {
  StreamCode code = StreamCode::AttachedInclude;
  uint32_t attachKey = 0;
  uint32_t streamIncludeKey = 0;
  uint32_t streamIndex = 0;
  MatrixKey matrix{};  // Of the main model.
  uint32_t hidden = 0;
};
static_assert(sizeof(AttachedIncludeRecord) == 24);

// Then the bytes, padded with zeros. These records only stand inside a batch.
struct StreamKeyedDataHeader {
  RecordCode code = RecordCode::KeyedData;
  uint32_t streamIndex = 0;
  DataKey key{};
  uint32_t size = 0;
};
static_assert(sizeof(StreamKeyedDataHeader) == 16);

// Then keyed-data records, or one compressed block that holds them.
struct KeyedDataBatchHeader {
  StreamCode code = StreamCode::KeyedDataBatch;
  uint32_t size = 0;
};
static_assert(sizeof(KeyedDataBatchHeader) == 8);

inline void WriteCountRecord(ByteWriter& out, uint32_t streamIndex, uint32_t subject,
                             uint32_t value, CountKind kind) {
  out.Append(
      CountRecord{.streamIndex = streamIndex, .subject = subject, .value = value, .kind = kind});
}

inline void WriteIdListRecord(ByteWriter& out, uint32_t streamIndex, std::span<const uint32_t> ids,
                              EntityKindCode kind, uint32_t requestId) {
  out.Append(IdListHeader{.streamIndex = streamIndex,
                          .count = static_cast<uint32_t>(ids.size()),
                          .kind = kind,
                          .requestId = requestId});
  out.AppendArray(ids);
}

inline void WriteRemovedRecord(ByteWriter& out, uint32_t streamIndex, uint32_t id,
                               EntityKindCode kind) {
  out.Append(EntityNoticeRecord{StreamCode::Removed, streamIndex, id, kind});
}

}  // namespace ZR::Store
