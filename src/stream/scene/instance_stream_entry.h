#pragma once

#include <cstdint>

#include "zr/base/box.h"
#include "zr/base/vec3.h"

namespace ZR::Store {

struct InstanceEntry;
struct MeshEntry;
struct MeshLevelProgress;
struct Placement;

// The sphere around a box, with the box's half extent beside it.
struct BoundingSphere {
  Vec3f centre;
  Vec3f halfExtent;
  float radius = 0;
};

BoundingSphere BoxToSphere(const Box3f& box);

// A box as the views see it, and what they made of it.
struct RankedBounds {
  RankedBounds(const Box3f& box, float boxWeight);

  BoundingSphere sphere;
  float squaredDiagonal;
  float weight;  // A factor of the priority.
  float priority = 0;
  uint32_t viewNumber = 0;  // The view that gave the priority.
};

// What the instances of one node of a bounding tree share in one placement. A view that can't see
// the node need not look at them.
struct GroupBounds {
  static constexpr uint32_t kNeverRanked = 0xFFFFFFFF;

  uint64_t nodePath;
  RankedBounds bounds;
  uint32_t rankedInUpdate = kNeverRanked;
};

// One instance in one placement of its model: the item that a stream ranks and sends.
struct InstanceStreamEntry {
  // Whether a request has anything left to send for the entry.
  bool HasWorkLeft(bool withMeshData) const {
    return !excluded && (!meshSent || !instanceSent || (withMeshData && !levelsDone));
  }

  // Takes the bits of an instance's modifiers that matter to a stream. None is ever taken back.
  void AddModifiers(uint32_t modifiers);

  const InstanceEntry* instance;
  const MeshEntry* mesh;  // The instance's mesh, or the one that its selector chose.
  Placement* placement;
  MeshLevelProgress* progress = nullptr;  // Of the mesh that holds the data of `mesh`.

  Box3f box;  // In the space of the stream.
  RankedBounds bounds;
  uint32_t groupIndex;  // Among the placement's groups.

  uint8_t shownKinds = 0;  // The bits of InstanceFlags. An entry that shows nothing ranks last.
  bool hasSelector : 1 = false;

  bool meshSent : 1 = false;
  bool instanceSent : 1 = false;
  bool levelsDone : 1 = false;
  bool waitingForBudget : 1 = false;  // Its mesh's data did not fit the limit, or were ejected.
  bool wanted : 1 = false;            // Asked for, where instances are streamed on demand.
  bool excluded : 1 = false;

  // From the modifiers.
  bool forced : 1 = false;  // Goes first, whatever the camera, and is never ejected.
  bool hidden : 1 = false;
  bool ignoresKindSwitches : 1 = false;
  bool neverDisplaced : 1 = false;
  bool neverSelected : 1 = false;
};

}  // namespace ZR::Store
