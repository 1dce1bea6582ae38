#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "convert/geometry/built_item.h"
#include "host/entity.h"
#include "traversal/holders.h"
#include "zr/store/scene.h"

namespace ZR {

// What the first walk built for one item, and all its later placements share.
struct CollectedMesh {
  Entity entity{};
  Store::MeshKey mesh = Store::kEmptyMesh;
  Store::MeshKey companion = Store::kEmptyMesh;  // the second mesh of a markup or a drawing block
  uint32_t modifiers = 0;
  Box3d box{};
  Box3d secondBox{};
};

// The meshes of a part definition or a set, in the order of the walk.
using MeshCollection = std::vector<CollectedMesh>;

// An item as one walk of its owner met it. It becomes an instance when the owner is left.
struct PendingItem {
  struct Markup {
    Matrix4 globalMatrix{};
    Box3d secondBox{};
    OccurrencePlace place = kNoPlace;  // of the occurrence through which it is placed
  };

  Entity entity{};
  Entity brepData{};  // of a B-rep model
  Store::InstanceRecord instance{};
  Matrix4 localMatrix{};
  Box3d worldBox{};
  std::unique_ptr<Markup> markup{};  // of a markup
  std::unique_ptr<MarkupRemainder> companion{};
};

// The occurrences, part definitions, sets and drawing views that are being walked, each with the
// items met in it. An item belongs to the innermost of them. Opening one allocates nothing.
class CollectionStack {
 public:
  bool IsEmpty() const { return owners_.empty(); }

  // `meshes` is the collection of an owner that may be walked again; it must outlive Close.
  void Open(MeshCollection* meshes = nullptr);
  void Close();

  // On the owner's first walk: adds a mesh to its collection, if it has one.
  void Keep(const CollectedMesh& mesh);

  // On a later walk: the next kept mesh of that entity, if any. Items that the host failed to
  // deliver on either walk don't put the others out of step.
  std::optional<CollectedMesh> Recall(Entity entity);

  // The items of the innermost owner.
  void Add(PendingItem item);
  std::span<const PendingItem> Items() const;
  void ClearItems();

 private:
  struct Owner {
    MeshCollection* meshes = nullptr;
    size_t nextMesh = 0;
    size_t firstItem = 0;
  };

  std::vector<Owner> owners_;
  std::vector<PendingItem> items_;  // of all owners, the innermost last
};

}  // namespace ZR
