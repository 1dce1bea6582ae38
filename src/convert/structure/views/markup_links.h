#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "convert/structure/instances/part_record.h"
#include "convert/structure/tree/tree_values.h"
#include "host/status.h"
#include "traversal/holders.h"

namespace ZR {

struct WriterContext;

// Turns the markups that the first pass has placed into batches, which later become geometry nodes.
// A batch lists the faces and edges that its markup refers to, itself or through other markups.
class MarkupLinks {
 public:
  explicit MarkupLinks(WriterContext& context) : context_(context) {}

  // The cascaded value with which a markup is entered is kept until its own occurrence is left: the
  // sons of that are walked after its part's markups.
  void EnterOccurrence() { values_.emplace_back(); }
  void LeaveOccurrence() { values_.pop_back(); }
  void EnterMarkup(Entity markup);

  // Queues a batch for each markup of the record, for a node under `parent`. The place is that of
  // the occurrence through which the markups were placed, kNoPlace for a drawing view.
  void CollectMarkupLinks(const PartRecord& record, NodeId parent, Entity idContext,
                          OccurrencePlace place);

 private:
  // What links need of a B-rep. The host lists it once, however many links lead there.
  struct BrepIndex {
    std::vector<Entity> faces;
    std::unordered_map<Entity, uint32_t> edgePositions;
  };

  uint32_t CascadedValueOf(Entity markup) const;
  std::vector<TopologyLink> ResolveMarkupLinks(const PartRecord& record, Entity markup);
  Status ResolveTopologyReference(const PartRecord& record, Entity reference,
                                  std::vector<TopologyLink>& links);
  Entity FindFace(Entity brepData, uint32_t index);
  std::optional<uint32_t> FindEdgeIndex(Entity brepData, std::span<const uint32_t> path);

  WriterContext& context_;
  std::vector<std::unordered_map<Entity, uint32_t>> values_;  // one for each open occurrence
  std::unordered_map<Entity, BrepIndex> breps_;
};

}  // namespace ZR
