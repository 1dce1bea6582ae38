#pragma once

#include <string>
#include <string_view>

#include "traversal/holders.h"
#include "traversal/visit_kind.h"

namespace ZR {

class VisitorContainer;

// Receives the events of a walk: for every kind of ZR_VISIT_KINDS there is a pair such as
//
//   virtual Status EnterShell(const ShellHolder& shell);
//   virtual Status LeaveShell(const ShellHolder& shell);
//
// Every enter event gets its leave event, also when the walk of what lies between has failed, so a
// leave operation must not count on the children having come. The exceptions are vertices, which
// are only entered, and the model file, which is left only after a complete walk.
//
// An operation returns its failure, but that stops no walk: the container drops the result. To end
// a walk a visitor throws; no further event is sent then, and the walk gives back all it holds.
class VisitorBase {
 public:
  // `name` is what the visitor is found by in its container. A class that others look up keeps it
  // in a constant kName.
  VisitorBase(std::string_view name, VisitorContainer* owner) : owner_(owner), name_(name) {}
  VisitorBase(const VisitorBase&) = delete;
  VisitorBase& operator=(const VisitorBase&) = delete;
  virtual ~VisitorBase() = default;

  const std::string& GetName() const { return name_; }

#define ZR_OPERATIONS(number, name, Holder)                                       \
  virtual Status Enter##name(const Holder& /*holder*/) { return DefaultVisit(); } \
  virtual Status Leave##name(const Holder& /*holder*/) { return DefaultVisit(); }
  ZR_VISIT_KINDS(ZR_OPERATIONS)
#undef ZR_OPERATIONS

 protected:
  static Status DefaultVisit() { return Status::Ok; }

  // The container that holds this visitor. A container itself has none.
  VisitorContainer& Owner() const { return *owner_; }

 private:
  VisitorContainer* owner_;
  std::string name_;
};

}  // namespace ZR
