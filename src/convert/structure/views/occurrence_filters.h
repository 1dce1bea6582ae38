#pragma once

#include <cstdint>
#include <map>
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

  // Appends the number of a view's filter or, if no occurrence has it, those of all like it.
  void AppendIndices(Entity filter, std::vector<uint32_t>& indices) const;

 private:
  Status WriteOccurrenceFilters(Entity filter, NodeId node, OccurrencePlace place, bool fromList);
  void AppendNodes(Entity reference, OccurrencePlace place, std::vector<NodeId>& nodes) const;

  WriterContext& context_;
  std::map<Entity, uint32_t> indices_;
  uint32_t writtenCount_ = 0;
};

}  // namespace ZR
