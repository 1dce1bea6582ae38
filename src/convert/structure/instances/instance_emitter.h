#pragma once

#include <span>
#include <unordered_map>

#include "convert/structure/instances/collection_stack.h"
#include "convert/structure/instances/part_record.h"
#include "traversal/entity_tables.h"
#include "traversal/holders.h"
#include "zr/store/model.h"

namespace ZR {

// Turns pending items into instances of the model, and keeps track of the room that they take.
class InstanceEmitter {
 public:
  // Where a markup was placed.
  struct MarkupExtent {
    Box3d worldBox{};
    Box3d secondBox{};  // of its text, in its own coordinates; empty unless it has placed blocks
    Matrix4 globalMatrix{};
  };

  // The model is borrowed. Without one every instance is recorded with key 0.
  void SetModel(Store::Model* model) {
    model_ = model;
    currentModelBox_ = {};
  }

  // Lists the instances in `record`. Those of B-rep models are also noted in `linkRecord`, where
  // the markups that point at their faces and edges look them up.
  void EmitInstances(std::span<const PendingItem> items, PartRecord& record,
                     PartRecord& linkRecord);

  const Box3d& ModelBox() const { return modelBox_; }
  const Box3d& GeometryBox() const { return geometryBox_; }
  const Box3d& CurrentModelBox() const { return currentModelBox_; }  // since SetModel
  // At the place of a record, or else where the markup was placed last.
  const MarkupExtent* FindMarkupExtent(Entity markup, OccurrencePlace place) const;

 private:
  Store::InstanceKey Insert(const Store::InstanceRecord& instance);
  BatchInstance InsertCompanion(const PendingItem& item);
  void RecordMarkup(const PendingItem& item, const BatchInstance& placed, PartRecord& record);
  void GrowBoxes(const PendingItem& item);

  Store::Model* model_ = nullptr;
  Box3d modelBox_;
  Box3d geometryBox_;
  Box3d currentModelBox_;
  std::unordered_map<EntityAtPlace, MarkupExtent, EntityAtPlace::Hash> markupExtents_;
  EntityMap<OccurrencePlace> latestMarkupPlaces_;
};

}  // namespace ZR
