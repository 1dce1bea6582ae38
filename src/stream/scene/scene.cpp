/*
 * Keeps a stream's placements in a map by stream include key, beside two smaller maps that lead to
 * those keys from an attach key or from an include. AddPlacement and RemovePlacement must change
 * all three together, since ModelsOf expects every key it reads to exist. Measure sums up the
 * entries into the scene's box and size.
 */
#include "stream/scene/scene.h"

#include <cmath>
#include <unordered_set>
#include <utility>

#include "store/tables/entries.h"

namespace ZR::Store {
namespace {

bool AllComponentsDiffer6(const Box3f& a, const Box3f& b) {
  for (size_t axis = 0; axis < 3; ++axis) {
    // islessgreater is false for equal values and for NaN. A box that grows from (0, 0, 0)–(1, 1,
    // 1) to (0, 0, 0)–(2, 2, 2) fails here, as its minimum has stayed.
    if (!std::islessgreater(a.min[axis], b.min[axis])) return false;
    if (!std::islessgreater(a.max[axis], b.max[axis])) return false;
  }
  return true;
}

}  // namespace

float BoxVolume(const Box3f& box) {
  const Vec3f extent = box.Extent();
  if (extent == Vec3f{}) return 0;
  float volume = 1;
  for (size_t axis = 0; axis < 3; ++axis) {
    // A flat box of 2 by 3 by 0 counts as 6 and not as 0.
    if (extent[axis] > 0) volume *= extent[axis];
  }
  return volume;
}

Placement& Scene::AddPlacement(StreamedModel& model, IncludeKey includeKey, uint32_t attachKey,
                               const Matrix3x4& transform) {
  const uint32_t key = nextStreamIncludeKey_--;
  Placement placement{.model = &model,
                      .streamIncludeKey = key,
                      .includeKey = includeKey,
                      .attachKey = attachKey,
                      .transform = transform};
  // A map doesn't move its elements, so the returned reference holds until the placement is
  // removed.
  Placement& added = placements_.emplace(key, std::move(placement)).first->second;
  includeKeysByAttachKey_[attachKey].insert(key);
  // If the include already has a placement under this attach key, the earlier one stays on record.
  placementOfInclude_.try_emplace({attachKey, includeKey.id}, key);
  return added;
}

void Scene::RemovePlacement(const Placement& placement) {
  // The key is copied because `placement` may be the very element that the last line erases, which
  // is also why that erasure comes last.
  const uint32_t key = placement.streamIncludeKey;
  if (const auto keys = includeKeysByAttachKey_.find(placement.attachKey);
      keys != includeKeysByAttachKey_.end()) {
    keys->second.erase(key);
    if (keys->second.empty()) includeKeysByAttachKey_.erase(keys);
  }
  // A later placement of the same include must not remove the record of the first. When the first
  // goes, no other takes its place.
  if (const auto named = placementOfInclude_.find({placement.attachKey, placement.includeKey.id});
      named != placementOfInclude_.end() && named->second == key) {
    placementOfInclude_.erase(named);
  }
  placements_.erase(key);
}

Placement* Scene::FindPlacement(uint32_t streamIncludeKey) {
  const auto found = placements_.find(streamIncludeKey);
  return found != placements_.end() ? &found->second : nullptr;
}

Placement* Scene::FindIncludePlacement(uint32_t attachKey, IncludeKey includeKey) {
  const auto found = placementOfInclude_.find({attachKey, includeKey.id});
  return found != placementOfInclude_.end() ? FindPlacement(found->second) : nullptr;
}

InstanceStreamEntry* Scene::FindEntry(uint32_t streamIncludeKey, InstanceKey instance) {
  Placement* placement = FindPlacement(streamIncludeKey);
  return placement != nullptr ? placement->FindEntry(instance) : nullptr;
}

std::vector<StreamedModel*> Scene::ModelsOf(uint32_t attachKey) const {
  std::vector<StreamedModel*> models;
  const auto keys = includeKeysByAttachKey_.find(attachKey);
  if (keys == includeKeysByAttachKey_.end()) return models;
  std::unordered_set<const StreamedModel*> seen;
  for (const uint32_t key : keys->second) {
    StreamedModel* model = placements_.at(key).model;
    if (seen.insert(model).second) models.push_back(model);
  }
  return models;
}

bool Scene::Measure(bool mayShrink) {
  const Box3f previousBox = box_;
  const uint32_t previousSize = std::exchange(sizeKiB_, 0);
  // Without this reset the old box is merged with the new ones, so it can only grow.
  if (mayShrink) box_ = {};
  for (auto& [key, placement] : placements_) {
    Box3f placementBox;
    for (const InstanceStreamEntry& entry : placement.entries) {
      sizeKiB_ += entry.instance->streamWeight;
      placementBox.Merge(entry.box);
    }
    if (!placementBox.IsValid()) continue;
    box_.Merge(placementBox);
    // Only the sphere is replaced: the group's squared diagonal and weight stay those of its node.
    placement.groups.front().bounds.sphere = BoxToSphere(placementBox);
  }
  // If no placement gave a valid box, the previous one is kept.
  if (!box_.IsValid()) box_ = previousBox;
  return AllComponentsDiffer6(box_, previousBox) || sizeKiB_ != previousSize;
}

}  // namespace ZR::Store
