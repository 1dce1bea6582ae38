/*
 * Writes part definitions, their sets and their representation items, either into the main tree or
 * into a tree for each part. In the main tree LinkPart makes the part node when the first
 * occurrence is entered, and the definition, entered after it, fills that node. newPart_ holds the
 * node between these calls and is cleared on leaving, so a part that is used again is linked but
 * not filled twice. In per-part output the tree is opened on entering the definition, and
 * completed and stored on leaving it.
 */
#include "convert/structure/writer/part_writer.h"

#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/item_references.h"
#include "convert/structure/writer/node_properties.h"

namespace ZR {
namespace {

double TopologyScaleOf(Entity item) {
  // Only an exact brep can have a scale, held in its body's topology context. Everything else gets
  // 1, as does a brep whose context has none.
  if (TypeOf(item) != EntityType::BrepModel) return 1;
  const HostRecord<RiBrepModelData> model(item);
  const HostRecord<BodyData> body(model->brepData);
  const HostRecord<TopologyContextData> topology(body->context);
  return topology->hasScale ? topology->scale : 1;
}

}  // namespace

void PartWriter::LinkPart(NodeId occurrence, Entity part, Entity carrier) {
  ModelTree& tree = context_.Tree();
  NodeId node = context_.nodes.DefinitionOf(part);
  // When two occurrences use one part, the first makes the node and sets newPart_. The second
  // finds the node and only links to it.
  if (node == kNoNode) {
    node = newPart_ = tree.CreatePartNode();
    context_.nodes.SetDefinition(part, node);
  }
  tree.SetPart(occurrence, node);
  WriteFilePath(context_, carrier, node);
  WriteBoundingBox(context_, part, node);
}

void PartWriter::EnterPartDefinition(const PartDefinitionHolder& part) {
  const Entity entity = part.GetEntity();
  NodeId setParent = kNoNode;
  if (!context_.IsPerPart()) {
    setParent = context_.owners.InnermostNode();
    if (newPart_ != kNoNode) {
      WriteLayerStyle(context_, entity, newPart_);
      WriteAttributes(context_, entity, {newPart_});
    }
  } else if (context_.model != nullptr) {
    OpenPartTree(entity);
    setParent = context_.partTree->Root();
  }
  // Runs for every use of the part, also when its node is not new, because sets have nodes of
  // their own under each occurrence.
  AddSetNodes(part->Items(), setParent, part.occurrence);
}

void PartWriter::LeavePartDefinition(const PartDefinitionHolder& part, std::optional<double> unit) {
  // Must come before the tree is stored and reset and before newItems_ is cleared, as it needs all
  // three.
  WriteItemPhysicalProperties();
  if (context_.partTree && context_.model != nullptr) ClosePartTree(part, unit);
  context_.partTree.reset();
  context_.item.node = kNoNode;
  newPart_ = kNoNode;
  newItems_.clear();
}

void PartWriter::OpenPartTree(Entity part) {
  // The tree has to be in the context before any property is written, since the property functions
  // write to the context's current tree.
  ModelTree& tree = context_.partTree.emplace();
  WriteCommonProperties(context_, part, tree.CreateRoot());
  newPart_ = tree.CreatePartNode();
  tree.SetPart(tree.Root(), newPart_);
}

void PartWriter::ClosePartTree(const PartDefinitionHolder& part, std::optional<double> unit) {
  ModelTree& tree = *context_.partTree;
  // Goes over what the part gave the root on opening. If no name is found for the occurrence, the
  // part's name stays.
  WriteCommonProperties(context_, part.occurrence, tree.Root());
  if (unit) tree.SetUnitScale(tree.Root(), *unit);
  // The builder comes after this writer in the shared walk and has not yet handled the end of the
  // part, so it is asked to prepare the record before it is looked up.
  context_.builder->PreparePartRecord();
  if (PartRecord* record = context_.builder->FindPartRecord(context_.owners.InnermostPlace())) {
    for (ItemInstance& item : record->Items()) AddItemReference(context_, tree.Root(), item);
  }
  tree.Write(*context_.model);
}

void PartWriter::AddSetNodes(std::span<const Entity> items, NodeId parent, Entity occurrence) {
  for (const Entity item : items) {
    // Other items get their nodes when they are entered. Sets inside a set are handled by
    // EnterRiSet in the same way, one level at a time.
    if (TypeOf(item) != EntityType::Set) continue;
    const NodeId node = context_.Tree().AddAssembly(parent);
    context_.nodes.SetNode(item, node);
    // SetNode keeps only the latest node of a set. This also records it by place, so that the node
    // under a given occurrence can still be found.
    context_.nodes.AddSetUse(item, {.place = context_.owners.InnermostPlace(), .node = node});
    WriteHostIds(context_, {item, occurrence, node});
  }
}

void PartWriter::EnterRiSet(const RiSetHolder& set) {
  // Sets can be nested, so the matrices form a stack. LeaveRiSet pops its entry before it can
  // return early, which keeps the two in step.
  setMatrices_.push_back(context_.CurrentMatrix());
  AddSetNodes(set->Items(), context_.nodes.NodeOf(set.GetEntity()), set.occurrence);
}

void PartWriter::LeaveRiSet(const RiSetHolder& set) {
  const Matrix4 matrix = setMatrices_.back();
  setMatrices_.pop_back();
  const Entity entity = set.GetEntity();
  const NodeId node = context_.nodes.NodeOf(entity);
  if (node == kNoNode) return;

  WriteAssemblyProperties(context_, entity, node, matrix);
  WriteAttributes(context_, entity, {node});
  InstanceTreeBuilder* builder = context_.builder;
  if (builder == nullptr) return;
  // As with the part record, the builder has not been told of this leave yet in per-part output.
  if (context_.IsPerPart()) builder->PrepareSetRecord(entity);
  if (PartRecord* record = builder->FindSetRecord(entity, context_.owners.InnermostPlace())) {
    WriteItemReferences(context_, record->TakeNextWalk(), node, entity);
  }
}

void PartWriter::EnterRepresentationItem(Entity item, ItemKind kind) {
  const NodeId node = context_.Tree().AddItem(newPart_, kind);
  // Set even without a node, so that nothing of the previous item stays current. Leaving the item
  // releases the topology owners in either case.
  context_.item = {.entity = item,
                   .node = node,
                   .topologyOwners = HostRecord<TopologyOwnersManager>(item),
                   .topologyScale = TopologyScaleOf(item)};
  if (node == kNoNode) return;

  context_.nodes.SetDefinition(item, node);
  newItems_.emplace_back(item, node);
  WriteCommonProperties(context_, item, node);
  WriteAttributes(context_, item, {node});
}

void PartWriter::LeaveRepresentationItem(Entity item) {
  const NodeId node = context_.item.node;
  // Passing isItem lets the Leaves mode compute a box that the host has not stored.
  if (node != kNoNode) WriteBoundingBox(context_, item, node, /*isItem=*/true);
  context_.item.topologyOwners.Release();
}

// This waits for the end of the part: where both passes share one walk, the builder hears of each
// item after the writer.
void PartWriter::WriteItemPhysicalProperties() {
  if (context_.builder == nullptr) return;
  for (const auto& [item, node] : newItems_) {
    if (const auto* properties = context_.builder->FindItemProperties(item)) {
      context_.Tree().SetPhysicalProperties(node, *properties);
    }
  }
}

}  // namespace ZR
