/*
 * Passes the events of a walk on to the visitors listed for their kind, and keeps what those
 * visitors share: the link table, the occurrence depth and the marks of what was walked. Entering
 * an occurrence raises the depth and adds its references as links; entering an entity then
 * activates the link that targets it, and leaving it ends that. An occurrence that is entered must
 * also be left, or the depth and the links no longer match the walk.
 */
#include "traversal/visitor_container.h"

#include "host/records/references.h"
#include "traversal/entity_tables.h"
#include "traversal/seen_set.h"
#include "traversal/visitors/brep_visitors.h"
#include "traversal/visitors/cascaded_attribute_visitor.h"
#include "traversal/visitors/tessellation_visitor.h"
#include "traversal/visitors/transformation_visitor.h"
#include "traversal/visitors/tree_visitor.h"

namespace ZR {
namespace {

// The entity whose events make a reference apply. Null when the host can't tell.
Entity FindTarget(Entity reference) {
  const HostRecord<EntityReferenceData> record(reference);
  switch (TypeOf(record->entity)) {
    case EntityType::ReferenceOnTopology:
      return HostRecord<ReferenceOnTopologyData>(reference)->brepData;
    case EntityType::ReferenceOnCsysItem:
      return HostRecord<ReferenceOnCsysItemData>(reference)->coordinateSystem;
    default: return record->entity;
  }
}

// The record of the occurrence in which a chain of prototypes ends.
HostRecord<ProductOccurrenceData> ReadChainEnd(Entity prototype) {
  // Each fetch replaces the record before, so a ring of A, B and A again stops with the record of
  // B. A null prototype gives a record that was never fetched.
  HostRecord<ProductOccurrenceData> link;
  for (SeenSet<Entity> seen; prototype && seen.Insert(prototype); prototype = link->prototype) {
    link.Fetch(prototype);
  }
  return link;
}

// The operation is a pointer to a virtual member of VisitorBase, so the call still reaches the
// visitor's own override.
template <auto kOperation, typename Holder>
void Forward(const std::vector<VisitorBase*>& visitors, const Holder& holder) {
  // By index, since a visitor may add another.
  for (size_t i = 0; i < visitors.size(); ++i) (visitors[i]->*kOperation)(holder);
}

}  // namespace

// Asked at every occurrence and coedge, so they are flat tables; and declared here, since that is
// slow to compile.
struct VisitorContainer::VisitedMarks : EntityMap<Entity> {};
struct VisitorContainer::WalkedEdges : EntitySet {};

VisitorContainer::VisitorContainer(uint32_t builtInVisitors)
    : VisitorBase(kName, nullptr),
      visited_(std::make_unique<VisitedMarks>()),
      walkedEdges_(std::make_unique<WalkedEdges>()) {
  using namespace BuiltInVisitor;
  // The argument is a set of bits; the order of adding is fixed below, whichever bits are set.
  const auto wanted = [&](uint32_t visitor) { return (builtInVisitors & visitor) != 0; };
  if (wanted(kTransformation)) AddVisitor(std::make_unique<TransformationVisitor>(*this));
  if (wanted(kCascadedAttribute)) AddVisitor(std::make_unique<CascadedAttributeVisitor>(*this));
  if (wanted(kTessellation)) AddVisitor(std::make_unique<TessellationVisitor>(*this));
  if (wanted(kBrep)) AddVisitor(std::make_unique<BrepVisitor>(*this));
  if (wanted(kTree)) AddVisitor(std::make_unique<TreeVisitor>(*this));
}

// Resetting a slot makes it null before the visitor is destroyed, and the vector keeps its length.
// A visitor that looks up another by name while it is destroyed thus skips those already gone and
// finds the later ones.
VisitorContainer::~VisitorContainer() {
  for (std::unique_ptr<VisitorBase>& visitor : visitors_) visitor.reset();
}

VisitorBase* VisitorContainer::GetVisitorByName(std::string_view name) const {
  for (const std::unique_ptr<VisitorBase>& visitor : visitors_) {
    if (visitor && visitor->GetName() == name) return visitor.get();
  }
  return nullptr;
}

// The first value stays, as try_emplace leaves an existing mark alone. If that value was null,
// later calls for the entity return true as well, even when they bring a value.
bool VisitorContainer::MarkVisited(Entity entity, Entity value) {
  const auto [mark, isNew] = visited_->try_emplace(entity, value);
  return isNew || !mark->second;
}

bool VisitorContainer::MarkEdgeWalked(Entity edge) { return walkedEdges_->insert(edge).second; }

void VisitorContainer::OnEnterEntity(Entity entity) {
  if (!links_.IsEmpty()) links_.Activate(entity, occurrenceDepth_);
}

void VisitorContainer::OnLeaveEntity(Entity entity) {
  if (!links_.IsEmpty()) links_.Deactivate(entity);
}

template <auto kOperation, typename Holder>
void VisitorContainer::Enter(const Audience& audience, const Holder& holder) {
  if constexpr (std::is_same_v<Holder, ProductOccurrenceHolder>) {
    ++occurrenceDepth_;
    // The occurrence's own references win; those at the end of its prototype chain count only when
    // it has none. Either way the links get the depth of this occurrence, not one of the
    // prototype.
    if (!holder->References().empty()) {
      AddLinks(*holder);
    } else if (holder->prototype) {
      AddLinks(*ReadChainEnd(holder->prototype));
    }
  }
  // This comes after the links are added, so that a reference to the occurrence itself is active
  // at once, and before the visitors, so that they can find it.
  OnEnterEntity(holder.GetEntity());
  Forward<kOperation>(audience.enter, holder);
}

template <auto kOperation, typename Holder>
void VisitorContainer::Leave(const Audience& audience, const Holder& holder) {
  if constexpr (std::is_same_v<Holder, ProductOccurrenceHolder>) {
    // Here the visitors come first: they see the same links as on entering.
    Forward<kOperation>(audience.leave, holder);
    // The depth must not fall before this: leaving at depth 3 drops the links added at 3 and keeps
    // those of depths 1 and 2, whose occurrences are still open.
    links_.RemoveFrom(occurrenceDepth_);
    // An outer occurrence may hold a link to this one, which has survived the removal and must be
    // switched off.
    OnLeaveEntity(holder.GetEntity());
    --occurrenceDepth_;
  } else {
    // For the other kinds the link is already inactive when the visitors hear of the leaving.
    OnLeaveEntity(holder.GetEntity());
    Forward<kOperation>(audience.leave, holder);
  }
}

void VisitorContainer::AddLinks(const ProductOccurrenceData& occurrence) {
  for (Entity reference : occurrence.References()) {
    // The table ignores a null target, and one it already has keeps its earlier link.
    links_.Add(occurrenceDepth_, reference, FindTarget(reference));
  }
}

#define ZR_OPERATIONS(number, name, Holder)                       \
  Status VisitorContainer::Enter##name(const Holder& holder) {    \
    Enter<&VisitorBase::Enter##name>(audiences_[number], holder); \
    return Status::Ok;                                            \
  }                                                               \
  Status VisitorContainer::Leave##name(const Holder& holder) {    \
    Leave<&VisitorBase::Leave##name>(audiences_[number], holder); \
    return Status::Ok;                                            \
  }
ZR_VISIT_KINDS(ZR_OPERATIONS)
#undef ZR_OPERATIONS

}  // namespace ZR
