#pragma once

// Curves beyond the line. They are measured by their points, so a new kind only has to give those.

#include <vector>

#include "standin/geometry.h"

namespace ZR::StandIn {

// The parameter is the angle from the placement's first axis.
struct Circle : Kind<EntityType::Circle, Curve> {
  Vec3d PointAt(double angle) const override;

  Placement placement;
  double radius = 1;
};

// Piece n runs from parameter n to n + 1.
struct CompositeCurve : Kind<EntityType::CompositeCurve, Curve> {
  Vec3d PointAt(double t) const override;

  std::vector<Entity> pieces;
};

// A spline that follows another curve. Simplification finds out when that is a line or a circle.
struct NurbsCurve : Kind<EntityType::NurbsCurve, Curve> {
  Vec3d PointAt(double t) const override { return Get<Curve>(shape).PointAt(t); }

  Entity shape;
};

Circle& AddCircle(const Placement& placement, double radius);
CompositeCurve& AddCompositeCurve(std::vector<Entity> pieces);
NurbsCurve& AddSplineAlong(const Curve& shape);

}  // namespace ZR::StandIn
