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
  // else the one that IndexWithin gives; or, if no occurrence has it, those that it gives for all
  // filters like it.
  void AppendIndices(Entity filter, OccurrencePlace place, std::vector<uint32_t>& indices) const;

 private:
  // The number written last for a filter, and the occurrence that it was written for.
  struct LastWritten {
    uint32_t index = 0;
    Entity occurrence{};
  };

  Status WriteOccurrenceFilters(Entity filter, Entity occurrence, NodeId node,
                                OccurrencePlace place, bool fromList);
  void AppendNodes(Entity reference, OccurrencePlace place, std::vector<NodeId>& nodes) const;
  uint32_t IndexWithin(Entity filter, const LastWritten& last, OccurrencePlace within) const;

  WriterContext& context_;
  std::map<Entity, LastWritten> lastWritten_;
  // A filter of a shared subassembly is written once for each use, at that use's place.
  std::unordered_map<EntityAtPlace, uint32_t, EntityAtPlace::Hash> placedIndices_;
  uint32_t writtenCount_ = 0;
};

}  // namespace ZR
