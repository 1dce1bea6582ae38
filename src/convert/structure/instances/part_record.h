#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/matrix4.h"
#include "convert/structure/tree/node_id.h"
#include "host/entity.h"
#include "zr/store/keys.h"

namespace ZR {

// One instance that was placed in the model, with what the structure tree says about it.
struct BatchInstance {
  Matrix4 matrix{};           // the entity's own placement, without those above it
  Store::InstanceKey key{};   // 0 when there was no model to place it in
  uint32_t layer = kNoIndex;  // only area fills have one
  bool visible = false;
  bool firstFlag = false;   // bit 17 of the instance's modifiers
  bool secondFlag = false;  // bit 18
};

// The instance of a representation item or a drawing block.
struct ItemInstance {
  Entity entity{};
  BatchInstance instance{};
  NodeId node = kNoNode;  // its item reference, once the tree's writer has made one
  bool endsWalk = false;  // the last that one walk of its owner has placed
};

// What was placed for one product occurrence, one drawing view, or one set under one occurrence.
//
// There is a record for every occurrence, and most hold a few items and nothing else. All the rest
// takes no room until it is used, and the lookups build their indices when they are first asked.
class PartRecord {
 public:
  // For each markup its instance, followed by that of its companion mesh if it has one.
  using MarkupInstances = std::map<Entity, std::vector<BatchInstance>>;

  PartRecord();
  ~PartRecord();

  // In the order of placement. An entity that was placed twice is listed twice, and so is a drawing
  // block with a companion mesh.
  std::span<const ItemInstance> Items() const { return items_; }
  std::span<ItemInstance> Items() { return items_; }

  // An owner inside a shared subassembly is walked once for each use of that. Each call gives the
  // items of the next such walk, and none after the last.
  std::span<ItemInstance> TakeNextWalk();

  const MarkupInstances& Markups() const;

  // The area fills, hatches and pictures of the next walk, as TakeNextWalk gives its items.
  std::span<const BatchInstance> TakeNextFills();

  // The newest item reference of an item, or kNoNode.
  NodeId FindItemNode(Entity item) const;

  // The newest instance of the B-rep model that has this B-rep data, or key 0. An occurrence also
  // knows those that lie in the sets of its part.
  Store::InstanceKey FindBrepInstance(Entity brepData) const;

  void AddItem(Entity item, const BatchInstance& instance);
  void AddBrepInstance(Entity brepData, Store::InstanceKey key);
  void EndWalk();

  // Those of one walk.
  void AddFills(std::vector<BatchInstance> fills);

  // Replaces what the record held for the markup.
  void SetMarkup(Entity markup, std::vector<BatchInstance> instances);

 private:
  struct BrepInstance {
    Entity entity;
    Store::InstanceKey key;
  };
  struct Extras;

  Extras& GetExtras() const;

  std::vector<ItemInstance> items_;
  size_t takenItems_ = 0;
  std::vector<BrepInstance> breps_;
  mutable std::unique_ptr<Extras> extras_;
};

}  // namespace ZR
