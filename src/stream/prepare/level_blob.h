#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "store/tables/entries.h"

// The level blobs of a mesh are ready-made stream records. A mesh whose vertices fit 16-bit indices
// is one 'Q' record. A larger one is an 'R' record and then 'r' chunks, which hold one whole vertex
// for each index. Arrays of three are for the faces, the lines and the points, in that order.

namespace ZR::Store {

class PagedReader;

enum class LevelBlobCode : uint32_t { Indexed = 'Q', Unindexed = 'R', VertexChunk = 'r' };

// The bits that a blob's flags have besides the MeshFlags. Of those, an attribute's bit is kept
// only where the mesh has the attribute.
namespace LevelFlags {
inline constexpr uint32_t kVertexNormals = 0x10000000;
inline constexpr uint32_t kVertexUvs = 0x20000000;
inline constexpr uint32_t kVertexValues = 0x40000000;
inline constexpr uint32_t kTransparentValues = 0x80000000;
}  // namespace LevelFlags

// A vertex is a position, then a normal, a texture coordinate and a value as far as the flags name
// them. One that lacks such an attribute has the float -1 in each of its words.
constexpr size_t VertexStride(uint32_t flags) {
  return sizeof(Vec3f) + ((flags & LevelFlags::kVertexNormals) != 0 ? sizeof(Vec3f) : 0) +
         ((flags & LevelFlags::kVertexUvs) != 0 ? 2 * sizeof(float) : 0) +
         ((flags & LevelFlags::kVertexValues) != 0 ? sizeof(uint32_t) : 0);
}

inline constexpr size_t kMostIndexedVertices = UINT16_MAX;

// Where one element lies among the indices of its kind.
struct ElementRange {
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t bits = 0;
};
static_assert(sizeof(ElementRange) == 12);

// Then the vertices, the 16-bit indices padded with 0xFFFF to an even count, and the ElementRanges.
struct IndexedBlobHeader {
  LevelBlobCode code = LevelBlobCode::Indexed;
  MeshKey mesh{};
  uint32_t flags = 0;
  uint32_t vertexCount = 0;
  std::array<uint32_t, 3> indexCounts{};
  std::array<uint32_t, 3> elementCounts{};
};
static_assert(sizeof(IndexedBlobHeader) == 40);

// Then the ElementRanges.
struct UnindexedBlobHeader {
  LevelBlobCode code = LevelBlobCode::Unindexed;
  MeshKey mesh{};
  uint32_t flags = 0;
  std::array<uint32_t, 3> indexCounts{};
  std::array<uint32_t, 3> elementCounts{};
  std::array<uint32_t, 2> reserved{};
};
static_assert(sizeof(UnindexedBlobHeader) == 44);

// Then whole vertices.
struct VertexChunkHeader {
  LevelBlobCode code = LevelBlobCode::VertexChunk;
  MeshKey mesh{};
  uint32_t byteCount = 0;
};
static_assert(sizeof(VertexChunkHeader) == 12);

// Appends the blobs of one mesh to `out`, decompressed. False, with `out` as it was, when a level
// has no blob, cannot be read or is damaged.
bool ReadStreamBlob(std::span<const MeshBlobEntry> levels, PagedReader& reader, Bytes& scratch,
                    Bytes& out);

}  // namespace ZR::Store
