/*
 * Maintains the edges that the sweep line meets, both as a linked list for neighbours and as a
 * tree for searching. Positions are compared only when a segment looks for its place; insertion
 * relies on the neighbour that the search found.
 */
#include "convert/geometry/triangulator/active_edges.h"

#include <cmath>
#include <iterator>

namespace ZR {

bool IsLeftOfEdge(const SweepVertex& p, const SweepVertex& q, const ActiveEdge& edge,
                  bool inclusive) {
  const SweepSegment& segment = *edge.segment;
  const double gap = segment.UAt(p.v) - p.u;
  if (std::abs(gap) >= kSweepTolerance) return gap > 0;

  // Compares the slopes in cross-multiplied form, which avoids dividing by the height of a
  // horizontal segment. From p = (0, 0) on an edge that rises by (2, 2), a segment to q = (0, 2)
  // gives 4 > 0 and is left.
  const double edgeLean = (segment.upper->u - segment.lower->u) * (q.v - p.v);
  const double ownLean = (q.u - p.u) * (segment.upper->v - segment.lower->v);
  return edgeLean + (inclusive ? kSweepTolerance : 0) > ownLean;
}

bool ActiveEdgeList::Order::operator()(const Node* edge, const SweepSegment& segment) const {
  return !IsLeftOfEdge(*segment.lower, *segment.upper, *edge, false);
}

ActiveEdge* ActiveEdgeList::FindRightOf(const SweepSegment& segment) const {
  const auto found = tree_.lower_bound(segment);
  return found == tree_.end() ? nullptr : *found;
}

ActiveEdge& ActiveEdgeList::InsertBefore(ActiveEdge* next, SweepSegment* segment,
                                         BoundarySide side) {
  Node& node = nodes_.emplace_back();
  node.side = side;
  node.Follow(segment);
  // Since the tree holds its edges to be equivalent, the hint alone decides the position: directly
  // before `next`.
  node.place = tree_.insert(next ? static_cast<Node*>(next)->place : tree_.end(), &node);
  node.prev = node.place == tree_.begin() ? nullptr : *std::prev(node.place);
  node.next = next;
  if (node.prev) node.prev->next = &node;
  if (node.next) node.next->prev = &node;
  return node;
}

void ActiveEdgeList::Erase(ActiveEdge& edge) {
  if (edge.prev) edge.prev->next = edge.next;
  if (edge.next) edge.next->prev = edge.prev;
  tree_.erase(static_cast<Node&>(edge).place);
  // The node itself stays in nodes_ until the list is destroyed, so just the memory of its region
  // is released here.
  edge.region = {};
}

}  // namespace ZR
