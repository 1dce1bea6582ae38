#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "stream/scene/placement.h"
#include "zr/base/box.h"

namespace ZR::Store {

// The product of a box's extents, leaving out those that are not positive; 0 for a point.
float BoxVolume(const Box3f& box);

// The placements of a stream, and the space that they take.
class Scene {
 public:
  // Stream include keys count down, so this is the order in which the placements were made.
  using PlacementMap = std::map<uint32_t, Placement, std::greater<>>;

  // A placement without entries, under the next stream include key.
  Placement& AddPlacement(StreamedModel& model, IncludeKey includeKey, uint32_t attachKey,
                          const Matrix3x4& transform);

  // Nothing may refer to the placement or its entries any more.
  void RemovePlacement(const Placement& placement);

  Placement* FindPlacement(uint32_t streamIncludeKey);
  // The placement that an include of the model attached under `attachKey` was made for, if any.
  Placement* FindIncludePlacement(uint32_t attachKey, IncludeKey includeKey);
  InstanceStreamEntry* FindEntry(uint32_t streamIncludeKey, InstanceKey instance);
  PlacementMap& Placements() { return placements_; }

  // The models that are placed under an attach key, each once, in the order of their placements.
  std::vector<StreamedModel*> ModelsOf(uint32_t attachKey) const;

  template <typename Predicate>
  std::vector<InstanceStreamEntry*> EntriesWhere(Predicate predicate) {
    std::vector<InstanceStreamEntry*> entries;
    for (auto& [key, placement] : placements_) {
      for (InstanceStreamEntry& entry : placement.entries) {
        if (predicate(entry)) entries.push_back(&entry);
      }
    }
    return entries;
  }

  const Box3f& Bounds() const { return box_; }
  uint32_t SizeKiB() const { return sizeKiB_; }

  // Makes room for a model that is not placed yet.
  void Grow(const Box3f& box) { box_.Merge(box); }

  // Takes the box and the size from the entries; with `mayShrink` from them alone. True when the
  // viewer should hear of it: the size has changed, or every side of the box.
  bool Measure(bool mayShrink);

 private:
  static constexpr uint32_t kFirstStreamIncludeKey = 0xFFFFFFFE;

  PlacementMap placements_;
  std::map<uint32_t, std::set<uint32_t, std::greater<>>> includeKeysByAttachKey_;
  // The stream include key of the first placement made for an include, by attach and include key.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> placementOfInclude_;
  uint32_t nextStreamIncludeKey_ = kFirstStreamIncludeKey;
  Box3f box_;
  uint32_t sizeKiB_ = 0;
};

}  // namespace ZR::Store
