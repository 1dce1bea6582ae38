#pragma once

#include <span>
#include <utility>
#include <vector>

#include "convert/structure/writer/writer_context.h"
#include "traversal/holders.h"

namespace ZR {

// Makes the nodes of part definitions, their items and their sets. The walk enters a part under
// every occurrence that uses it. The part and its items get nodes the first time only; a set gets
// one each time, under the occurrence.
class PartWriter {
 public:
  explicit PartWriter(WriterContext& context) : context_(context) {}

  // Links an occurrence's node to the node of its part, which is about to be entered. `carrier` is
  // the occurrence whose record names the part.
  void LinkPart(NodeId occurrence, Entity part, Entity carrier);

  // The node of the part that is about to be entered or is open, if that is the first time.
  NodeId NewPartNode() const { return newPart_; }

  void EnterPartDefinition(const PartDefinitionHolder& part);

  // A part with a model of its own has its tree written now, with that unit if there is one.
  void LeavePartDefinition(const PartDefinitionHolder& part, std::optional<double> unit);

  void EnterRiSet(const RiSetHolder& set);
  void LeaveRiSet(const RiSetHolder& set);

  void EnterRepresentationItem(Entity item, ItemKind kind);
  void LeaveRepresentationItem(Entity item);

 private:
  void OpenPartTree(Entity part);
  void ClosePartTree(const PartDefinitionHolder& part, std::optional<double> unit);
  void AddSetNodes(std::span<const Entity> items, NodeId parent, Entity occurrence);
  void WriteItemPhysicalProperties();

  WriterContext& context_;
  NodeId newPart_ = kNoNode;
  std::vector<std::pair<Entity, NodeId>> newItems_;
  std::vector<Matrix4> setMatrices_;  // of the open sets
};

}  // namespace ZR
