/*
 * Turns each pending item into a model instance and files it in the owner's record, a markup as a
 * list of instances and anything else as an entry in the item list. A companion mesh is inserted
 * right after its item and listed behind it. Visible items also grow the bounding boxes, and each
 * markup leaves its extent behind, by place, for later lookups.
 */
#include "convert/structure/instances/instance_emitter.h"

#include <utility>

#include "host/api.h"

namespace ZR {
namespace {

// The instance modifiers that the structure tree repeats.
constexpr uint32_t kFirstFlagModifier = 1U << 17;
constexpr uint32_t kSecondFlagModifier = 1U << 18;

}  // namespace

void InstanceEmitter::EmitInstances(std::span<const PendingItem> items, PartRecord& record,
                                    PartRecord& linkRecord) {
  for (const PendingItem& item : items) {
    const BatchInstance placed{.matrix = item.localMatrix,
                               .key = Insert(item.instance),
                               .visible = item.instance.flags != 0,
                               .firstFlag = (item.instance.modifiers & kFirstFlagModifier) != 0,
                               .secondFlag = (item.instance.modifiers & kSecondFlagModifier) != 0};
    if (item.markup) {
      RecordMarkup(item, placed, record);
    } else {
      record.AddItem(item.entity, placed);
      if (item.companion) record.AddItem(item.entity, InsertCompanion(item));
    }
    // Only the key of the main instance is linked to the B-rep data, not that of a companion.
    if (item.brepData) linkRecord.AddBrepInstance(item.brepData, placed.key);
    // A hidden item is still inserted and recorded with flags 0, but takes up no room in the
    // boxes.
    if (placed.visible) GrowBoxes(item);
  }
  record.EndWalk();
}

const InstanceEmitter::MarkupExtent* InstanceEmitter::FindMarkupExtent(
    Entity markup, OccurrencePlace place) const {
  if (const auto found = markupExtents_.find({markup, place}); found != markupExtents_.end()) {
    return &found->second;
  }
  const auto latest = latestMarkupPlaces_.find(markup);
  if (latest == latestMarkupPlaces_.end()) return nullptr;
  // RecordMarkup writes an extent for every latest place, so this lookup cannot fail.
  return &markupExtents_.at({markup, latest->second});
}

Store::InstanceKey InstanceEmitter::Insert(const Store::InstanceRecord& instance) {
  return model_ != nullptr ? model_->InsertInstance(instance) : Store::InstanceKey{};
}

// A companion has the materials and the visibility of its item.
BatchInstance InstanceEmitter::InsertCompanion(const PendingItem& item) {
  Store::InstanceRecord instance = item.instance;
  instance.mesh = item.companion->mesh;
  instance.matrix = item.companion->matrixKey;
  instance.modifiers = item.companion->modifiers;
  return {
      .matrix = item.companion->matrix, .key = Insert(instance), .visible = instance.flags != 0};
}

void InstanceEmitter::RecordMarkup(const PendingItem& item, const BatchInstance& placed,
                                   PartRecord& record) {
  std::vector<BatchInstance> instances{placed};
  if (item.companion) instances.push_back(InsertCompanion(item));
  // This replaces any list that the record already has for the markup.
  record.SetMarkup(item.entity, std::move(instances));
  const OccurrencePlace place = item.markup->place;
  markupExtents_[{item.entity, place}] = {item.worldBox, item.markup->secondBox,
                                          item.markup->globalMatrix};
  latestMarkupPlaces_[item.entity] = place;
}

void InstanceEmitter::GrowBoxes(const PendingItem& item) {
  if (!item.worldBox.IsValid()) return;
  modelBox_.Merge(item.worldBox);
  currentModelBox_.Merge(item.worldBox);
  const EntityType type = TypeOf(item.entity);
  // A visible markup therefore grows the model boxes but leaves the geometry box as it was.
  if (type != EntityType::CoordinateSystem && type != EntityType::Markup) {
    geometryBox_.Merge(item.worldBox);
  }
}

}  // namespace ZR
