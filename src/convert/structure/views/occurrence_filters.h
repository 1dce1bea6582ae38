#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "convert/structure/writer/writer_context.h"
#include "traversal/holders.h"

namespace ZR {

// The layer and entity filters of the occurrences, and the numbers by which views name them.
class OccurrenceFilters {
 public:
  explicit OccurrenceFilters(WriterContext& context) : context_(context) {}

  // Has the occurrence's filters written at the end of the walk, when all that they name has nodes.
  void Queue(const ProductOccurrenceHolder& occurrence, NodeId node);

  // Appends the number of a view's filter: the one written for the occurrence at the view's place,
  // else the one written last, or, if no occurrence has it, those of all like it.
  void AppendIndices(Entity filter, OccurrencePlace place, std::vector<uint32_t>& indices) const;

 private:
  Status WriteOccurrenceFilters(Entity filter, NodeId node, OccurrencePlace place, bool fromList);
  void AppendNodes(Entity reference, OccurrencePlace place, std::vector<NodeId>& nodes) const;

  WriterContext& context_;
  std::map<Entity, uint32_t> indices_;  // the number written last for each filter
  // A filter of a shared subassembly is written once for each use, at that use's place.
  std::unordered_map<EntityAtPlace, uint32_t, EntityAtPlace::Hash> placedIndices_;
  uint32_t writtenCount_ = 0;
};

}  // namespace ZR
