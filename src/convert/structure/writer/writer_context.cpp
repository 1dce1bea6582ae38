/*
 * Forwards lookups to the instance builder, the node index and the transformation visitor. Builder
 * and visitor may both be absent; the answer is then false, null or a default matrix, so callers
 * need no test before asking, only one for a null record afterwards.
 */
#include "convert/structure/writer/writer_context.h"

#include "convert/structure/instances/instance_tree_builder.h"
#include "traversal/visitors/transformation_visitor.h"

namespace ZR {

bool WriterContext::IsPerPart() const { return builder != nullptr && builder->HasPerPartOutput(); }

PartRecord* WriterContext::FindPartRecord(OccurrencePlace place) const {
  return builder != nullptr ? builder->FindPartRecord(place) : nullptr;
}

PartRecord* WriterContext::FindViewRecord(Entity view, OccurrencePlace place) const {
  return builder != nullptr ? builder->FindViewRecord(view, place) : nullptr;
}

PartRecord* WriterContext::FindPartRecord(Entity occurrence) const {
  return builder != nullptr ? builder->FindPartRecord(occurrence) : nullptr;
}

NodeId WriterContext::NodeWithin(Entity occurrence, OccurrencePlace within) const {
  const NodeIndex::Use* use = nodes.FindUseWithin(occurrence, within);
  return use != nullptr ? use->node : nodes.NodeOf(occurrence);
}

PartRecord* WriterContext::FindPartRecordWithin(Entity occurrence, OccurrencePlace within) const {
  // A use carries its own place, which tells repeated placements of one occurrence apart; the
  // entity alone leads only to the last.
  const NodeIndex::Use* use = nodes.FindUseWithin(occurrence, within);
  return use != nullptr ? FindPartRecord(use->place) : FindPartRecord(occurrence);
}

Matrix4 WriterContext::CurrentMatrix() const {
  return placement ? placement->GetCurrentMatrix() : Matrix4();
}

}  // namespace ZR
