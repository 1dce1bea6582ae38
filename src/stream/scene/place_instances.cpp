/*
 * Walks a model's bounding tree and fills a placement with groups and entries. For each node that
 * lists instances, the visitor adds a group, then places those instances that no earlier node has
 * placed. Each new entry gets its flags first, and is then listed with its images and with the
 * progress of the mesh that holds its data. Those lists point into `placement.entries`, which
 * therefore must not reallocate.
 */
#include "stream/scene/place_instances.h"

#include "stream/attach/streamed_model.h"
#include "stream/bounding/bounding_tree.h"
#include "stream/geometry.h"
#include "stream/priority/mesh_budget.h"
#include "stream/scene/image_uses.h"
#include "stream/scene/mesh_lookup.h"
#include "stream/scene/placement.h"

namespace ZR::Store {
namespace {

// Lines and points matter much less than surfaces of the same size.
constexpr float kFullWeight = 1;
constexpr float kWeightWithoutFaces = 0.01f;

bool IsPoint(const Box3f& box) { return box.min == box.max; }

// A point has no size to be ranked by, so it is given a small share of its model's.
Vec3f PointBoxHalfSize(const Box3f& modelBox) {
  // The share is taken of half the model's extent: a model 100 long gives 0.15 on either side, so
  // a box 0.3 long.
  constexpr float kShare = 0.003f;
  return IsPoint(modelBox) ? Vec3f{kShare, kShare, kShare} : modelBox.Extent() / 2.0f * kShare;
}

class PlaceNodeVisitor {
 public:
  PlaceNodeVisitor(Placement& placement, const Box3f& modelBox, bool hidden, uint32_t meshLevel,
                   MeshBudget& budget)
      : placement_(placement),
        model_(*placement.model),
        tables_(model_.Tables()),
        budget_(budget),
        images_(model_),
        pointHalfSize_(PointBoxHalfSize(modelBox)),
        meshLevel_(meshLevel),
        hidden_(hidden),
        moved_(placement.transform != kIdentity3x4) {
    // Entries are pointed at from the moment that they are made.
    placement.entries.reserve(tables_.instances.size());
  }

  // The index is read before the group is pushed, so it is the new group's own position. A group
  // is made even if all the node's instances turn out to be placed already.
  void operator()(const BoundingTreeNode& node, uint64_t path) {
    if (node.instances.empty()) return;
    const auto groupIndex = static_cast<uint32_t>(placement_.groups.size());
    placement_.groups.push_back({.nodePath = path, .bounds = {PlaceBox(node.box), kFullWeight}});
    for (const InstanceEntry* instance : node.instances) {
      // An id counts as placed even when Place then finds no mesh for it. Placing each id once
      // also keeps the entries within the space reserved for them.
      if (placed_.Insert(instance->key.id)) Place(*instance, groupIndex);
    }
  }

 private:
  Box3f PlaceBox(const Box3f& modelBox) const {
    const Box3f box = moved_ ? TransformBox(placement_.transform, modelBox) : modelBox;
    // The test comes after the transform, so the padding is added in the stream's space and is not
    // itself transformed.
    return IsPoint(box) ? Box3f{box.min - pointHalfSize_, box.max + pointHalfSize_} : box;
  }

  void Place(const InstanceEntry& instance, uint32_t groupIndex) {
    const MeshEntry* mesh = tables_.FindMesh(instance.mesh);
    // A selector is looked for only when the key names no mesh. The choice is an index into the
    // selector, which yields the key of the mesh to use.
    const MeshSelector* selector = mesh == nullptr ? tables_.FindSelector(instance.mesh) : nullptr;
    if (selector != nullptr) {
      const uint32_t choice = model_.SelectorChoice(instance.mesh, *selector, meshLevel_);
      mesh = tables_.FindMesh((*selector)[choice]);
      placement_.usesSelectors = true;
    }
    // Without a mesh there is no entry, so FindEntry returns null for such an instance.
    if (mesh == nullptr) return;

    const Box3f box = PlaceBox(instance.box);
    const bool hasFaces = HasFaces(tables_, *mesh);
    InstanceStreamEntry& entry = placement_.entries.emplace_back(
        InstanceStreamEntry{.instance = &instance,
                            .mesh = mesh,
                            .placement = &placement_,
                            .box = box,
                            .bounds = {box, hasFaces ? kFullWeight : kWeightWithoutFaces},
                            .groupIndex = groupIndex,
                            .hasSelector = selector != nullptr});

    // Overrides are found by the placement's stream include key together with the instance key, so
    // two placements of one model can differ.
    const InstanceOverride* instanceOverride =
        tables_.instanceOverrides.Find({IncludeKey{placement_.streamIncludeKey}, instance.key});
    TakeFlags(entry, instanceOverride);
    images_.RecordInstanceImages(entry, instanceOverride);
    budget_.AddUser(budget_.ProgressOf(model_, ResolveBaseMesh(tables_, *mesh)), entry);
  }

  // An override's flags replace the instance's unless they are kKeepFlags, whereas its modifiers
  // are added to the instance's. In a hidden placement `shownKinds` stays 0, but the modifiers
  // still count.
  void TakeFlags(InstanceStreamEntry& entry, const InstanceOverride* instanceOverride) const {
    uint32_t flags = entry.instance->flags;
    entry.AddModifiers(entry.instance->modifiers);
    if (instanceOverride != nullptr) {
      if (instanceOverride->flags != InstanceOverride::kKeepFlags) flags = instanceOverride->flags;
      entry.AddModifiers(instanceOverride->modifiers);
    }
    if (!hidden_) entry.shownKinds = static_cast<uint8_t>(flags & InstanceFlags::kAllShown);
  }

  Placement& placement_;
  StreamedModel& model_;
  const ModelTables& tables_;
  MeshBudget& budget_;
  ImageUseRecorder images_;
  KeySet placed_;  // A stored tree might list an instance twice.
  Vec3f pointHalfSize_;
  uint32_t meshLevel_;
  bool hidden_;
  bool moved_;
};

}  // namespace

void PlaceInstances(Placement& placement, const BoundingTree& tree, bool hidden, uint32_t meshLevel,
                    MeshBudget& budget) {
  tree.root.Visit(PlaceNodeVisitor(placement, tree.root.box, hidden, meshLevel, budget));
}

}  // namespace ZR::Store
