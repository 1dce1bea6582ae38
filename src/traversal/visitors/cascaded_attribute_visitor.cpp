/*
 * Keeps a stack of host handles in step with the walk and turns what they say into shared
 * attribute objects. Enter events push an entry whose father is the entry below, and the matching
 * leave events pop it, so the top describes the place where the walk is. ResolveAttributes() reads
 * that top, or applies a linked reference over it in a temporary handle. Both ways end in
 * InternAttributes(), so callers can compare styles by address.
 */
#include "traversal/visitors/cascaded_attribute_visitor.h"

#include <algorithm>

#include "host/records/references.h"

namespace ZR {
namespace {

OwnedCascadedAttributes CreateHandle() {
  OwnedCascadedAttributes handle;
  Host().KVXMiscCascadedAttributesCreate(handle.Receive());
  return handle;
}

}  // namespace

Status CascadedAttributeVisitor::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  // Has to come before the loop: NoteRemovedTarget() reads the removed flag from the top entry,
  // which must by then be this occurrence's own.
  PushWithEntityReference(occurrence.GetEntity());
  for (Entity reference : occurrence->References()) {
    if (TypeOf(reference) == EntityType::EntityReference) NoteRemovedTarget(reference);
  }
  return Status::Ok;
}

Status CascadedAttributeVisitor::LeaveProductOccurrence(const ProductOccurrenceHolder&) {
  Pop();
  return Status::Ok;
}

Status CascadedAttributeVisitor::EnterPartDefinition(const PartDefinitionHolder& part) {
  Push(part.GetEntity());
  return Status::Ok;
}

Status CascadedAttributeVisitor::LeavePartDefinition(const PartDefinitionHolder&) {
  Pop();
  return Status::Ok;
}

Status CascadedAttributeVisitor::EnterRepresentationItem(const RepresentationItemHolder& item) {
  // Set before the hook runs, so that an override of OnAttributesPushed() already finds the new
  // item in GetCurrentItem().
  currentItem_ = item.GetEntity();
  Push(currentItem_);
  OnAttributesPushed(Top());
  return Status::Ok;
}

Status CascadedAttributeVisitor::LeaveRepresentationItem(const RepresentationItemHolder&) {
  currentItem_ = {};
  Pop();
  return Status::Ok;
}

Status CascadedAttributeVisitor::EnterTessFace(const TessFaceView& face) {
  // A face without an entry of its own leaves the item's on top, and the hook is not called.
  // LeaveTessFace() repeats this test, which keeps pushes and pops in balance.
  if (!HasOwnEntry(face)) return Status::Ok;
  const auto [handle, father] = PushHandle();
  Host().KVXMiscCascadedAttributesPushTessFace(handle, currentItem_, face.GetTess3D().GetEntity(),
                                               &*face, face.GetIndex(), father);
  OnAttributesPushed(handle);
  return Status::Ok;
}

Status CascadedAttributeVisitor::LeaveTessFace(const TessFaceView& face) {
  if (HasOwnEntry(face)) Pop();
  return Status::Ok;
}

void CascadedAttributeVisitor::Push(Entity entity) {
  const auto [handle, father] = PushHandle();
  Host().KVXMiscCascadedAttributesPush(handle, entity, father);
}

void CascadedAttributeVisitor::PushWithEntityReference(Entity occurrence) {
  const auto [handle, father] = PushHandle();
  Host().KVXMiscCascadedAttributesPush(handle, occurrence, father);
  // Goes into the same handle as the call before, so the occurrence still takes a single Pop().
  Host().KVXMiscCascadedAttributesEntityReferencePush(handle, occurrence, {});
}

void CascadedAttributeVisitor::PushDrawingBlock(Entity block, uint32_t entityIndex) {
  const auto [handle, father] = PushHandle();
  Host().KVXDrawingBlockPushMiscCascadedAttributes(handle, block, entityIndex, father);
}

void CascadedAttributeVisitor::Pop() {
  if (!stack_.empty()) stack_.pop_back();
}

const CascadedAttributes& CascadedAttributeVisitor::InternAttributes(Entity handle) {
  CascadedAttributes attributes(handle);
  // A short linear search that spares hashing and a set lookup when a style repeats. Slots not yet
  // filled are null.
  auto recent = std::ranges::find_if(recentlyInterned_, [&](const CascadedAttributes* known) {
    return known != nullptr && known->Equals(attributes);
  });
  const CascadedAttributes* interned = nullptr;
  if (recent != recentlyInterned_.end()) {
    interned = *recent;
  } else {
    // The set's elements keep their addresses when it rehashes, so the pointers handed out and
    // those in recentlyInterned_ stay valid.
    interned = &*interned_.insert(std::move(attributes)).first;
    // On a miss the last slot is the one to give up.
    recent = recentlyInterned_.end() - 1;
  }
  // Moves the entries ahead of `recent` back by one and frees the front. With a, b, c, d, a hit on
  // c gives c, a, b, d; a miss gives new, a, b, c.
  std::move_backward(recentlyInterned_.begin(), recent, recent + 1);
  recentlyInterned_.front() = interned;
  return *interned;
}

Status CascadedAttributeVisitor::ResolveAttributes(const CascadedAttributes*& out, Entity entity,
                                                   bool useLinks) {
  out = nullptr;
  if (stack_.empty()) return Status::Error;

  const LinkRecord* link = useLinks ? Owner().FindBestLink(entity) : nullptr;
  out = link != nullptr ? ApplyReference(link->reference) : &InternAttributes(Top());
  return Status::Ok;
}

CascadedAttributeVisitor::NewEntry CascadedAttributeVisitor::PushHandle() {
  // The first push makes two handles, the root and the entry itself, so that even the outermost
  // entry has a father. Its Pop() leaves the root.
  if (stack_.empty()) stack_.push_back(CreateHandle());
  // Taken before the next push, after which Top() is the new handle.
  const Entity father = Top();
  stack_.push_back(CreateHandle());
  return {Top(), father};
}

// Faces in drawings belong to no item, and one with RGBA vertex colours has no style of its own.
bool CascadedAttributeVisitor::HasOwnEntry(const TessFaceView& face) const {
  return currentItem_ && face->coloursHaveAlpha == 0;
}

void CascadedAttributeVisitor::NoteRemovedTarget(Entity reference) {
  const HostRecord<EntityReferenceData> record(reference);
  Owner().OnEnterEntity(record->entity);
  const bool isRemoved = InternAttributes(Top()).IsRemoved();
  Owner().OnLeaveEntity(record->entity);
  if (isRemoved) removedTargets_.insert(record->entity);
}

const CascadedAttributes* CascadedAttributeVisitor::ApplyReference(Entity reference) {
  const HostRecord<EntityReferenceData> record(reference);
  if (!record) return nullptr;
  const EntityType type = TypeOf(reference);
  if (type != EntityType::EntityReference && type != EntityType::LinkedItem) return nullptr;

  // The only way to tell a reference on topology is to try to read it as one.
  if (const HostRecord<ReferenceOnTopologyData> topology(reference); topology) return nullptr;

  // Has the top entry as its father but never joins the stack. The interned attributes hold a copy
  // of the record, so they outlast this handle.
  const OwnedCascadedAttributes handle = CreateHandle();
  Host().KVXMiscCascadedAttributesPush(handle.Get(), reference, Top());
  return &InternAttributes(handle.Get());
}

}  // namespace ZR
