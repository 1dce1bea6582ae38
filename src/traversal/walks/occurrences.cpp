/*
 * Resolves what an occurrence inherits by following handles from record to record. CollectSons and
 * FindPartInChain move along NextLink, while FindPartDefinition and FindOccurrenceLocation treat
 * external data as a step of its own. Each search keeps a set of the links it has followed, so a
 * chain that closes on itself ends instead of looping.
 */
#include "traversal/walks/occurrences.h"

#include "traversal/seen_set.h"

namespace ZR {
namespace {

// The owner counts only together with a part: after a vain search it is merely the last occurrence
// read.
struct PartAndOwner {
  Entity part;
  Entity owner;
};

// Looks at the occurrence itself and along the chain that starts with its prototype.
Status FindPartInChain(Entity entity, const ProductOccurrenceData& occurrence,
                       PartAndOwner& found) {
  found = {occurrence.part, entity};
  SeenSet<Entity> seen;
  for (Entity next = occurrence.prototype; !found.part && next && seen.Insert(next);) {
    HostRecord<ProductOccurrenceData> link(next);
    if (!link) return link.Status();
    found = {link->part, next};
    // The next link is copied out before Release, because the record can't be read afterwards.
    next = NextLink(*link);
    if (const Status status = link.Release(); Failed(status)) return status;
  }
  return Status::Ok;
}

}  // namespace

void CollectSons(const ProductOccurrenceHolder& occurrence, std::vector<Entity>& sons) {
  const ProductOccurrenceData* source = &*occurrence;
  HostRecord<ProductOccurrenceData> link;
  SeenSet<Entity> seen;
  while (source->Sons().empty()) {
    // Copied before the Fetch, which refills the very record that `source` points to from the
    // second round on.
    const Entity next = NextLink(*source);
    if (!next || !seen.Insert(next)) return;
    link.Fetch(next);
    source = &*link;
  }
  sons.insert(sons.end(), source->Sons().begin(), source->Sons().end());
}

Status FindPartDefinition(const ProductOccurrenceHolder& occurrence, Entity& part, Entity* owner) {
  PartAndOwner found;
  const ProductOccurrenceData* source = &*occurrence;
  Status status = FindPartInChain(occurrence.GetEntity(), *source, found);

  HostRecord<ProductOccurrenceData> external;
  SeenSet<Entity> seen;
  // Only the sons listed in the record itself count here, not inherited ones. One son is enough to
  // keep the external data out of the search.
  while (!Failed(status) && !found.part && source->Sons().empty()) {
    const Entity next = source->externalData;
    if (!next || !seen.Insert(next)) break;
    external.Fetch(next);
    source = &*external;
    status = FindPartInChain(next, *source, found);
  }

  part = found.part;
  if (part && owner != nullptr) *owner = found.owner;
  return status;
}

Status FindOccurrenceLocation(const ProductOccurrenceData& occurrence, Entity& location) {
  // What is left to try of an occurrence once its external data has given nothing.
  struct Fallback {
    Entity location;
    Entity prototype;
  };
  // A stack, so the innermost external data falls back first. If A has location L and external
  // data B, and B has nothing, A's entry is popped and L is the answer; had B a prototype, that
  // would be tried before L.
  std::vector<Fallback> waiting;
  SeenSet<Entity> seen;
  const auto isNew = [&](Entity link) { return link && seen.Insert(link); };

  HostRecord<ProductOccurrenceData> link;
  for (const ProductOccurrenceData* source = &occurrence;; source = &*link) {
    Fallback fallback{source->location, source->prototype};
    Entity next = source->externalData;
    if (isNew(next)) {
      waiting.push_back(fallback);
    } else {
      while (!fallback.location && !isNew(fallback.prototype)) {
        // Success with nothing found, and `location` keeps the value the caller gave it.
        if (waiting.empty()) return Status::Ok;
        fallback = waiting.back();
        waiting.pop_back();
      }
      if (fallback.location) {
        location = fallback.location;
        return Status::Ok;
      }
      next = fallback.prototype;
    }
    if (const Status status = link.Fetch(next); Failed(status)) return status;
  }
}

}  // namespace ZR
