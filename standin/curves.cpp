/*
 * Answers questions about curves from their points alone: each kind turns a parameter into a
 * point, and a length comes from chords between such points. A composite, a spline and a curve on
 * a surface hold other curves by entity and look them up at each evaluation, passing the parameter
 * on. The Describe functions fill records for the getters, while creation and simplification make
 * new curves at a caller's request.
 */
#include "standin/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/records/analytic.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// The x and y of a curve, taken as the parameters of a surface.
struct CurveOnSurface : Curve {
  Vec3d PointAt(double t) const override {
    const Vec3d uv = Get<Curve>(uvCurve).PointAt(t);
    return Get<Surface>(surface).PointAt(uv.x, uv.y);
  }

  Entity uvCurve;
  Entity surface;
};

// Each point is evaluated once: std::exchange hands back the old `last` while it stores the new
// one. Four chords over 0 to 2 join the points at 0, 0.5, 1, 1.5 and 2.
double ChordLength(const Curve& curve, Interval interval, uint32_t chords) {
  double length = 0;
  Vec3d last = curve.PointAt(interval.min);
  for (uint32_t i = 1; i <= chords; ++i) {
    const Vec3d next = curve.PointAt(interval.At(static_cast<double>(i) / chords));
    length += Length(next - std::exchange(last, next));
  }
  return length;
}

void Measure(Entity entity, const IntervalData* part, double* length) {
  const Curve& curve = Get<Curve>(entity);
  // Braces evaluate from left to right, so the part goes through Checked before its max is read.
  const Interval interval =
      part != nullptr ? Interval{Checked(part).min, part->max} : curve.interval;
  // Chords fall short by the square of their size, so two counts of them tell the limit. The counts
  // are divisible by many numbers of pieces, whose joints they then meet.
  constexpr uint32_t kChords = 120;
  const double coarse = ChordLength(curve, interval, kChords);
  const double fine = ChordLength(curve, interval, 2 * kChords);
  // Halving the chords quarters the shortfall, so a third of the gain is what is still missing.
  // For a true length of 10, sums of 9.96 and 9.99 give 9.99 + 0.03 / 3 = 10.
  Required(length) = fine + (fine - coarse) / 3;
}

void DescribeInterval(const Curve& curve, IntervalData& record) {
  record = curve.interval.ToRecord();
}

void DescribeCircle(const Circle& circle, CircleData& record) {
  record.placement = circle.placement.ToRecord();
  record.radius = circle.radius;
}

void DescribeComposite(const CompositeCurve& curve, CompositeCurveData& record, Loan& loan) {
  loan.Array(record.curves, record.curveCount, curve.pieces);
}

void CreateOnSurface(const CurveOnSurfaceData* data, Entity* out) {
  const CurveOnSurfaceData& record = Checked(data);
  Entity& entity = Required(out);
  auto curve = std::make_unique<CurveOnSurface>();
  // Both references are looked up as the kind they must be. The interval comes from the record,
  // not from the uv curve, though its parameters are handed to that curve unchanged.
  curve->uvCurve = Get<Curve>(record.uvCurve);
  curve->surface = Get<Surface>(record.surface);
  curve->interval = {record.parameterisation.interval.min, record.parameterisation.interval.max};
  entity = Create(std::move(curve));
}

void Simplify(Entity entity, double /*tolerance*/, uint32_t typeCount, const EntityType* types,
              Entity* created, SimplifiedCurve* result) {
  const Curve& shape = Get<Curve>(Get<NurbsCurve>(entity).shape);
  // Both results are set before the early return, so they also hold when the type isn't wanted or
  // the shape is neither a circle nor a line. The tolerance plays no part, as the shape is known
  // exactly.
  Required(created) = {};
  Required(result) = SimplifiedCurve::Nothing;
  if (std::ranges::count(HostArray(types, typeCount), shape.type) == 0) return;

  if (const auto* circle = Find<Circle>(shape)) {
    Circle& copy = Create<Circle>();
    copy.placement = circle->placement;
    copy.radius = circle->radius;
    copy.interval = circle->interval;
    *created = copy;
    *result = SimplifiedCurve::NewCircle;
  } else if (const auto* line = Find<Line>(shape)) {
    // The interval isn't copied: a new line already runs from 0 to 1.
    Line& copy = Create<Line>();
    copy.start = line->start;
    copy.end = line->end;
    *created = copy;
    *result = SimplifiedCurve::NewLine;
  }
}

const Exports exports{
    Getter<DescribeInterval>(),
    Getter<DescribeCircle>(),
    Getter<DescribeComposite>(),
    Function<&Api::KVXCurveLength, Measure>(),
    Function<&Api::KVXCrvOnSurfCreate, CreateOnSurface>(),
    Function<&Api::KVXSimplifyCurveWithAnalytics, Simplify>(),
};

}  // namespace

// The point is made in the placement's own plane, so scale and mirroring act on it too. Unequal
// scales of the first two axes turn the circle into an ellipse.
Vec3d Circle::PointAt(double angle) const {
  return placement.ToMatrix().TransformPoint(
      {radius * std::cos(angle), radius * std::sin(angle), 0});
}

Vec3d CompositeCurve::PointAt(double t) const {
  // Of three pieces, 2.25 falls a quarter into the last, and 3 is held back to that piece's end.
  // Negative values are raised to 0 before the cast, which is undefined for them. Without pieces
  // at() throws.
  const size_t index = std::min(static_cast<size_t>(std::max(t, 0.0)), pieces.size() - 1);
  const Curve& piece = Get<Curve>(pieces.at(index));
  return piece.PointAt(piece.interval.At(t - static_cast<double>(index)));
}

Circle& AddCircle(const Placement& placement, double radius) {
  Circle& circle = Add<Circle>();
  circle.placement = placement;
  circle.radius = radius;
  circle.interval = {0, 2 * std::numbers::pi};
  return circle;
}

CompositeCurve& AddCompositeCurve(std::vector<Entity> pieces) {
  CompositeCurve& curve = Add<CompositeCurve>();
  // The size has to be read before the pieces are moved away.
  curve.interval = {0, static_cast<double>(pieces.size())};
  curve.pieces = std::move(pieces);
  return curve;
}

NurbsCurve& AddSplineAlong(const Curve& shape) {
  NurbsCurve& spline = Add<NurbsCurve>();
  // Only the shape's entity is kept, so later changes to the shape show in the spline's points,
  // but not in its interval, which is copied here.
  spline.shape = shape;
  spline.interval = shape.interval;
  return spline;
}

}  // namespace ZR::StandIn
