/*
 * Turns a level blob into a flat list of corner positions, choosing the layout by the code at its
 * head. Indexed blobs have their indices resolved into positions, while unindexed ones have their
 * vertex chunks strung together. Both layouts then derive the starts of the three kinds from the
 * counts in the header. A blob that ends too early throws OutOfBytes, which Parse turns into
 * false, and ParseMeshBlob then empties the mesh.
 */
#include "stream/query/mesh_blob.h"

#include "base/byte_reader.h"
#include "stream/prepare/level_blob.h"

namespace ZR::Store {
namespace {

uint64_t Sum(const std::array<uint32_t, 3>& counts) {
  // Widening the first count makes the whole sum 64 bits wide, so large counts can't wrap.
  return uint64_t{counts[0]} + counts[1] + counts[2];
}

void SetStarts(const std::array<uint32_t, 3>& counts, ParsedMesh& mesh) {
  // Counts of 6, 4 and 1 give the starts 0, 6 and 10.
  mesh.starts = {0, counts[0], size_t{counts[0]} + counts[1]};
}

Vec3d PositionAt(ByteSpan vertices, size_t offset) {
  return ByteReader(vertices.subspan(offset)).Read<Vec3f>().As<double>();
}

bool ParseIndexed(ByteReader& in, ParsedMesh& mesh) {
  const auto header = in.Read<IndexedBlobHeader>();
  const size_t stride = VertexStride(header.flags);
  const ByteSpan vertices = in.ReadBytes(header.vertexCount * stride);
  for (const uint16_t index : in.ReadArray<uint16_t>(Sum(header.indexCounts))) {
    // Valid indices end at vertexCount - 1; a larger one would reach past the vertices just read.
    if (index >= header.vertexCount) return false;
    mesh.vertices.push_back(PositionAt(vertices, index * stride));
  }
  SetStarts(header.indexCounts, mesh);
  return true;
}

bool ParseUnindexed(ByteReader& in, ParsedMesh& mesh) {
  const auto header = in.Read<UnindexedBlobHeader>();
  const size_t stride = VertexStride(header.flags);
  in.Skip(Sum(header.elementCounts) * sizeof(ElementRange));
  while (!in.AtEnd()) {
    const auto chunk = in.Read<VertexChunkHeader>();
    // With whole vertices only, the steps of `stride` below end exactly at the end of the chunk.
    if (chunk.code != LevelBlobCode::VertexChunk || chunk.byteCount % stride != 0) return false;
    const ByteSpan vertices = in.ReadBytes(chunk.byteCount);
    for (size_t offset = 0; offset < vertices.size(); offset += stride) {
      mesh.vertices.push_back(PositionAt(vertices, offset));
    }
  }
  SetStarts(header.indexCounts, mesh);
  // The counts come from the header but the vertices from the chunks, so the last start could lie
  // past the end, where OfKind can't form its span.
  return mesh.starts.back() <= mesh.vertices.size();
}

bool Parse(ByteReader in, ParsedMesh& mesh) try {
  if (in.AtEnd()) return true;
  switch (in.Peek<LevelBlobCode>()) {
    case LevelBlobCode::Indexed: return ParseIndexed(in, mesh);
    case LevelBlobCode::Unindexed: return ParseUnindexed(in, mesh);
    default: return false;
  }
} catch (const OutOfBytes&) {
  return false;
}

}  // namespace

bool ParseMeshBlob(ByteSpan blob, ParsedMesh& mesh) {
  mesh.vertices.clear();
  mesh.starts = {};
  if (Parse(ByteReader(blob), mesh)) return true;
  mesh = {};
  return false;
}

}  // namespace ZR::Store
