#pragma once

#include <deque>
#include <set>

#include "convert/geometry/triangulator/monotone_region.h"

namespace ZR {

// A place in the sweep line where it meets the polygon's boundary. Sides alternate along the line,
// which is the even-odd rule. Where two segments cross, their edges stay put and trade segments.
struct ActiveEdge {
  void Follow(SweepSegment* followed) {
    segment = followed;
    followed->edge = this;
  }

  // The filled region that this edge bounds.
  MonotoneRegion& Region() { return side == BoundarySide::Left ? region : prev->region; }

  ActiveEdge* prev = nullptr;
  ActiveEdge* next = nullptr;
  SweepSegment* segment = nullptr;
  BoundarySide side = BoundarySide::Left;
  MonotoneRegion region;  // used by left boundaries only
};

// Whether vertex `p`, from which a segment rises to `q`, is left of an edge at the height of `p`.
// For a vertex on the edge the directions decide, and `inclusive` counts the same one as left.
bool IsLeftOfEdge(const SweepVertex& p, const SweepVertex& q, const ActiveEdge& edge,
                  bool inclusive);

// Owns the edges that the sweep line meets, linked from left to right.
class ActiveEdgeList {
 public:
  // The leftmost edge that a rising segment starts to the left of, or null. Logarithmic.
  ActiveEdge* FindRightOf(const SweepSegment& segment) const;

  // Adds an edge before `next`, or at the right end when that is null.
  ActiveEdge& InsertBefore(ActiveEdge* next, SweepSegment* segment, BoundarySide side);

  void Erase(ActiveEdge& edge);

 private:
  struct Node;

  // Edges are never compared with each other, since rounding would not keep such an order
  // consistent. To the tree they are all equivalent, so it keeps each where it was inserted.
  struct Order {
    using is_transparent = void;
    bool operator()(const Node*, const Node*) const { return false; }
    bool operator()(const Node* edge, const SweepSegment& segment) const;
  };
  using Tree = std::multiset<Node*, Order>;

  struct Node : ActiveEdge {
    Tree::iterator place;
  };

  std::deque<Node> nodes_;
  Tree tree_;
};

}  // namespace ZR
