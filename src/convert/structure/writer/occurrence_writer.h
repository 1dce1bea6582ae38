#pragma once

#include <vector>

#include "convert/structure/writer/part_writer.h"
#include "convert/structure/writer/writer_context.h"
#include "traversal/entity_tables.h"
#include "traversal/holders.h"

namespace ZR {

class PartNamer;

// Makes and fills the nodes of product occurrences. An occurrence gets its node together with its
// siblings, when their father is entered.
class OccurrenceWriter {
 public:
  // Only per-part output has a namer.
  OccurrenceWriter(WriterContext& context, PartWriter& parts, PartNamer* namer)
      : context_(context), parts_(parts), namer_(namer) {}

  void AddRoots(const ModelFileHolder& modelFile, NodeId root);

  // True the first time that an occurrence is entered, at any place.
  bool IsFirstVisit(Entity occurrence) { return visited_.insert(occurrence).second; }

  // On entering: the nodes of its sons, the link to its part, and its attributes.
  Status Begin(const ProductOccurrenceHolder& occurrence, NodeId node);

  // On leaving: its properties, its layers and the references to the items placed at its place.
  void Finish(const ProductOccurrenceHolder& occurrence, const OwnerStack::Owner& owner);

 private:
  void AddNode(Entity occurrence, Entity idContext, NodeId parent, ConfigurationBits bits);
  void AddSons(const ProductOccurrenceHolder& occurrence, NodeId node);
  Status WriteInheritedAttributes(const ProductOccurrenceHolder& occurrence, NodeId node,
                                  bool hasPart);

  WriterContext& context_;
  PartWriter& parts_;
  PartNamer* namer_;
  EntitySet visited_;
  std::vector<Entity> sons_;  // reused
};

}  // namespace ZR
