/*
 * Keeps the instances of one owner in the order they were added and hands them out walk by walk.
 * EndWalk marks where a walk's items stop, and two separate cursors move through items and fills,
 * so nothing is taken twice. Less common data lives in a block that is created on first need.
 */
#include "convert/structure/instances/part_record.h"

#include <unordered_map>
#include <utility>

namespace ZR {
namespace {

// Finds the last entry of an entity in a list that only grows.
class EntityIndex {
 public:
  template <typename Entry>
  const Entry* FindLast(const std::vector<Entry>& entries, Entity entity) {
    // Only entries added since the last call are indexed, and later ones overwrite earlier ones:
    // for A, B, A the position of A is 2. An index must therefore always be used with the same
    // list.
    for (; indexed_ < entries.size(); ++indexed_) positions_[entries[indexed_].entity] = indexed_;
    const auto found = positions_.find(entity);
    return found != positions_.end() ? &entries[found->second] : nullptr;
  }

 private:
  std::unordered_map<Entity, size_t> positions_;
  size_t indexed_ = 0;
};

}  // namespace

struct PartRecord::Extras {
  MarkupInstances markups;
  std::vector<std::vector<BatchInstance>> fills;  // by walk
  size_t takenFills = 0;
  EntityIndex itemIndex;
  EntityIndex brepIndex;
};

PartRecord::PartRecord() = default;
// Defined here because destroying the owned Extras needs the complete type.
PartRecord::~PartRecord() = default;

std::span<ItemInstance> PartRecord::TakeNextWalk() {
  const size_t first = takenItems_;
  while (takenItems_ < items_.size()) {
    // The marked item is included. With marks on items 1 and 4, the calls give items 0 to 1, then
    // 2 to 4, then nothing.
    if (items_[takenItems_++].endsWalk) break;
  }
  return Items().subspan(first, takenItems_ - first);
}

const PartRecord::MarkupInstances& PartRecord::Markups() const {
  static const MarkupInstances kNone;
  return extras_ ? extras_->markups : kNone;
}

std::span<const BatchInstance> PartRecord::TakeNextFills() {
  if (!extras_ || extras_->takenFills == extras_->fills.size()) return {};
  return extras_->fills[extras_->takenFills++];
}

NodeId PartRecord::FindItemNode(Entity item) const {
  const ItemInstance* found = GetExtras().itemIndex.FindLast(items_, item);
  return found != nullptr ? found->node : kNoNode;
}

Store::InstanceKey PartRecord::FindBrepInstance(Entity brepData) const {
  const BrepInstance* found = GetExtras().brepIndex.FindLast(breps_, brepData);
  return found != nullptr ? found->key : Store::InstanceKey{};
}

void PartRecord::AddItem(Entity item, const BatchInstance& instance) {
  items_.push_back({.entity = item, .instance = instance});
}

void PartRecord::AddBrepInstance(Entity brepData, Store::InstanceKey key) {
  breps_.push_back({brepData, key});
}

void PartRecord::EndWalk() {
  if (!items_.empty()) items_.back().endsWalk = true;
}

void PartRecord::SetMarkup(Entity markup, std::vector<BatchInstance> instances) {
  GetExtras().markups[markup] = std::move(instances);
}

void PartRecord::AddFills(std::vector<BatchInstance> fills) {
  // Empty lists are not stored, so an empty span from TakeNextFills means that no fills are left.
  if (!fills.empty()) GetExtras().fills.push_back(std::move(fills));
}

PartRecord::Extras& PartRecord::GetExtras() const {
  // Const lookups come here too and may create the block.
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

}  // namespace ZR
