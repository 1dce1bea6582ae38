/*
 * Batches are stored by markup, with two indexes beside them: markups_ keeps the order of first
 * arrival, which the hash map doesn't, and placed_ leads from a markup and a place to a position
 * in that markup's list. Add keeps the three in step and Clear empties them together, leaving the
 * annotation items and the shown markups alone. Flush only reads them.
 */
#include "convert/structure/writer/instance_batches.h"

#include <algorithm>

#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/node_properties.h"
#include "convert/structure/writer/writer_context.h"

namespace ZR {

void InstanceBatches::Add(InstanceBatch batch) {
  std::vector<InstanceBatch>& ofMarkup = batches_[batch.entity];
  if (ofMarkup.empty()) markups_.push_back(batch.entity);
  // The size before the push is the index of the new batch. An index stays right when the vector
  // grows, where a pointer might not. If the same pair comes again, the first batch remains the
  // one that Find gives.
  if (batch.place != kNoPlace) placed_.try_emplace({batch.entity, batch.place}, ofMarkup.size());
  ofMarkup.push_back(std::move(batch));
}

std::span<const InstanceBatch> InstanceBatches::Of(Entity markup) const {
  const auto found = batches_.find(markup);
  return found != batches_.end() ? found->second : std::span<const InstanceBatch>();
}

const InstanceBatch* InstanceBatches::Find(Entity markup, OccurrencePlace place) const {
  const auto found = placed_.find({markup, place});
  // The pointer holds only until the next Add for this markup or until Clear.
  return found != placed_.end() ? &batches_.at(markup)[found->second] : nullptr;
}

void InstanceBatches::Flush(WriterContext& context) const {
  for (const Entity markup : markups_) {
    for (const InstanceBatch& batch : Of(markup)) FlushInstanceNodes(context, batch);
  }
}

void InstanceBatches::Clear() {
  markups_.clear();
  batches_.clear();
  placed_.clear();
}

bool InstanceBatches::IsShown(const InstanceBatch& batch) const {
  // Without a set of shown markups, a batch that has no instances counts as hidden.
  return shownMarkups_ ? shownMarkups_->contains(batch.entity)
                       : std::ranges::any_of(batch.instances, &BatchInstance::visible);
}

void InstanceBatches::FlushInstanceNodes(WriterContext& context, const InstanceBatch& batch) const {
  std::vector<InstanceEntry> entries;
  entries.reserve(batch.instances.size());
  for (const BatchInstance& one : batch.instances) {
    entries.push_back({one.key, one.matrix.CopyTo3x4(), one.firstFlag, one.secondFlag});
  }
  ModelTree& tree = context.Tree();
  const NodeId node =
      tree.AddInstances(batch.parent, batch.name, entries, IsShown(batch), batch.markup);
  if (node == kNoNode) return;

  tree.SetCascadedValue(node, batch.cascadedValue);
  WriteHostIds(context, {batch.entity, batch.context, node});
  WritePersistentId(context, batch.entity, {node});
  // The attributes of the annotation items are written before the markup's own, and no title set
  // is passed, so equal titles don't suppress each other here.
  if (const auto items = annotationItems_.find(batch.entity); items != annotationItems_.end()) {
    for (const Entity item : items->second) WriteAttributes(context, item, {node});
  }
  WriteAttributes(context, batch.entity, {node});
}

}  // namespace ZR
