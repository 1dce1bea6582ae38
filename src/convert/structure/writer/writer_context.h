// What the parts of a ModelTreeWriter share.

#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "convert/structure/id_record.h"
#include "convert/structure/tree/model_tree.h"
#include "convert/structure/writer/instance_batches.h"
#include "convert/structure/writer/node_index.h"
#include "convert/structure/writer/owner_stack.h"
#include "convert/structure/writer/writer_settings.h"
#include "host/host_record.h"
#include "host/records/topology.h"
#include "traversal/visitor_container.h"

namespace ZR {

class InstanceTreeBuilder;
class Logger;
class MaterialResolver;
class TransformationVisitor;

// The representation item that the walk is in.
struct CurrentItem {
  Entity entity{};
  // kNoNode when the item's part has been written before. After an item has been left this still
  // names it, until its part is left too.
  NodeId node = kNoNode;
  HostRecord<TopologyOwnersManager> topologyOwners;
  double topologyScale = 1;  // from the units of its curves and surfaces to the model's
  uint32_t faceIndex = 0;
  uint32_t edgeIndex = 0;
};

// Work that has to wait until all nodes exist. Its status stops nothing.
using DeferredTask = std::function<Status()>;

struct WriterContext {
  WriterContext(VisitorContainer& owner, ModelTree& tree, Logger& log,
                const TreeWriterSettings& wanted)
      : settings(wanted),
        logger(log),
        container(owner),
        mainTree(tree),
        placement(owner),
        styles(owner) {}

  // The tree that nodes go to.
  ModelTree& Tree() { return partTree ? *partTree : mainTree; }

  // Whether each part gets a tree of its own, in a model of its own.
  bool IsPerPart() const;

  // What the first pass has placed for the occurrence at a place, or null.
  PartRecord* FindPartRecord(OccurrencePlace place) const;

  // The same for a drawing view under the occurrence at a place, and for an occurrence at the place
  // where it was placed last.
  PartRecord* FindViewRecord(Entity view, OccurrencePlace place) const;
  PartRecord* FindPartRecord(Entity occurrence) const;

  // Of an occurrence that something inside the occurrence at `within` names: its node and what was
  // placed through it where the walk met it inside, or else where it was met last.
  NodeId NodeWithin(Entity occurrence, OccurrencePlace within) const;
  PartRecord* FindPartRecordWithin(Entity occurrence, OccurrencePlace within) const;

  // The placement of the entity that was entered last, in its parent.
  Matrix4 CurrentMatrix() const;

  const TreeWriterSettings settings;
  Logger& logger;
  VisitorContainer& container;
  ModelTree& mainTree;
  std::optional<ModelTree> partTree;  // while a part with a model of its own is walked

  // Each of these may be missing.
  Store::Model* model = nullptr;
  InstanceTreeBuilder* builder = nullptr;
  std::vector<IdRecord>* idRecords = nullptr;
  Peer<TransformationVisitor> placement;
  Peer<MaterialResolver> styles;

  NodeIndex nodes;
  OwnerStack owners;
  CurrentItem item;
  InstanceBatches batches;

  // Run in this order when the model file is left, after the batches have become nodes.
  std::vector<DeferredTask> occurrenceTasks;
  std::vector<DeferredTask> viewTasks;
};

}  // namespace ZR
