#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "convert/structure/tree/node_id.h"
#include "traversal/entity_tables.h"
#include "traversal/holders.h"

namespace ZR {

// The nodes that have been made for host entities.
class NodeIndex {
 public:
  // The assembly node of the model file, an occurrence, a set, a sheet or a drawing view. An entity
  // that is met again has the node made last, and none if it then got none.
  void SetNode(Entity entity, NodeId node) { nodes_[entity] = node; }
  NodeId NodeOf(Entity entity) const { return Lookup(nodes_, entity); }

  // Each place at which an occurrence was met, with the node that it got there, in the order of the
  // walk. So a view inside one use of a shared subassembly finds the nodes of that use.
  struct Use {
    OccurrencePlace place = kNoPlace;
    NodeId node = kNoNode;
  };
  // Every place is met in its turn, and left after all below it.
  void EnterPlace(OccurrencePlace place) {
    const auto index = static_cast<uint32_t>(place);
    if (place == kNoPlace || index < ends_.size()) return;
    ends_.resize(index + 1, index + 1);
  }
  void LeavePlace(OccurrencePlace place) {
    const auto index = static_cast<uint32_t>(place);
    if (index < ends_.size()) ends_[index] = static_cast<uint32_t>(ends_.size());
  }
  void AddUse(Entity occurrence, const Use& use) {
    if (use.place != kNoPlace) uses_[occurrence].push_back(use);
  }

  // A set has a node under each occurrence of its part, at that occurrence's place.
  void AddSetUse(Entity set, const Use& use) {
    if (use.place != kNoPlace) setUses_[set].push_back(use);
  }
  const Use* FindSetUse(Entity set, OccurrencePlace place) const {
    const std::span<const Use> uses = UsesFrom(setUses_, set, place);
    return !uses.empty() && uses.front().place == place ? &uses.front() : nullptr;
  }

  // The uses of an occurrence that lie inside the occurrence at `within`, itself included, in the
  // order of the walk. Places inside an occurrence follow its own, up to its end.
  std::span<const Use> UsesWithin(Entity occurrence, OccurrencePlace within) const {
    const auto start = static_cast<uint32_t>(within);
    if (start >= ends_.size()) return {};
    const std::span<const Use> uses = UsesFrom(uses_, occurrence, within);
    return uses.first(CountBefore(uses, ends_[start]));
  }
  const Use* FindUseWithin(Entity occurrence, OccurrencePlace within) const {
    const std::span<const Use> uses = UsesWithin(occurrence, within);
    return uses.empty() ? nullptr : &uses.front();
  }

  // The PartNode of a part definition, or the ItemNode of a representation item.
  void SetDefinition(Entity entity, NodeId node) { definitions_[entity] = node; }
  NodeId DefinitionOf(Entity entity) const { return Lookup(definitions_, entity); }

  // The references to an item under all occurrences and sets, in the order of their making.
  void AddReference(Entity item, NodeId reference) { references_[item].push_back(reference); }
  std::span<const NodeId> ReferencesTo(Entity item) const {
    const auto found = references_.find(item);
    return found != references_.end() ? found->second : std::span<const NodeId>();
  }

 private:
  using Map = EntityMap<NodeId>;

  // The uses at `place` or after it.
  static std::span<const Use> UsesFrom(const EntityMap<std::vector<Use>>& map, Entity entity,
                                       OccurrencePlace place) {
    const auto found = map.find(entity);
    if (found == map.end()) return {};
    const std::span<const Use> uses = found->second;
    return uses.subspan(CountBefore(uses, static_cast<uint32_t>(place)));
  }

  // How many of the uses, which are in the order of their places, come before `place`.
  static size_t CountBefore(std::span<const Use> uses, uint32_t place) {
    const auto after = std::ranges::lower_bound(
        uses, place, {}, [](const Use& use) { return static_cast<uint32_t>(use.place); });
    return static_cast<size_t>(after - uses.begin());
  }

  static NodeId Lookup(const Map& map, Entity entity) {
    const auto found = map.find(entity);
    return found != map.end() ? found->second : kNoNode;
  }

  Map nodes_;
  EntityMap<std::vector<Use>> uses_;
  EntityMap<std::vector<Use>> setUses_;
  std::vector<uint32_t> ends_;  // by place, the first place after it and all below it
  Map definitions_;
  EntityMap<std::vector<NodeId>> references_;
};

}  // namespace ZR
