#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/structure/instances/part_record.h"
#include "convert/structure/tree/tree_values.h"
#include "host/entity.h"
#include "host/records/graphics.h"
#include "traversal/holders.h"

namespace ZR {

struct WriterContext;

// The instances of one markup under one occurrence or drawing view.
struct InstanceBatch {
  Entity entity{};
  std::vector<BatchInstance> instances{};
  NodeId parent = kNoNode;
  std::string name{};
  MarkupDescription markup{};
  Entity context{};  // of its IdRecord and its PRC id
  uint32_t cascadedValue = kNoLayer;
  OccurrencePlace place = kNoPlace;  // of the occurrence through which they were placed
};

// The batches that wait to become geometry nodes. They wait for the end of the walk because a view
// that comes later can decide whether they are shown.
class InstanceBatches {
 public:
  void Add(InstanceBatch batch);

  // The batches of one markup, in the order of their arrival.
  std::span<const InstanceBatch> Of(Entity markup) const;

  // The batch of a markup that was placed through the occurrence at that place, or null.
  const InstanceBatch* Find(Entity markup, OccurrencePlace place) const;

  // The attributes of an annotation item go to the nodes of the markup that it names.
  // An item of a shared part comes with every occurrence, and counts once.
  void AddAnnotationItem(Entity markup, Entity item) {
    if (knownItems_.insert(item).second) annotationItems_[markup].push_back(item);
  }

  // With a set, exactly the markups in it are shown. Without, as at the start, a markup is shown
  // when one of its instances is visible.
  void SetShownMarkups(std::optional<std::unordered_set<Entity>> markups) {
    shownMarkups_ = std::move(markups);
  }

  // Makes a geometry node of each batch, markup by markup in the order of first arrival.
  void Flush(WriterContext& context) const;

  // Drops the batches.
  void Clear();

 private:
  void FlushInstanceNodes(WriterContext& context, const InstanceBatch& batch) const;
  bool IsShown(const InstanceBatch& batch) const;

  std::vector<Entity> markups_;
  std::unordered_map<Entity, std::vector<InstanceBatch>> batches_;
  std::unordered_map<EntityAtPlace, size_t, EntityAtPlace::Hash> placed_;  // position in batches_
  std::unordered_map<Entity, std::vector<Entity>> annotationItems_;
  std::unordered_set<Entity> knownItems_;
  std::optional<std::unordered_set<Entity>> shownMarkups_;
};

}  // namespace ZR
