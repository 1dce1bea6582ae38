/*
 * Makes the nodes of occurrences in one step and fills them in another. Begin runs when an
 * occurrence is entered and makes nodes for its sons, which wait on the owner stack until the walk
 * enters each son. Finish runs on leaving, when the part below has been walked and its items can
 * be referred to. The nodes must be made in the order in which the walk enters the sons, or they
 * would go to the wrong ones.
 */
#include "convert/structure/writer/occurrence_writer.h"

#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/per_part/part_namer.h"
#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/item_references.h"
#include "convert/structure/writer/node_properties.h"
#include "traversal/seen_set.h"
#include "traversal/walks/occurrences.h"

namespace ZR {
namespace {

ConfigurationBits BitsOfFlags(uint32_t productFlags) {
  return {.configuration = (productFlags & ProductFlag::kConfiguration) != 0,
          .selected = (productFlags & ProductFlag::kDefault) != 0};
}

// The end of the chain of prototypes, which is the occurrence itself when it has none. Null when
// the chain can't be read.
Entity LastPrototype(const ProductOccurrenceHolder& occurrence) {
  Entity last = occurrence.GetEntity();
  SeenSet<Entity> seen;
  // Each step moves one link on, so for A with prototype B and B with prototype C the result is C.
  // A ring ends the loop at the first link that was already seen.
  for (Entity next = occurrence->prototype; next && seen.Insert(next);) {
    const HostRecord<ProductOccurrenceData> link(next);
    if (!link) return {};
    last = std::exchange(next, link->prototype);
  }
  return last;
}

}  // namespace

void OccurrenceWriter::AddNode(Entity occurrence, Entity idContext, NodeId parent,
                               ConfigurationBits bits) {
  const NodeId node = context_.Tree().AddAssembly(parent, bits);
  // For a shared subassembly this replaces the node of the previous use. The owner stack keeps the
  // node of each use apart, and the owner must already be on it, or the node would go to the one
  // outside.
  context_.nodes.SetNode(occurrence, node);
  context_.owners.AddSonNode(node);
  WriteHostIds(context_, {occurrence, idContext, node});
}

void OccurrenceWriter::AddRoots(const ModelFileHolder& modelFile, NodeId root) {
  for (const Entity occurrence : modelFile->Occurrences()) AddNode(occurrence, {}, root, {});
}

void OccurrenceWriter::AddSons(const ProductOccurrenceHolder& occurrence, NodeId node) {
  sons_.clear();
  CollectSons(occurrence, sons_);
  for (const Entity entity : sons_) {
    const ProductOccurrenceHolder son(entity);
    // A node for a son that the walk does not enter would be taken by the next sibling, and every
    // later one would be off by one.
    if (!IsSonToWalk(son)) continue;
    // With a builder the bits come from the first pass, otherwise from the son's own product
    // flags.
    const ConfigurationBits bits = context_.builder != nullptr
                                       ? context_.builder->GetOccurrenceFlags(entity)
                                       : BitsOfFlags(son->productFlags);
    // Hosts expect the grandfather as the context of an occurrence.
    AddNode(entity, occurrence.father, node, bits);
  }
}

Status OccurrenceWriter::Begin(const ProductOccurrenceHolder& occurrence, NodeId node) {
  AddSons(occurrence, node);

  Entity part;
  Entity carrier;
  if (const Status status = FindPartDefinition(occurrence, part, &carrier); Failed(status)) {
    return status;
  }
  // Comes before the attributes, because LinkPart may make the part node that
  // WriteInheritedAttributes then writes to. In per-part output the node names the part's file
  // instead of being linked to a part node.
  if (part && !context_.IsPerPart()) {
    parts_.LinkPart(node, part, carrier);
  } else if (part && namer_ != nullptr) {
    context_.Tree().SetPartFileName(node, namer_->MakePartName(occurrence.GetEntity()));
  }
  if (!context_.settings.attributes) return Status::Ok;
  return WriteInheritedAttributes(occurrence, node, static_cast<bool>(part));
}

// Of attributes with one title, the occurrence has the nearest along its prototypes and external
// data. A link without a prototype stands for the part's own file, and its attributes for the part.
Status OccurrenceWriter::WriteInheritedAttributes(const ProductOccurrenceHolder& occurrence,
                                                  NodeId node, bool hasPart) {
  TitleSet titles;
  WriteAttributes(context_, occurrence.GetEntity(), {node}, &titles);

  SeenSet<Entity> seen;
  for (Entity next = NextLink(*occurrence); next && seen.Insert(next);) {
    const HostRecord<ProductOccurrenceData> link(next);
    if (!link) return link.Status();
    // With a part, a link that has no prototype gives its attributes to the part node, without the
    // occurrence's set of titles. This happens only while that node is new, so further uses of the
    // part don't write them again.
    if (link->prototype || !hasPart) {
      WriteAttributes(context_, next, {node}, &titles);
    } else if (parts_.NewPartNode() != kNoNode) {
      WriteAttributes(context_, next, {parts_.NewPartNode()});
    }
    next = NextLink(*link);
  }
  return Status::Ok;
}

void OccurrenceWriter::Finish(const ProductOccurrenceHolder& occurrence,
                              const OwnerStack::Owner& owner) {
  const Entity entity = occurrence.GetEntity();
  const NodeId node = owner.node;
  WriteAssemblyProperties(context_, entity, node, owner.matrix);
  for (const Entity layerEntity : occurrence->Layers()) {
    const HostRecord<LayerData> layer(layerEntity);
    if (layer) context_.Tree().AddLayer(node, layer->layer, HostText(layer->name));
  }
  // The item nodes are made while the part is walked, so the references have to wait until now. In
  // per-part output they go into the part's own tree when it is closed.
  if (PartRecord* record = context_.FindPartRecord(owner.place); record && !context_.IsPerPart()) {
    WriteItemReferences(context_, record->Items(), node, entity);
  }
  WriteFilePath(context_, LastPrototype(occurrence), node);
}

}  // namespace ZR
