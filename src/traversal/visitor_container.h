#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "traversal/link_table.h"
#include "traversal/visitor_base.h"

namespace ZR {

class CreatedBlockList;

// The visitors that a container can make by itself, in the order in which it registers them.
namespace BuiltInVisitor {
inline constexpr uint32_t kTransformation = 1;
inline constexpr uint32_t kCascadedAttribute = 2;
inline constexpr uint32_t kTessellation = 4;
inline constexpr uint32_t kBrep = 16;
inline constexpr uint32_t kTree = 8;
}  // namespace BuiltInVisitor

// What a walk reports to. It owns the visitors of one pass, hands every event to each of them in
// the order of their registration, and keeps the state that they share. Its own operations always
// succeed. A container serves one walk.
class VisitorContainer : public VisitorBase {
 public:
  static constexpr std::string_view kName = "Container";

  explicit VisitorContainer(uint32_t builtInVisitors = 0);
  ~VisitorContainer() override;

  // A visitor that is added during an event still receives that event.
  template <typename Visitor>
  Visitor& AddVisitor(std::unique_ptr<Visitor> visitor) {
    auto& added = static_cast<Visitor&>(*visitors_.emplace_back(std::move(visitor)));
    Subscribe(added);
    return added;
  }

  size_t GetVisitorCount() const { return visitors_.size(); }

  // The first visitor of that name, or null.
  VisitorBase* GetVisitorByName(std::string_view name) const;

  // The same, but null too when the visitor is of another class. Visitors use a Peer instead.
  template <typename Visitor>
  Visitor* Find(std::string_view name = Visitor::kName) const {
    return dynamic_cast<Visitor*>(GetVisitorByName(name));
  }

#define ZR_OPERATIONS(number, name, Holder)       \
  Status Enter##name(const Holder& holder) final; \
  Status Leave##name(const Holder& holder) final;
  ZR_VISIT_KINDS(ZR_OPERATIONS)
#undef ZR_OPERATIONS

  // Called around entities that have no kind: drawing entities, block operators, annotation
  // references and single wire bodies. The visitors hear nothing of these.
  virtual void EnterOtherEntity(const HostDataHolder& /*holder*/) {}
  virtual void LeaveOtherEntity(const HostDataHolder& /*holder*/) {}

  // Whether a part is walked under every occurrence that uses it, or only under the first.
  bool WalksSharedPartsAgain() const { return walkSharedPartsAgain_; }
  void SetWalkSharedPartsAgain(bool again) { walkSharedPartsAgain_ = again; }

  // Without a list the entities inside drawing blocks are not reported. The list is not owned.
  CreatedBlockList* GetCreatedBlocks() const { return createdBlocks_; }
  void SetCreatedBlocks(CreatedBlockList* list) { createdBlocks_ = list; }

  // Within a part, the occurrence under which it is walked; at an occurrence's enter event, its
  // father. It is null again once the part or a son has been walked.
  Entity GetCurrentOccurrence() const { return currentOccurrence_; }
  void SetCurrentOccurrence(Entity occurrence) { currentOccurrence_ = occurrence; }

  // The place of the next occurrence that the walk meets.
  OccurrencePlace MeetPlace() { return OccurrencePlace{placesMet_++}; }

  // The number of occurrences entered and not yet left.
  uint32_t GetOccurrenceDepth() const { return occurrenceDepth_; }

  // Keeps the first value given for the entity. True unless it was marked already with a value.
  bool MarkVisited(Entity entity, Entity value);

  // True the first time an edge is given: it is walked under the first of its coedges only.
  bool MarkEdgeWalked(Entity edge);

  // Activate and deactivate the links to an entity. Every event does so for its own entity.
  void OnEnterEntity(Entity entity);
  void OnLeaveEntity(Entity entity);

  // See LinkTable::FindBest.
  const LinkRecord* FindBestLink(Entity entity) const { return links_.FindBest(entity); }

 private:
  friend class NestingGuard;

  template <typename Holder>
  using Operation = Status (VisitorBase::*)(const Holder&);

  // Who hears of one kind of entity, in the order of registration.
  struct Audience {
    std::vector<VisitorBase*> enter;
    std::vector<VisitorBase*> leave;
  };

  // Most events are of coedges and loops, which hardly any visitor looks at, so each is sent only
  // those whose operations it overrides. The address of an operation that a class merely inherits
  // from VisitorBase is a pointer to a member of VisitorBase.
  template <typename Visitor>
  void Subscribe(Visitor& visitor) {
    const bool isOfSubclass = typeid(visitor) != typeid(Visitor);
#define ZR_INHERITS(operation, Holder) \
  requires { requires std::is_same_v<decltype(&Visitor::operation), Operation<Holder>>; }
#define ZR_SUBSCRIBE(number, name, Holder)               \
  if (isOfSubclass || !ZR_INHERITS(Enter##name, Holder)) \
    audiences_[number].enter.push_back(&visitor);        \
  if (isOfSubclass || !ZR_INHERITS(Leave##name, Holder)) \
    audiences_[number].leave.push_back(&visitor);
    ZR_VISIT_KINDS(ZR_SUBSCRIBE)
#undef ZR_SUBSCRIBE
#undef ZR_INHERITS
  }

  template <auto kOperation, typename Holder>
  void Enter(const Audience& audience, const Holder& holder);
  template <auto kOperation, typename Holder>
  void Leave(const Audience& audience, const Holder& holder);

  void AddLinks(const ProductOccurrenceData& occurrence);

  std::vector<std::unique_ptr<VisitorBase>> visitors_;
  std::array<Audience, kVisitKindLimit> audiences_;
  struct VisitedMarks;
  std::unique_ptr<VisitedMarks> visited_;
  // Apart from the marks of the occurrences, the few edges of the parts stay in cache.
  struct WalkedEdges;
  std::unique_ptr<WalkedEdges> walkedEdges_;
  LinkTable links_;
  std::vector<Entity> nesting_;  // The open sets and drawing blocks, outermost first.
  Entity currentOccurrence_;
  uint32_t occurrenceDepth_ = 0;
  uint32_t placesMet_ = 0;
  bool walkSharedPartsAgain_ = false;
  CreatedBlockList* createdBlocks_ = nullptr;
};

// One visitor's way to another in the same container, which may be registered later or never:
//
//   Peer<MatrixWriter> matrices_{Owner()};
//   if (matrices_) Use(matrices_->GetGlobalMatrix());
//
// The lookup, by Visitor::kName, is repeated only after the container has gained a visitor.
// `Visitor` need not be complete where the member is declared.
template <typename Visitor>
class Peer {
 public:
  explicit Peer(const VisitorContainer& container) : container_(container) {}

  Visitor* Get() const {
    if (searched_ != container_.GetVisitorCount()) {
      visitor_ = container_.Find<Visitor>();
      searched_ = container_.GetVisitorCount();
    }
    return visitor_;
  }

  explicit operator bool() const { return Get() != nullptr; }
  Visitor& operator*() const { return *Get(); }
  Visitor* operator->() const { return Get(); }

 private:
  const VisitorContainer& container_;
  mutable Visitor* visitor_ = nullptr;
  mutable size_t searched_ = 0;
};

}  // namespace ZR
