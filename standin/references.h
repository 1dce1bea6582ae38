#pragma once

#include <vector>

#include "standin/object.h"

namespace ZR::StandIn {

// Its graphics are meant for its target.
struct EntityReference : Kind<EntityType::EntityReference> {
  Entity target;
  Entity coordinateSystem;
};

// What a markup or a view is linked to.
struct LinkedItem : Kind<EntityType::LinkedItem, EntityReference> {
  Entity targetOccurrence;
  Entity secondOccurrence;
};

struct ReferenceOnTopology : Kind<EntityType::ReferenceOnTopology> {
  EntityType topologyType = EntityType::Face;
  Entity brepData;
  std::vector<uint32_t> indices;  // The face; for an edge or a coedge then its loop and coedge.
};

struct ReferenceOnCsysItem : Kind<EntityType::ReferenceOnCsysItem> {
  Entity coordinateSystem;
};

EntityReference& AddReference(Entity target, std::optional<Graphics> graphics = {});
LinkedItem& AddLinkedItem(Entity target, Entity targetOccurrence = {});
ReferenceOnTopology& AddTopologyReference(Entity brepData, EntityType topologyType,
                                          std::vector<uint32_t> indices);

}  // namespace ZR::StandIn
