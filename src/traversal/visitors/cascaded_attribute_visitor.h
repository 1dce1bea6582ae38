#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/owned_entity.h"
#include "traversal/visitor_container.h"
#include "traversal/visitors/cascaded_attributes.h"

namespace ZR {

// Has the host work out which style applies where the walk is. It keeps a stack of the host's
// cascaded-attributes handles, one for each open occurrence, part, item and tessellated face.
class CascadedAttributeVisitor : public VisitorBase {
 public:
  static constexpr std::string_view kName = "CascadedAttribute";

  explicit CascadedAttributeVisitor(VisitorContainer& owner) : VisitorBase(kName, &owner) {}

  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status LeaveProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status EnterPartDefinition(const PartDefinitionHolder& part) override;
  Status LeavePartDefinition(const PartDefinitionHolder& part) override;
  Status EnterRepresentationItem(const RepresentationItemHolder& item) override;
  Status LeaveRepresentationItem(const RepresentationItemHolder& item) override;
  Status EnterTessFace(const TessFaceView& face) override;
  Status LeaveTessFace(const TessFaceView& face) override;

  // Each push adds one entry, whatever the host answers, and takes one Pop.
  virtual void Push(Entity entity);
  virtual void PushWithEntityReference(Entity occurrence);
  virtual void PushDrawingBlock(Entity block, uint32_t entityIndex);
  virtual void Pop();

  // The one object for what the handle says: equal attributes have the same address, and it stays
  // valid as long as the visitor.
  const CascadedAttributes& InternAttributes(Entity handle);

  // Sets `out` to the interned attributes of the top entry. With `useLinks`, the best active entity
  // reference to `entity`, or to anything when that is null, is applied on top of them; `out` is
  // null when that reference is on topology or can't be read. Fails only before the first push.
  Status ResolveAttributes(const CascadedAttributes*& out, Entity entity, bool useLinks);

  // Whether an entity reference of a removed occurrence has named the entity.
  bool IsRemovedTarget(Entity entity) const { return removedTargets_.contains(entity); }

 protected:
  // Called with the new top handle when an item or a face has been pushed.
  virtual void OnAttributesPushed(Entity /*handle*/) {}

  // The representation item that the walk is in, or null.
  Entity GetCurrentItem() const { return currentItem_; }

 private:
  struct NewEntry {
    Entity handle;
    Entity father;
  };

  NewEntry PushHandle();
  Entity Top() const { return stack_.back().Get(); }
  bool HasOwnEntry(const TessFaceView& face) const;
  void NoteRemovedTarget(Entity reference);
  const CascadedAttributes* ApplyReference(Entity reference);

  std::vector<OwnedCascadedAttributes> stack_;  // Over a root handle, from the first push on.
  Entity currentItem_;
  std::unordered_set<Entity> removedTargets_;
  std::unordered_set<CascadedAttributes, CascadedAttributes::Hash> interned_;
  // The latest interned, newest first. Most faces repeat their item's, and an item's alternate with
  // those of the occurrence and part around it.
  std::array<const CascadedAttributes*, 4> recentlyInterned_{};
};

}  // namespace ZR
