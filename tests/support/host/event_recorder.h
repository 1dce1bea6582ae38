#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/object.h"
#include "traversal/visitor_container.h"

namespace ZR::Testing {

// The name that the stand-in has for an entity, found without a host call.
inline std::string NameOf(Entity entity) {
  const auto* named = StandIn::Find<StandIn::Named>(entity);
  return named != nullptr ? std::string(named->name.View()) : "";
}

// Writes a walk down as "Kind:name(what came between its enter and leave events)", and fails the
// test when a leave event does not match the innermost enter event.
class EventRecorder : public VisitorBase {
 public:
  explicit EventRecorder(VisitorContainer& owner) : VisitorBase("Recorder", &owner) {}

#define ZR_OPERATIONS(number, name, Holder)           \
  Status Enter##name(const Holder& holder) override { \
    return Enter(VisitKind::name, #name, holder);     \
  }                                                   \
  Status Leave##name(const Holder& holder) override { return Leave(VisitKind::name, holder); }
  ZR_VISIT_KINDS(ZR_OPERATIONS)
#undef ZR_OPERATIONS

  std::set<VisitKind> kinds;  // Those to write down; all when it is empty.
  std::function<void(VisitKind, const HostDataHolder&)> onEnter;

  std::string trace;
  std::vector<std::pair<VisitKind, Entity>> open;

 private:
  bool IsWritten(VisitKind kind) const { return kinds.empty() || kinds.contains(kind); }

  // Every operation reports a failure, which must make no difference to a walk.
  Status Enter(VisitKind kind, const char* kindName, const HostDataHolder& holder) {
    const bool isLeft = kind != VisitKind::UniqueVertex && kind != VisitKind::MultipleVertex;
    if (isLeft) open.emplace_back(kind, holder.GetEntity());
    if (IsWritten(kind)) {
      if (!trace.empty() && trace.back() != '(') trace += ' ';
      trace += kindName;
      if (const std::string name = NameOf(holder.GetEntity()); !name.empty()) trace += ':' + name;
      if (isLeft) trace += '(';
    }
    if (onEnter) onEnter(kind, holder);
    return Status::Error;
  }

  Status Leave(VisitKind kind, const HostDataHolder& holder) {
    if (open.empty() || open.back() != std::pair(kind, holder.GetEntity())) {
      ADD_FAILURE() << "Left kind " << static_cast<uint32_t>(kind) << " after " << trace;
      return Status::Error;
    }
    open.pop_back();
    if (!IsWritten(kind)) return Status::Error;
    if (trace.back() == '(') {
      trace.pop_back();
    } else {
      trace += ')';
    }
    return Status::Error;
  }
};

}  // namespace ZR::Testing
