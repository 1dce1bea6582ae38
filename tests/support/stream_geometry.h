#pragma once

#include <cstdint>
#include <span>

#include "support/stream_entities.h"
#include "support/stream_records.h"

// Decodes the records that carry geometry. Whatever is inconsistent in them is a StreamError.

namespace ZR::Testing::Streamed {

// Of a 'Q' record, or of an 'R' record that still waits for its vertices.
Geometry DecodeGeometry(const RawRecord& record);

// Adds the vertices of an 'r' record.
void AddVertexChunk(const RawRecord& record, Geometry& geometry);

// Of all the level blobs of one mesh, as they lie in a stream file or a stream.
Geometry DecodeLevelBlobs(std::span<const uint8_t> bytes);

// Fills the triangles, lines and points from the instance's geometry and matrix.
void PlacePrimitives(PlacedInstance& placed);

}  // namespace ZR::Testing::Streamed
