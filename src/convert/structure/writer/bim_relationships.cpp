/*
 * WriteRelationship picks the record type that fits each relationship entity, and WriteAs reads it
 * and has CollectBimRelating turn its elements into members. A complete relationship is attached
 * to the root node. Members are resolved through the node index at that moment, and only as text
 * if no node is found, which is why the nodes have to come first.
 */
#include "convert/structure/writer/bim_relationships.h"

#include <optional>
#include <string>

#include "base/logger.h"
#include "convert/structure/writer/writer_context.h"
#include "host/records/bim.h"
#include "host/records/references.h"

namespace ZR {
namespace {

// An element is named by its node where it has one, and else by the host's two texts.
std::optional<BimMember> ResolveBimEntity(const NodeIndex& nodes, Entity element) {
  const HostRecord<BimRootData> root(element);
  if (!element || !root) return std::nullopt;

  const NodeId node = nodes.NodeOf(HostRecord<EntityReferenceData>(root->reference)->entity);
  // Both texts hold the node's number, so node 12 gives "12" and "12", and the flag tells them
  // from host texts.
  if (node != kNoNode) return BimMember{std::to_string(node), std::to_string(node), true};
  return BimMember{std::string(HostText(root->firstText)), std::string(HostText(root->secondText))};
}

// Works for any record that has relating, related and relatedCount, so the kinds of relationship
// can share it.
std::optional<BimRelationship> CollectBimRelating(const NodeIndex& nodes, BimKind kind,
                                                  const auto& record) {
  std::optional<BimMember> relating = ResolveBimEntity(nodes, record.relating);
  // A null array makes the relationship invalid, while an array with a count of 0 gives one
  // without related members.
  if (!relating || record.related == nullptr) return std::nullopt;

  BimRelationship relationship{kind, std::move(*relating)};
  for (const Entity element : HostArray(record.related, record.relatedCount)) {
    // Null entries are dropped, but an element that can't be resolved rejects the whole
    // relationship: {A, null, B} gives two members, or nothing if B can't be read.
    if (!element) continue;
    std::optional<BimMember> member = ResolveBimEntity(nodes, element);
    if (!member) return std::nullopt;
    relationship.related.push_back(std::move(*member));
  }
  return relationship;
}

template <typename Record>
void WriteAs(BimKind kind, WriterContext& context, Entity entity, NodeId root) {
  const HostRecord<Record> record(entity);
  // A record that can't be read is passed over without a message; the error below is for one that
  // was read but couldn't be resolved.
  if (!record) return;
  if (std::optional<BimRelationship> relationship =
          CollectBimRelating(context.nodes, kind, *record)) {
    context.Tree().AddBimRelationship(root, std::move(*relationship));
  } else {
    context.logger.Log(LogLevel::Error, LogFlag::Error, L"Ignoring invalid relationship");
  }
}

void WriteRelationship(WriterContext& context, Entity entity, NodeId root) {
  switch (TypeOf(entity)) {
    case EntityType::BimContainedInSpatialStructure:
      return WriteAs<BimContainmentData>(BimKind::ContainedInSpatialStructure, context, entity,
                                         root);
    case EntityType::BimAggregates:
      return WriteAs<BimAggregationData>(BimKind::Aggregates, context, entity, root);
    case EntityType::BimFillsElement:
      return WriteAs<BimFillingData>(BimKind::FillsElement, context, entity, root);
    case EntityType::BimVoidsElement:
      return WriteAs<BimVoidingData>(BimKind::VoidsElement, context, entity, root);
    case EntityType::BimSpaceBoundary:
      return WriteAs<BimSpaceBoundaryData>(BimKind::SpaceBoundary, context, entity, root);
    case EntityType::BimConnectsPathElements:
      return WriteAs<BimPathConnectionData>(BimKind::ConnectsPathElements, context, entity, root);
    default: context.logger.Log(LogLevel::Error, LogFlag::Error, L"Ignoring unknown relationship");
  }
}

}  // namespace

void WriteBimRelationships(WriterContext& context, Entity bimData, NodeId root) {
  const HostRecord<BimData> data(bimData);
  // Null data isn't tested for here, so its record has to yield an empty list.
  for (const Entity relationship : data->Relationships())
    WriteRelationship(context, relationship, root);
}

}  // namespace ZR
