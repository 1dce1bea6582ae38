/*
 * Declares the functions that put keys and values into the byte form shared by digests and
 * streams. They have no state in common but the ByteWriter that the caller passes, so the order of
 * the calls is the order of the records. Only the string writer takes a limit and returns a
 * result.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_writer.h"
#include "store/records/records.h"

// Each of these appends exactly one record.

namespace ZR::Store {

void WriteColourMaterialRecord(ByteWriter& out, MaterialKey key, const Rgba& colour);
void WriteTexturedMaterialRecord(ByteWriter& out, MaterialKey key,
                                 const TexturedMaterial& material);
void WriteFullMaterialRecord(ByteWriter& out, MaterialKey key, const FullMaterial& material);
void WriteLinePatternRecord(ByteWriter& out, LinePatternKey key, const LinePattern& pattern);
// Writes the map's runs if it has any, and otherwise its keys.
void WriteMaterialMapRecord(ByteWriter& out, MaterialMapKey key, const MaterialMapEntry& map);

void WriteMatrixRecord(ByteWriter& out, MatrixKey key, const Matrix3x4& matrix);
// `chosen` is stored as given, without a check against the number of meshes.
void WriteMeshSelectorRecord(ByteWriter& out, MeshKey key, std::span<const MeshKey> meshes,
                             uint32_t chosen);
void WritePolyPolygonRecord(ByteWriter& out, PolyPolygonKey key, const PolyPolygon& polyPolygon);
void WriteClipRegionRecord(ByteWriter& out, ClipRegionKey key, std::span<const ClipItem> items);

void WriteInstanceAttributeRecord(ByteWriter& out, InstanceKey key,
                                  const InstanceAttributeData& attribute);
void WriteInstanceOverrideRecord(ByteWriter& out, InstanceOverrideKey key,
                                 const InstanceOverride& values);

void WriteCameraRecord(ByteWriter& out, ViewKey key, const ViewCamera& camera);
// The key is taken from the view itself, so it needs no parameter of its own.
void WriteViewExtrasRecord(ByteWriter& out, const ViewEntry& view);

// The top bit of `kind` marks an acknowledgement that is not complete. A kind that already has
// that bit would read as incomplete either way.
void WriteAckRecord(ByteWriter& out, uint32_t kind, uint32_t id, bool complete);
void WriteIdKindRecord(ByteWriter& out, uint32_t id, uint32_t kind);
void WriteBoundingResultRecord(ByteWriter& out, const Box3f& box, uint32_t count,
                               uint32_t requestId);

// The compact form has no id. Returns the record's length; when that would be more than `room`,
// appends nothing and returns 0.
size_t WriteStringRecord(ByteWriter& out, bool compact, uint32_t id, std::string_view text,
                         size_t room = SIZE_MAX);

}  // namespace ZR::Store
