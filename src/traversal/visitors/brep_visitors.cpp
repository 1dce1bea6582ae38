/*
 * Builds the flags purely from the order of events: a face opens a row, a coedge appends false,
 * and an edge turns the latest flag true. A seam edge met twice in one face thus gives true, then
 * false.
 */
#include "traversal/visitors/brep_visitors.h"

#include "traversal/walks/topology_walk.h"

namespace ZR {

Status BrepEdgeFlagsVisitor::EnterBrepData(const BrepDataHolder& /*brepData*/) {
  flags_.clear();
  return Status::Ok;
}

Status BrepEdgeFlagsVisitor::EnterFace(const FaceHolder& /*face*/) {
  flags_.emplace_back();
  return Status::Ok;
}

Status BrepEdgeFlagsVisitor::EnterCoEdge(const CoEdgeHolder& /*coEdge*/) {
  flags_.back().push_back(false);
  return Status::Ok;
}

Status BrepEdgeFlagsVisitor::EnterEdge(const EdgeHolder& /*edge*/) {
  // Relies on the edge being reported right after the coedge that leads to it.
  flags_.back().back() = true;
  return Status::Ok;
}

BrepEdgeFlags FindBrepEdgeFlags(Entity brepData) {
  VisitorContainer container;
  auto& visitor = container.AddVisitor(std::make_unique<BrepEdgeFlagsVisitor>(container));
  WalkBrepData(BrepDataHolder(brepData), container);
  return visitor.TakeFlags();
}

}  // namespace ZR
