#pragma once

#include <span>
#include <vector>

#include "convert/structure/tree/node_id.h"
#include "traversal/entity_tables.h"

namespace ZR {

// The nodes that have been made for host entities.
class NodeIndex {
 public:
  // The assembly node of the model file, an occurrence, a set, a sheet or a drawing view. An entity
  // that is met again has the node made last, and none if it then got none.
  void SetNode(Entity entity, NodeId node) { nodes_[entity] = node; }
  NodeId NodeOf(Entity entity) const { return Lookup(nodes_, entity); }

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

  static NodeId Lookup(const Map& map, Entity entity) {
    const auto found = map.find(entity);
    return found != map.end() ? found->second : kNoNode;
  }

  Map nodes_;
  Map definitions_;
  EntityMap<std::vector<NodeId>> references_;
};

}  // namespace ZR
