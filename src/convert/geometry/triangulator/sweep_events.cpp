#include "convert/geometry/triangulator/sweep_events.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "zr/base/box.h"

namespace ZR {
namespace {

// Consecutive vertices whose heights differ by no more than this form a horizontal run.
constexpr double kRunTolerance = 1e-7;
// Points nearer than this share of the polygon's largest extent are the same point.
constexpr float kRelativePointTolerance = 1e-6F;

// Maps the polygon's box onto [-1, 1] and drops one axis.
class Projection {
 public:
  static std::optional<Projection> Fit(const Polygon& polygon, size_t droppedAxis) {
    Box3f box;
    for (const PolygonLoop loop : polygon.loops) {
      for (const int32_t index : loop) {
        if (!IsFinite(polygon.Point(index))) return std::nullopt;
        box.Merge(polygon.Point(index));
      }
    }

    const Vec3f extent = box.Extent();
    Projection projection;
    projection.uAxis_ = (droppedAxis + 1) % 3;
    projection.vAxis_ = (droppedAxis + 2) % 3;
    projection.centre_ = box.Centre();
    for (const size_t axis : {projection.uAxis_, projection.vAxis_}) {
      if (extent[axis] > 0) projection.scale_[axis] = 2 / extent[axis];
    }
    projection.tolerance_ = kRelativePointTolerance * std::max({extent.x, extent.y, extent.z});
    if (!IsFinite(extent) || !IsFinite(projection.centre_) || !IsFinite(projection.scale_)) {
      return std::nullopt;
    }
    return projection;
  }

  SweepVertex NewSweepVertex(Vec3f point, int32_t index) const {
    return {.corner = {.point = point, .index = index},
            .u = (point[uAxis_] - centre_[uAxis_]) * scale_[uAxis_],
            .v = (point[vAxis_] - centre_[vAxis_]) * scale_[vAxis_]};
  }

  bool SamePoint(Vec3f a, Vec3f b) const {
    return std::abs(a.x - b.x) <= tolerance_ && std::abs(a.y - b.y) <= tolerance_ &&
           std::abs(a.z - b.z) <= tolerance_;
  }

 private:
  size_t uAxis_ = 0;
  size_t vAxis_ = 0;
  Vec3f centre_{};
  Vec3f scale_{};
  float tolerance_ = 0;
};

// The first and last vertex of a stretch of a loop that keeps one height; often the same vertex.
struct Run {
  SweepVertex* start = nullptr;
  SweepVertex* end = nullptr;
};

// Splits a loop into runs. Each ends up exactly level, and at another height than the next one.
void CollectRuns(const Polygon& polygon, PolygonLoop loop, const Projection& projection,
                 std::deque<SweepVertex>& vertices, std::vector<Run>& runs) {
  const auto isAt = [&](size_t position, const SweepVertex& vertex) {
    return position < loop.size() &&
           projection.SamePoint(polygon.Point(loop[position]), vertex.corner.point);
  };

  runs.clear();
  for (size_t next = 0; next < loop.size();) {
    const int32_t index = loop[next++];
    SweepVertex& vertex =
        vertices.emplace_back(projection.NewSweepVertex(polygon.Point(index), index));
    if (!runs.empty() && std::abs(vertex.v - runs.back().start->v) <= kRunTolerance) {
      vertex.v = runs.back().start->v;
      runs.back().end = &vertex;
      continue;
    }
    if (!runs.empty()) {
      while (isAt(next, vertex)) ++next;
      if (isAt(next, *runs.back().end)) {  // a spike, back to where it came from
        ++next;
        continue;
      }
    }
    runs.push_back({.start = &vertex, .end = &vertex});
  }

  if (runs.size() > 1 && std::abs(runs.back().end->v - runs.front().start->v) < kRunTolerance) {
    runs.front().start = runs.back().start;
    runs.front().end->v = runs.back().start->v;
    runs.pop_back();
  }
  for (Run& run : runs) {
    if (std::abs(run.start->u - run.end->u) < kSweepTolerance) run.end = run.start;
  }
}

// Makes the event of a run that the loop reaches along `in.segment` and leaves along `out.segment`.
SweepEvent Classify(SweepEvent::End in, SweepEvent::End out) {
  const auto rises = [](const SweepEvent::End& end) { return end.segment->lower == end.vertex; };
  const auto lean = [](const SweepEvent::End& end) {
    const SweepSegment& segment = *end.segment;
    return (segment.upper->u - segment.lower->u) / (segment.upper->v - segment.lower->v);
  };

  SweepEvent event{.left = in, .right = out};
  if (event.IsRun()) {
    event.keepsDirection = in.vertex->u < out.vertex->u;
  } else if (rises(in) != rises(out)) {
    event.keepsDirection = rises(out);
  } else {
    event.keepsDirection = rises(in) ? lean(in) <= lean(out) : lean(in) >= lean(out);
  }
  if (!event.keepsDirection) std::swap(event.left, event.right);

  if (rises(in) == rises(out)) {
    event.kind = rises(in) ? SweepEventKind::Bottom : SweepEventKind::Top;
  } else if (event.IsRun()) {
    event.kind = rises(event.left) ? SweepEventKind::RunRisesLeft : SweepEventKind::RunRisesRight;
  } else {
    event.kind = SweepEventKind::PassThrough;
  }
  return event;
}

// Joins the runs of one loop into a ring with segments, and adds an event for each run.
void AppendRing(const std::vector<Run>& runs, SweepInput& input) {
  const auto join = [&](const Run& from, const Run& to) {
    SweepSegment segment{.lower = from.end, .upper = to.start};
    if (segment.lower->v > segment.upper->v) std::swap(segment.lower, segment.upper);
    return &input.segments.emplace_back(segment);
  };

  SweepSegment* const closing = join(runs.back(), runs.front());
  SweepSegment* in = closing;
  for (size_t i = 0; i < runs.size(); ++i) {
    SweepSegment* const out = i + 1 < runs.size() ? join(runs[i], runs[i + 1]) : closing;
    input.events.push_back(Classify({runs[i].start, in}, {runs[i].end, out}));
    in = out;
  }
}

bool CompareSweepEvents(const SweepEvent& a, const SweepEvent& b) {
  return std::pair(a.left.vertex->v, a.kind) < std::pair(b.left.vertex->v, b.kind);
}

}  // namespace

bool BuildSweepEvents(const Polygon& polygon, size_t axis, SweepInput& input) {
  const std::optional<Projection> projection = Projection::Fit(polygon, axis);
  if (!projection) return false;

  std::vector<Run> runs;
  for (const PolygonLoop loop : polygon.loops) {
    if (loop.size() < 3) continue;
    CollectRuns(polygon, loop, *projection, input.vertices, runs);
    if (runs.size() > 1) AppendRing(runs, input);
  }
  std::ranges::stable_sort(input.events, CompareSweepEvents);
  return true;
}

}  // namespace ZR
