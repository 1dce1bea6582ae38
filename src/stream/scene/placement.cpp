/*
 * Finds an entry by its instance's key, through an index of pointers that the first search fills
 * from the finished entries.
 */
#include "stream/scene/placement.h"

#include "store/tables/entries.h"

namespace ZR::Store {

InstanceStreamEntry* Placement::FindEntry(InstanceKey key) {
  if (entryIndex.size() < entries.size()) {
    for (InstanceStreamEntry& entry : entries) entryIndex.emplace(entry.instance->key, &entry);
  }
  const auto found = entryIndex.find(key);
  return found != entryIndex.end() ? found->second : nullptr;
}

}  // namespace ZR::Store
