#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "traversal/visitor_container.h"

namespace ZR {

// The base of the visitors of a topology walk.
class BrepVisitor : public VisitorBase {
 public:
  static constexpr std::string_view kName = "Brep";

  explicit BrepVisitor(VisitorContainer& owner) : VisitorBase(kName, &owner) {}
};

// For each face, a flag for each of its coedges over all its loops: whether this is the first
// coedge that leads to its edge. Drawing only those draws every edge once.
using BrepEdgeFlags = std::vector<std::vector<bool>>;

// Collects the flags of the last B-rep walked. A container reports each edge only once, so a B-rep
// that is walked again needs a new container.
class BrepEdgeFlagsVisitor : public BrepVisitor {
 public:
  using BrepVisitor::BrepVisitor;

  Status EnterBrepData(const BrepDataHolder& brepData) override;
  Status EnterFace(const FaceHolder& face) override;
  Status EnterCoEdge(const CoEdgeHolder& coEdge) override;
  Status EnterEdge(const EdgeHolder& edge) override;

  BrepEdgeFlags TakeFlags() { return std::exchange(flags_, {}); }

 private:
  BrepEdgeFlags flags_;
};

// Walks one B-rep data entity in a container of its own and returns its flags.
BrepEdgeFlags FindBrepEdgeFlags(Entity brepData);

}  // namespace ZR
