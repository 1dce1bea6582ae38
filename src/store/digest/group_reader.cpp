/*
 * Loads one chunk of equally long records from a digest into the matching table. ReadDigestGroup
 * reads the chunk header and uses its kind to choose a record type and a table. Chunk::ReadInto
 * then checks the length, reserves room and passes each record to the Load overload for its type.
 * These overloads are the counterparts of the RecordOf functions in the digest writer, so a field
 * added to a record has to be handled on both sides.
 */
#include "store/digest/group_reader.h"

#include <algorithm>

#include "store/digest/digest_records.h"

namespace ZR::Store {
namespace {

void Load(ModelTables& tables, const ColourMaterialRecord& record) {
  tables.materials.Load(record.key, record.colour);
}

void Load(ModelTables& tables, const DigestMeshRecord& record) {
  // The key is stored twice, as the table's key and inside the entry, because the entry carries
  // its own key in memory.
  tables.meshes.Load(record.key, MeshEntry{.key = record.key,
                                           .base = record.base,
                                           .matrix = record.matrix,
                                           .materials = record.materials,
                                           .materialMaps = record.materialMaps,
                                           .box = record.box,
                                           .payloadOffset = record.payloadOffset,
                                           .digest = record.digest,
                                           .streamSizeKiB = record.streamSizeKiB});
}

void Load(ModelTables& tables, const IncludeRecord& record) {
  tables.includes.Load(
      record.key, {.key = record.key, .includedModelId = record.model, .matrix = record.matrix});
}

void Load(ModelTables& tables, const DigestImageRecord& record) {
  tables.images.Load(record.key, {.key = record.key,
                                  .duplicateOf = record.duplicateOf,
                                  .format = record.format,
                                  .payloadOffset = record.payloadOffset,
                                  .digest = record.digest});
}

void Load(ModelTables& tables, const DigestInstanceRecord& record) {
  tables.instances.Load(record.key, {.key = record.key,
                                     .mesh = record.mesh,
                                     .matrix = record.matrix,
                                     .materials = record.materials,
                                     .materialMaps = record.materialMaps,
                                     .clipRegion = record.clipRegion,
                                     .flags = record.flags,
                                     .modifiers = record.modifiers});
}

void Load(ModelTables& tables, const MatrixRecord& record) {
  tables.matrices.Load(record.key, record.columns);
}

// The older form holds floats. They are widened on loading, so both forms end up in the same table
// and the rest of the program sees one type of matrix.
void Load(ModelTables& tables, const FloatMatrixRecord& record) {
  tables.matrices.Load(record.key, Widen(record.columns));
}

void Load(ModelTables& tables, const DigestKeyedDataRecord& record) {
  tables.keyedData.Load(record.key, {.key = record.key,
                                     .priority = record.priority,
                                     .size = record.size,
                                     .offset = record.offset});
}

void Load(ModelTables& tables, const DigestGroupRecord& record) {
  tables.groups.Load(record.key,
                     {.key = record.key, .byteSize = record.byteSize, .offset = record.offset});
}

void Load(ModelTables& tables, const InstanceOverrideRecord& record) {
  tables.instanceOverrides.Insert({record.include, record.instance}, record.values);
}

// One chunk whose header has been read.
struct Chunk {
  // The cursor is shared with the caller, who goes on reading where the chunk ends.
  FileCursor& in;
  ModelTables& tables;
  RecordGroupHeader header;

  template <typename Record, typename Table>
  void ReadInto(Table& table) {
    // Checks the whole chunk before the table is touched, so one that is cut short adds no
    // records. The reserve below is capped by the bytes left: with a total of 1000000 group
    // records of 24 bytes but only 2400 bytes remaining, it asks for room for 100.
    in.Require<Record>(header.count);
    // The total is only a hint, and is believed as far as the file could hold that many.
    table.ReserveMore(std::min<uint64_t>(header.total, in.Remaining() / sizeof(Record)));
    // The header's count, not its total, drives the loop, as the rest of the kind lies in later
    // chunks with headers of their own.
    for (uint32_t i = 0; i < header.count; ++i) Load(tables, in.Read<Record>());
  }
};

}  // namespace

// The kind alone determines the record length, since the header does not state it. Each case must
// therefore name the very type that was written under that code, or all later reads would start at
// a wrong offset.
void ReadDigestGroup(FileCursor& in, ModelTables& tables) {
  Chunk chunk{in, tables, in.Read<RecordGroupHeader>()};
  switch (chunk.header.kind) {
    case RecordCode::ColourMaterial: return chunk.ReadInto<ColourMaterialRecord>(tables.materials);
    case RecordCode::Mesh: return chunk.ReadInto<DigestMeshRecord>(tables.meshes);
    case RecordCode::Include: return chunk.ReadInto<IncludeRecord>(tables.includes);
    case RecordCode::Image: return chunk.ReadInto<DigestImageRecord>(tables.images);
    case RecordCode::Instance: return chunk.ReadInto<DigestInstanceRecord>(tables.instances);
    case RecordCode::Matrix: return chunk.ReadInto<MatrixRecord>(tables.matrices);
    // Shares its table with the case above; only the record type differs.
    case RecordCode::FloatMatrix: return chunk.ReadInto<FloatMatrixRecord>(tables.matrices);
    case RecordCode::KeyedData: return chunk.ReadInto<DigestKeyedDataRecord>(tables.keyedData);
    case RecordCode::Group: return chunk.ReadInto<DigestGroupRecord>(tables.groups);
    case RecordCode::InstanceOverride:
      return chunk.ReadInto<InstanceOverrideRecord>(tables.instanceOverrides);
    default: return;
  }
}

}  // namespace ZR::Store
