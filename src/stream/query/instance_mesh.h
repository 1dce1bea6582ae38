#pragma once

#include <cstdint>

#include "stream/query/mesh_blob.h"
#include "stream/scene/instance_stream_entry.h"

namespace ZR::Store {

// The kinds that an entry shows, as far as `switches` or its own modifiers allow. Both are bits of
// InstanceFlags.
inline uint32_t ShownKinds(const InstanceStreamEntry& entry, uint32_t switches) {
  return entry.ignoresKindSwitches ? entry.shownKinds : entry.shownKinds & switches;
}

// Reads the meshes of instances back from their level blobs, and places them in the space of the
// stream. A run of instances of one mesh costs one reading. It must not outlive a detach.
class InstanceMeshReader {
 public:
  enum class Result { Read, Unreadable, Unparsable };

  // `displacement` is added to every vertex.
  Result ExtractInstanceMesh(const InstanceStreamEntry& entry, Vec3d displacement = {});

  // What the last call has read.
  const ParsedMesh& Placed() const { return placed_; }

 private:
  Result Load(const InstanceStreamEntry& entry);

  const MeshEntry* loadedMesh_ = nullptr;
  Result loadResult_ = Result::Read;
  Bytes scratch_;
  Bytes blob_;
  ParsedMesh loaded_;
  ParsedMesh placed_;
};

}  // namespace ZR::Store
