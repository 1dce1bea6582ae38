#pragma once

#include "store/compression.h"
#include "stream/prepare/level_blob_writer.h"
#include "stream/prepare/mesh_packer.h"

namespace ZR::Store {

// The memory that one mesh after another is prepared in.
struct MeshWork {
  MeshPayload payload;
  PackedMesh packed;
  LevelBlobWriter writer;
  ByteWriter compressed;
};

// Stores the level blobs of a mesh that is not derived, and lists them in its entry and in the
// table of contents. A mesh that has a list is left alone. One that is empty, cannot be read, has
// bad indices or belongs to a read-only model gets a single unusable level. When writing throws,
// the mesh stays without a list.
void PackStreamMesh(ModelImpl& model, MeshEntry& mesh, MeshWork& work, CompressionMode mode);

}  // namespace ZR::Store
