#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "convert/geometry/triangulator/polygon.h"

namespace ZR {

// Two places at one height whose u differ by less than this count as one.
inline constexpr double kSweepTolerance = 1e-6;

// A point of the polygon, and its place in the plane of the sweep. There the polygon's box spans
// [-1, 1] both ways; u grows to the right, and the sweep rises in v. The place is held in double so
// that a crossing can be put on an edge that is all but horizontal.
struct SweepVertex {
  TriangleCorner corner;
  double u = 0;
  double v = 0;
};

struct ActiveEdge;

// A piece of a loop between two input vertices, `upper` strictly higher than `lower`.
struct SweepSegment {
  double ParameterAt(double v) const { return (v - lower->v) / (upper->v - lower->v); }
  double UAt(double v) const { return lower->u + ParameterAt(v) * (upper->u - lower->u); }

  const SweepVertex* lower = nullptr;
  const SweepVertex* upper = nullptr;
  // The edge that follows this segment, while the sweep line meets it.
  ActiveEdge* edge = nullptr;
};

// Events of one height are handled in this order.
enum class SweepEventKind : uint8_t {
  Top,            // both segments come from below
  RunRisesLeft,   // a horizontal run, reached from below at its right end
  RunRisesRight,  // a horizontal run, reached from below at its left end
  Bottom,         // both segments go up
  PassThrough,    // a single vertex; the left segment comes from below and the right one goes up
};

// A vertex of a loop, or a horizontal run of them, with the two segments that meet it.
struct SweepEvent {
  struct End {
    const SweepVertex* vertex = nullptr;
    SweepSegment* segment = nullptr;
  };

  bool IsRun() const { return left.vertex != right.vertex; }

  End left;
  End right;
  SweepEventKind kind = SweepEventKind::Top;
  // Whether the loop passes the left end before the right one.
  bool keepsDirection = true;
};

// A polygon made ready for the sweep. The events point into the two other members.
struct SweepInput {
  std::deque<SweepVertex> vertices;
  std::deque<SweepSegment> segments;
  std::vector<SweepEvent> events;  // by height, then by kind
};

// Projects the polygon along `axis` and turns its loops into events, without their repeated points
// and spikes. Returns false when the coordinates are not finite or too extreme to be normalised.
bool BuildSweepEvents(const Polygon& polygon, size_t axis, SweepInput& input);

}  // namespace ZR
