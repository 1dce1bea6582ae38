/*
 * Lays out a packed mesh as stream records and hands each one to the sink as soon as it is built.
 * A mesh with few enough vertices becomes one record with 16-bit indices; a larger one becomes a
 * header and then chunks in which each index is replaced by the vertex it names. Every record is
 * built in the same buffer, so the sink must copy what it wants to keep.
 */
#include "stream/prepare/level_blob_writer.h"

#include <bit>
#include <cstring>

namespace ZR::Store {
namespace {

constexpr size_t kChunkSize = 128 << 10;
constexpr uint8_t kIndexPadding = 0xFF;

constexpr Vec3f kAbsentNormal{-1, -1, -1};
constexpr TexCoord kAbsentUv{-1, -1};
constexpr uint32_t kAbsentValue = std::bit_cast<uint32_t>(-1.0f);

// Lengthens a blob once, to fill the new bytes without any further check.
class Filler {
 public:
  // The pointer goes straight into the blob's storage, so nothing may be appended to the blob
  // while the Filler is in use, and the puts must add up to `size` bytes.
  Filler(ByteWriter& blob, size_t size) {
    blob.AppendFill(size);
    next_ = blob.MutableView().last(size).data();
  }

  template <Storable T>
  void Put(const T& value) {
    std::memcpy(next_, &value, sizeof(T));
    next_ += sizeof(T);
  }

  // The flags fix one layout for the whole blob. A vertex without an attribute that others have
  // still writes a placeholder, or its length would not match VertexStride.
  void PutVertex(const MeshPayload& mesh, uint32_t flags, const PackedVertex& vertex) {
    Put(mesh.points[vertex.point]);
    if ((flags & LevelFlags::kVertexNormals) != 0) {
      Put(vertex.normal != kNoIndex ? mesh.normals[vertex.normal] : kAbsentNormal);
    }
    if ((flags & LevelFlags::kVertexUvs) != 0) {
      Put(vertex.uv != kNoIndex ? mesh.uvs[vertex.uv] : kAbsentUv);
    }
    if ((flags & LevelFlags::kVertexValues) != 0) {
      Put(vertex.value != kNoIndex ? mesh.values[vertex.value] : kAbsentValue);
    }
  }

 private:
  uint8_t* next_;
};

template <typename T>
std::array<uint32_t, 3> Counts(const std::array<std::vector<T>, 3>& lists) {
  return {static_cast<uint32_t>(lists[0].size()), static_cast<uint32_t>(lists[1].size()),
          static_cast<uint32_t>(lists[2].size())};
}

size_t IndexCount(const PackedMesh& packed) {
  return packed.indices[0].size() + packed.indices[1].size() + packed.indices[2].size();
}

// A rest of less than half a chunk goes out with the chunk before it.
size_t NextChunkSize(size_t remaining, size_t stride) {
  // Rounded down to whole vertices: a stride of 36 gives 131040 bytes, or 3640 vertices. With 5000
  // vertices left, their 180000 bytes are under one and a half chunks and go out together; with
  // 6000 left, one chunk goes out and 2360 vertices follow.
  const size_t chunk = kChunkSize / stride * stride;
  return remaining < chunk + chunk / 2 ? remaining : chunk;
}

}  // namespace

void LevelBlobWriter::Write(MeshKey key, const MeshPayload& mesh, const PackedMesh& packed,
                            const BlobSink& sink) {
  // With at most 65535 vertices the highest index is 65534, which leaves 0xFFFF free to serve as
  // padding.
  if (packed.usedVertexCount <= kMostIndexedVertices) {
    BuildIndexed(key, mesh, packed);
    sink(MeshBlobKind::Indexed, blob_.View());
  } else {
    BuildUnindexedHeader(key, packed);
    sink(MeshBlobKind::Header, blob_.View());
    WriteChunks(key, mesh, packed, sink);
  }
}

void LevelBlobWriter::BuildIndexed(MeshKey key, const MeshPayload& mesh, const PackedMesh& packed) {
  blob_.Clear();
  blob_.Append(IndexedBlobHeader{.mesh = key,
                                 .flags = packed.flags,
                                 .vertexCount = packed.usedVertexCount,
                                 .indexCounts = Counts(packed.indices),
                                 .elementCounts = Counts(packed.ranges)});

  outputIndices_.resize(packed.vertices.size());
  Filler out(blob_, packed.usedVertexCount * VertexStride(packed.flags) +
                        IndexCount(packed) * sizeof(uint16_t));
  uint16_t written = 0;
  for (size_t i = 0; i < packed.vertices.size(); ++i) {
    // Unused points are left out and the rest close up: if only points 0 and 2 of three are used,
    // they become 0 and 1. The slot of point 1 may hold an old value, but no index refers to it.
    if (!packed.vertices[i].IsUsed()) continue;
    outputIndices_[i] = written++;
    out.PutVertex(mesh, packed.flags, packed.vertices[i]);
  }
  for (const std::vector<uint32_t>& indices : packed.indices) {
    for (const uint32_t index : indices) out.Put(outputIndices_[index]);
  }

  blob_.Pad(0, kIndexPadding);
  for (const std::vector<ElementRange>& ranges : packed.ranges) blob_.AppendArray(ranges);
}

void LevelBlobWriter::BuildUnindexedHeader(MeshKey key, const PackedMesh& packed) {
  blob_.Clear();
  blob_.Append(UnindexedBlobHeader{.mesh = key,
                                   .flags = packed.flags,
                                   .indexCounts = Counts(packed.indices),
                                   .elementCounts = Counts(packed.ranges)});
  for (const std::vector<ElementRange>& ranges : packed.ranges) blob_.AppendArray(ranges);
}

// Only one chunk exists at a time: all of them together are several times the size of the mesh.
void LevelBlobWriter::WriteChunks(MeshKey key, const MeshPayload& mesh, const PackedMesh& packed,
                                  const BlobSink& sink) {
  const size_t stride = VertexStride(packed.flags);
  auto nextKind = packed.indices.begin();
  std::span<const uint32_t> pending;
  for (size_t remaining = IndexCount(packed) * stride; remaining > 0;) {
    const size_t size = NextChunkSize(remaining, stride);
    blob_.Clear();
    blob_.Append(VertexChunkHeader{.mesh = key, .byteCount = static_cast<uint32_t>(size)});
    Filler out(blob_, size);
    // A chunk may hold the end of the faces and the start of the lines. The inner loop skips kinds
    // without indices, and can't pass the last kind because `remaining` was counted from the same
    // lists.
    for (size_t filled = 0; filled < size; filled += stride) {
      while (pending.empty()) pending = *nextKind++;
      out.PutVertex(mesh, packed.flags, packed.vertices[pending.front()]);
      pending = pending.subspan(1);
    }
    sink(MeshBlobKind::Chunk, blob_.View());
    remaining -= size;
  }
}

}  // namespace ZR::Store
