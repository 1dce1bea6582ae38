/*
 * Keeps a stack of owners over one shared list of items, in which each owner's items start at its
 * `firstItem`. The innermost owner's items therefore always reach to the end of the list.
 */
#include "convert/structure/instances/collection_stack.h"

#include <utility>

namespace ZR {

void CollectionStack::Open(MeshCollection* meshes) {
  owners_.push_back({.meshes = meshes, .firstItem = items_.size()});
}

void CollectionStack::Close() {
  if (IsEmpty()) return;
  // Must come before the pop, since it reads where this owner's items start.
  ClearItems();
  owners_.pop_back();
}

void CollectionStack::Keep(const CollectedMesh& mesh) {
  if (!IsEmpty() && owners_.back().meshes != nullptr) owners_.back().meshes->push_back(mesh);
}

std::optional<CollectedMesh> CollectionStack::Recall(Entity entity) {
  if (IsEmpty() || owners_.back().meshes == nullptr) return std::nullopt;
  Owner& owner = owners_.back();
  const MeshCollection& meshes = *owner.meshes;
  // The position moves only on a match. With A, B and C kept, recalling B skips A for good, a
  // failed search for A changes nothing, and C is still found.
  for (size_t position = owner.nextMesh; position < meshes.size(); ++position) {
    if (meshes[position].entity != entity) continue;
    owner.nextMesh = position + 1;
    return meshes[position];
  }
  return std::nullopt;
}

void CollectionStack::Add(PendingItem item) {
  if (!IsEmpty()) items_.push_back(std::move(item));
}

// The next Add may move the items and invalidate this view.
std::span<const PendingItem> CollectionStack::Items() const {
  if (IsEmpty()) return {};
  return std::span(items_).subspan(owners_.back().firstItem);
}

void CollectionStack::ClearItems() {
  if (!IsEmpty()) items_.resize(owners_.back().firstItem);
}

}  // namespace ZR
