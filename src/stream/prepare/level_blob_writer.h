#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/byte_writer.h"
#include "stream/prepare/mesh_packer.h"

namespace ZR::Store {

// Builds the level blobs of packed meshes, in memory that it reuses from one to the next.
class LevelBlobWriter {
 public:
  // The bytes last until the call returns.
  using BlobSink = std::function<void(MeshBlobKind kind, ByteSpan blob)>;

  // Hands the blobs to `sink` in their order. `packed` must have been made from `mesh`, and must
  // have a vertex.
  void Write(MeshKey key, const MeshPayload& mesh, const PackedMesh& packed, const BlobSink& sink);

 private:
  void BuildIndexed(MeshKey key, const MeshPayload& mesh, const PackedMesh& packed);
  void BuildUnindexedHeader(MeshKey key, const PackedMesh& packed);
  void WriteChunks(MeshKey key, const MeshPayload& mesh, const PackedMesh& packed,
                   const BlobSink& sink);

  ByteWriter blob_;
  std::vector<uint16_t> outputIndices_;
};

}  // namespace ZR::Store
