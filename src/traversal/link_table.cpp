/*
 * Keeps one entry for each target in a hash map, whose entries stay put when it grows, and ranks
 * the active ones in a set of pointers to them. An entry's set node is either in the ranking or
 * parked in the entry, so activation moves a node and allocates nothing. Targets are also listed
 * in the order of adding, which lets removal work from the back.
 */
#include "traversal/link_table.h"

#include <tuple>
#include <utility>

namespace ZR {

// At equal creation depth, a record activated at depth 5 comes before one at depth 3. The position
// settles ties, so no two entries compare equal and the set refuses none.
bool LinkTable::IsBetter::operator()(const Entry* a, const Entry* b) const {
  // The active depths change sides: there the higher wins.
  return std::tie(a->record.creationDepth, b->record.activeDepth, a->position) <
         std::tie(b->record.creationDepth, a->record.activeDepth, b->position);
}

void LinkTable::Add(uint32_t depth, Entity reference, Entity target) {
  if (!target) return;  // Nothing could ever activate it.
  const auto [place, isNew] = byTarget_.try_emplace(target);
  if (!isNew) return;

  Entry& entry = place->second;
  entry.record = {.creationDepth = depth, .reference = reference, .target = target};
  entry.position = order_.size();
  // Inserting and extracting at once makes the node that later activations reuse; the entry ends
  // up outside the ranking.
  entry.parked = active_.extract(active_.insert(&entry).first);
  order_.push_back(target);
}

void LinkTable::RemoveFrom(uint32_t depth) {
  while (!order_.empty()) {
    const auto last = byTarget_.find(order_.back());
    if (last->second.record.creationDepth < depth) return;
    // Without this the ranking would keep a pointer to an erased entry.
    Park(last->second);
    byTarget_.erase(last);
    order_.pop_back();
  }
}

void LinkTable::Activate(Entity target, uint32_t depth) {
  const auto found = byTarget_.find(target);
  if (found == byTarget_.end()) return;

  Entry& entry = found->second;
  Park(entry);  // Its rank must not change while it is in the ranking.
  entry.record.activeDepth = depth;
  active_.insert(std::move(entry.parked));
}

void LinkTable::Deactivate(Entity target) {
  if (const auto found = byTarget_.find(target); found != byTarget_.end()) Park(found->second);
}

const LinkRecord* LinkTable::FindBest(Entity target) const {
  if (active_.empty()) return nullptr;
  if (!target) return &(*active_.begin())->record;

  const auto found = byTarget_.find(target);
  if (found == byTarget_.end()) return nullptr;
  const LinkRecord& record = found->second.record;
  return record.activeDepth != LinkRecord::kInactive ? &record : nullptr;
}

void LinkTable::Park(Entry& entry) {
  if (entry.record.activeDepth == LinkRecord::kInactive) return;
  // The set finds the entry by its rank, so the depth may be reset only after the extraction.
  entry.parked = active_.extract(&entry);
  entry.record.activeDepth = LinkRecord::kInactive;
}

}  // namespace ZR
