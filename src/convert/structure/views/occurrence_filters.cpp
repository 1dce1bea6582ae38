#include "convert/structure/views/occurrence_filters.h"

#include <algorithm>

#include "host/records/references.h"
#include "host/records/root_base.h"

namespace ZR {
namespace {

struct NamedFilter {
  explicit NamedFilter(Entity filter) : base(filter), data(filter) {}

  // Only filters that list layers are ever alike.
  bool IsLike(const NamedFilter& other) const {
    const LayerFilterData& mine = data->layerFilter;
    const LayerFilterData& theirs = other.data->layerFilter;
    return !mine.Layers().empty() && std::ranges::equal(mine.Layers(), theirs.Layers()) &&
           mine.isInclusive == theirs.isInclusive && data->isActive == other.data->isActive &&
           HostText(base->name) == HostText(other.base->name);
  }

  HostRecord<RootBaseData> base;
  HostRecord<FilterData> data;
};

}  // namespace

void OccurrenceFilters::Queue(const ProductOccurrenceHolder& occurrence, NodeId node) {
  const Entity entity = occurrence.GetEntity();
  const OccurrencePlace place = occurrence.place;
  const auto queue = [&](Entity filter, bool fromList) {
    if (!filter) return;
    context_.occurrenceTasks.emplace_back([this, filter, entity, node, place, fromList] {
      return WriteOccurrenceFilters(filter, entity, node, place, fromList);
    });
  };
  queue(occurrence->filter, /*fromList=*/false);
  for (const Entity filter : occurrence->Filters()) queue(filter, /*fromList=*/true);
}

Status OccurrenceFilters::WriteOccurrenceFilters(Entity entity, Entity occurrence, NodeId node,
                                                 OccurrencePlace place, bool fromList) {
  const auto [base, data] = NamedFilter(entity);
  if (!base || !data) return Status::Error;

  const std::span<const uint32_t> layers = data->layerFilter.Layers();
  OccurrenceFilter filter = {.fromList = fromList,
                             .name = std::string(HostText(base->name)),
                             .filterFlag = data->isActive == 1,
                             .layerFlag = data->layerFilter.isInclusive == 1,
                             .layers = {layers.begin(), layers.end()},
                             .entityFlag = data->entityFilter.isInclusive == 1,
                             .index = writtenCount_++};
  for (const Entity reference : data->entityFilter.References())
    AppendNodes(reference, place, filter.nodes);
  lastWritten_[entity] = {filter.index, occurrence};
  if (place != kNoPlace) placedIndices_[{entity, place}] = filter.index;
  context_.Tree().AddFilter(node, std::move(filter));
  return Status::Ok;
}

// An occurrence has one node in each use of a subassembly, and the filter names that of its own;
// an item has a reference under every occurrence of its part.
void OccurrenceFilters::AppendNodes(Entity reference, OccurrencePlace place,
                                    std::vector<NodeId>& nodes) const {
  const Entity target = HostRecord<EntityReferenceData>(reference)->entity;
  const EntityType type = TypeOf(target);
  if (type == EntityType::ProductOccurrence) {
    if (const NodeId node = context_.NodeWithin(target, place); node != kNoNode)
      nodes.push_back(node);
  } else if (type != EntityType::Unknown) {
    const std::span<const NodeId> references = context_.nodes.ReferencesTo(target);
    nodes.insert(nodes.end(), references.begin(), references.end());
  }
}

void OccurrenceFilters::AppendIndices(Entity filter, OccurrencePlace place,
                                      std::vector<uint32_t>& indices) const {
  if (const auto placed = placedIndices_.find({filter, place}); placed != placedIndices_.end()) {
    indices.push_back(placed->second);
    return;
  }
  if (const auto known = lastWritten_.find(filter); known != lastWritten_.end()) {
    indices.push_back(IndexWithin(filter, known->second, place));
    return;
  }
  const NamedFilter wanted(filter);
  for (const auto& [candidate, last] : lastWritten_) {
    if (wanted.IsLike(NamedFilter(candidate)))
      indices.push_back(IndexWithin(candidate, last, place));
  }
}

// A filter written for several occurrences keeps the number written last. When the occurrence that
// it was written for last has uses inside the view's own, the last of those is the view's: a view
// of one use of a subassembly names the filters of that use.
uint32_t OccurrenceFilters::IndexWithin(Entity filter, const LastWritten& last,
                                        OccurrencePlace within) const {
  const std::span<const NodeIndex::Use> uses = context_.nodes.UsesWithin(last.occurrence, within);
  if (uses.empty()) return last.index;
  const auto placed = placedIndices_.find({filter, uses.back().place});
  return placed != placedIndices_.end() ? placed->second : last.index;
}

}  // namespace ZR
