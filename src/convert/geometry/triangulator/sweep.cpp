#include "convert/geometry/triangulator/sweep.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <queue>
#include <utility>
#include <vector>

#include "convert/geometry/triangulator/active_edges.h"
#include "convert/geometry/triangulator/monotone_region.h"
#include "convert/geometry/triangulator/sweep_events.h"

// The sweep leans on no geometric test being exact. An event reaches its edges through its
// segments, so it always finds them, and the only way for edges to change order is for two
// neighbours to cross. A vertex that a near tie put on the wrong side of an edge is thus set right
// by a crossing at the same height. Segments are never shortened to a rounded point, so two of them
// give the same answer whenever they are compared: they cannot cross back, and the sweep ends.

namespace ZR {
namespace {

// Two neighbouring segments that will have changed places above `height`.
struct Crossing {
  // The queue hands out its greatest element first, and that has to be the lowest crossing.
  bool operator<(const Crossing& other) const { return height > other.height; }

  double height = 0;
  const SweepSegment* left = nullptr;
  const SweepSegment* right = nullptr;
};

// Whether `a` stands before `b` in the sweep line. Costs as much as the distance between them.
bool Precedes(const ActiveEdge& a, const ActiveEdge& b) {
  const ActiveEdge* afterA = &a;
  const ActiveEdge* afterB = &b;
  while (afterA && afterB && afterA != &b && afterB != &a) {
    afterA = afterA->next;
    afterB = afterB->next;
  }
  return afterA == &b || !afterB;
}

VertexSource::Slot SourceSlot(const SweepVertex& a, const SweepVertex& b, double w) {
  return {.a = a.corner.index, .b = b.corner.index, .w = static_cast<float>(w)};
}

VertexSource::Slot SourceSlot(const SweepSegment& segment, double height) {
  return SourceSlot(*segment.lower, *segment.upper, segment.ParameterAt(height));
}

class Sweep {
 public:
  Sweep(const TriangleCallback& callback, bool flip) : emitter_(callback, flip) {}

  void Handle(const SweepEvent& event) {
    HandleCrossingsUpTo(event.left.vertex->v);
    height_ = event.left.vertex->v;
    switch (event.kind) {
      case SweepEventKind::Top: return HandleTop(event);
      case SweepEventKind::RunRisesLeft: return HandleRunToLeft(event);
      case SweepEventKind::Bottom: return HandleBottom(event);
      case SweepEventKind::RunRisesRight:
      case SweepEventKind::PassThrough: return FollowRunToRight(Reach(event.left), event);
    }
  }

 private:
  // Takes the edge whose segment ends at an event up to there.
  static ActiveEdge& Reach(const SweepEvent::End& end) {
    ActiveEdge& edge = *end.segment->edge;
    edge.Region().Extend(edge.side, end.vertex);
    return edge;
  }

  void HandleBottom(const SweepEvent& event) {
    ActiveEdge* const next = edges_.FindRightOf(*event.left.segment);
    const bool insideRegion = next && next->side == BoundarySide::Right;
    ActiveEdge& left = edges_.InsertBefore(next, event.left.segment,
                                           insideRegion ? BoundarySide::Right : BoundarySide::Left);
    ActiveEdge& right = edges_.InsertBefore(
        next, event.right.segment, insideRegion ? BoundarySide::Left : BoundarySide::Right);
    if (insideRegion) {
      const SweepEvent::End& reached = RunPassesOver(next, event) ? event.left : event.right;
      right.region = left.Region().Split(event.left.vertex, reached.vertex);
    } else {
      left.region = MonotoneRegion(event.left.vertex, emitter_);
    }
    FollowRunToRight(right, event);
    ScheduleCrossingsOf(left);
  }

  // Whether the right end of an event, from which a segment rises, lies beyond `edge`.
  static bool RunPassesOver(const ActiveEdge* edge, const SweepEvent& event) {
    return edge && event.IsRun() &&
           !IsLeftOfEdge(*event.right.vertex, *event.right.segment->upper, *edge, true);
  }

  // Takes a boundary that has reached an event's left end on to its right end, across every edge
  // in between, and up from there.
  void FollowRunToRight(ActiveEdge& start, const SweepEvent& event) {
    ActiveEdge* edge = &start;
    edge->Follow(event.right.segment);
    for (; RunPassesOver(edge->next, event); edge = edge->next) {
      CrossAt(*edge, CutEdgeAtHeight(*edge->next, event));
    }
    LeaveRun(start, *edge, event.right.vertex);
  }

  void HandleRunToLeft(const SweepEvent& event) {
    ActiveEdge& start = Reach(event.right);
    ActiveEdge* edge = &start;
    edge->Follow(event.left.segment);
    const SweepSegment& rising = *event.left.segment;
    for (; edge->prev && IsLeftOfEdge(*rising.lower, *rising.upper, *edge->prev, true);
         edge = edge->prev) {
      CrossAt(*edge->prev, CutEdgeAtHeight(*edge->prev, event));
    }
    LeaveRun(start, *edge, event.left.vertex);
  }

  // A run has taken its boundary from edge `start` to edge `end`, which goes on from `vertex`. The
  // segments that it passed have all moved by one edge, so only the two ends have new neighbours.
  void LeaveRun(ActiveEdge& start, ActiveEdge& end, const SweepVertex* vertex) {
    end.Region().Extend(end.side, vertex);
    ScheduleCrossingsOf(end);
    if (&start != &end) ScheduleCrossingsOf(start);
  }

  void HandleTop(SweepEvent event) {
    if (!Precedes(*event.left.segment->edge, *event.right.segment->edge)) {
      std::swap(event.left, event.right);
    }
    ActiveEdge& right = *event.right.segment->edge;
    ActiveEdge* left = event.left.segment->edge;
    ActiveEdge* const before = left->prev;
    const SweepVertex* start = event.left.vertex;

    const bool passesOverEdges = left->next != &right;
    if (passesOverEdges) Reach(event.left);
    for (; left->next != &right; left = left->next) {
      start = CutEdgeAtHeight(*left->next, event);
      CrossAt(*left, start);
    }
    EndEdges(*left, start, event.right.vertex);
    if (passesOverEdges && before) ScheduleCrossing(before);
  }

  // Ends `left` at `start` and its right neighbour at `end`: their region closes, or the regions
  // on their outer sides merge.
  void EndEdges(ActiveEdge& left, const SweepVertex* start, const SweepVertex* end) {
    ActiveEdge& right = *left.next;
    if (left.side == BoundarySide::Left) {
      left.region.Close(start, end);
    } else {
      left.Region().Extend(BoundarySide::Right, start);
      left.Region().Extend(BoundarySide::Right, end);
      right.region.Extend(BoundarySide::Left, end);
      left.Region().Merge(std::move(right.region));
    }
    ActiveEdge* const before = left.prev;
    for (ActiveEdge* const edge : {&left, &right}) {
      edge->segment->edge = nullptr;
      edges_.Erase(*edge);
    }
    ScheduleCrossing(before);
  }

  // Lets `left` and its right neighbour cross at `x`.
  static void CrossAt(ActiveEdge& left, const SweepVertex* x) {
    ActiveEdge& right = *left.next;
    if (left.side == BoundarySide::Left) {
      left.region.Pinch(x);
    } else {
      left.Region().Extend(BoundarySide::Right, x);
      right.region.Extend(BoundarySide::Left, x);
    }
    SweepSegment* const leftSegment = left.segment;
    left.Follow(right.segment);
    right.Follow(leftSegment);
  }

  void ScheduleCrossingsOf(const ActiveEdge& edge) {
    ScheduleCrossing(edge.prev);
    ScheduleCrossing(&edge);
  }

  // Queues the crossing of an edge (or of none) with its right neighbour, if the two are the wrong
  // way round where the first of them ends.
  void ScheduleCrossing(const ActiveEdge* edge) {
    if (!edge || !edge->next) return;
    const SweepSegment& left = *edge->segment;
    const SweepSegment& right = *edge->next->segment;
    const double top = std::min(left.upper->v, right.upper->v);
    const double overlap = left.UAt(top) - right.UAt(top);
    if (overlap < kSweepTolerance) return;

    const double bottom = std::max(left.lower->v, right.lower->v);
    const double gap = std::max(right.UAt(bottom) - left.UAt(bottom), 0.0);
    const double height = bottom + (top - bottom) * gap / (gap + overlap);
    crossings_.push({.height = std::clamp(height, height_, top), .left = &left, .right = &right});
  }

  void HandleCrossingsUpTo(double height) {
    while (!crossings_.empty() && crossings_.top().height <= height) {
      const Crossing crossing = crossings_.top();
      crossings_.pop();
      // Segments that were parted meanwhile are queued again when they next become neighbours.
      ActiveEdge* const left = crossing.left->edge;
      if (!left || left->segment != crossing.left) continue;
      if (!left->next || left->next->segment != crossing.right) continue;

      height_ = crossing.height;
      CrossAt(*left, SplitCrossingEdges(*crossing.left, *crossing.right));
      ScheduleCrossing(left->prev);
      ScheduleCrossing(left->next);
    }
  }

  // The vertex where two segments cross on the sweep line.
  const SweepVertex* SplitCrossingEdges(const SweepSegment& left, const SweepSegment& right) {
    const SweepVertex* const existing = FindVertexOn(left, *right.lower, *right.upper);
    return existing ? existing
                    : CreateVertex(left, {{SourceSlot(left, height_), SourceSlot(right, height_)}});
  }

  // The vertex where an event's horizontal run passes over an edge.
  const SweepVertex* CutEdgeAtHeight(const ActiveEdge& edge, const SweepEvent& run) {
    const SweepSegment& segment = *edge.segment;
    const SweepVertex& start = *run.left.vertex;
    const SweepVertex& end = *run.right.vertex;
    if (const SweepVertex* const existing = FindVertexOn(segment, start, end)) return existing;
    const double w = end.u > start.u ? (segment.UAt(height_) - start.u) / (end.u - start.u) : 0;
    return CreateVertex(segment, {{SourceSlot(start, end, w), SourceSlot(segment, height_)}});
  }

  // Loops that only touch need no new point: this finds, among `a`, `b` and the segment's own
  // ends, one that lies where the segment meets the sweep line.
  const SweepVertex* FindVertexOn(const SweepSegment& segment, const SweepVertex& a,
                                  const SweepVertex& b) const {
    const double u = segment.UAt(height_);
    for (const SweepVertex* const vertex : {segment.lower, segment.upper, &a, &b}) {
      if (vertex->v == height_ && std::abs(vertex->u - u) < kSweepTolerance) return vertex;
    }
    return nullptr;
  }

  // A new vertex where the segment meets the sweep line.
  const SweepVertex* CreateVertex(const SweepSegment& segment, const VertexSource& source) {
    CreatedVertex& created = created_.emplace_back(
        CreatedVertex{{.corner = {}, .u = segment.UAt(height_), .v = height_}, source});
    TriangleCorner& corner = created.vertex.corner;
    corner.index = -static_cast<int32_t>(created_.size());
    corner.source = &created.source;
    const Vec3d from = segment.lower->corner.point.As<double>();
    const Vec3d to = segment.upper->corner.point.As<double>();
    corner.point = (from + segment.ParameterAt(height_) * (to - from)).As<float>();
    return &created.vertex;
  }

  struct CreatedVertex {
    SweepVertex vertex;
    VertexSource source;
  };

  TriangleEmitter emitter_;
  ActiveEdgeList edges_;
  std::priority_queue<Crossing> crossings_;
  std::deque<CreatedVertex> created_;
  double height_ = 0;  // of the sweep line
};

}  // namespace

bool SweepTriangulate(const Polygon& polygon, Vec3f normalHint, const TriangleCallback& callback) {
  SweepInput input;
  if (!BuildSweepEvents(polygon, DominantAxis(polygon, normalHint), input)) return false;
  if (input.events.empty()) return true;

  // The first event is a bottom, and a loop that passes that from left to right runs
  // counter-clockwise.
  Sweep sweep(callback, input.events.front().keepsDirection);
  for (const SweepEvent& event : input.events) sweep.Handle(event);
  return true;
}

}  // namespace ZR
