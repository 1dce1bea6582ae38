#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "host/entity.h"

namespace ZR {

// An entity reference of an occurrence that is being walked. It is active while the walk is inside
// its target.
struct LinkRecord {
  static constexpr uint32_t kInactive = 0xFFFFFFFF;

  uint32_t creationDepth = 0;        // The depth of the occurrence that has the reference.
  uint32_t activeDepth = kInactive;  // The occurrence depth at which the target was entered.
  Entity reference;
  Entity target;
};

// The link records of the open occurrences. Of the active records the best is the one from the
// outermost occurrence, then the one activated deepest, then the earliest.
//
// Records of one target are activated together and the earliest outlives the others, so no later
// one can ever be the best: the table keeps one record for each target. Only Add allocates.
class LinkTable {
 public:
  // `depth` is not below that of any record in the table.
  void Add(uint32_t depth, Entity reference, Entity target);

  // Drops the records that were added at `depth` or deeper.
  void RemoveFrom(uint32_t depth);

  void Activate(Entity target, uint32_t depth);
  void Deactivate(Entity target);

  // The best active record of `target`, or of any target when that is null. Null when there is
  // none; otherwise valid until the record is removed.
  const LinkRecord* FindBest(Entity target) const;

  bool IsEmpty() const { return order_.empty(); }

 private:
  struct Entry;
  struct IsBetter {
    bool operator()(const Entry* a, const Entry* b) const;
  };
  using Ranking = std::set<const Entry*, IsBetter>;

  struct Entry {
    LinkRecord record;
    size_t position = 0;        // In order_.
    Ranking::node_type parked;  // The entry's node of active_, kept here while it is inactive.
  };

  void Park(Entry& entry);

  std::unordered_map<Entity, Entry> byTarget_;
  std::vector<Entity> order_;
  Ranking active_;
};

}  // namespace ZR
