#pragma once

// Surfaces beyond the plane.

#include "standin/geometry.h"

namespace ZR::StandIn {

// Made by turning a profile about the third axis of a placement; u is the angle of the turn.
struct RoundSurface : Surface {
  Vec3d PointAt(double u, double v) const final;

  // x is the distance from the axis, y the height along it.
  virtual Point2 ProfileAt(double v) const = 0;

  Placement placement;
  double radius = 1;
};

// v is the height.
struct Cylinder : Kind<EntityType::Cylinder, RoundSurface> {
  Point2 ProfileAt(double v) const override { return {radius, v}; }
};

// v is the height. With a positive angle it widens upward.
struct Cone : Kind<EntityType::Cone, RoundSurface> {
  Point2 ProfileAt(double v) const override;

  double angle = 0;
};

// v is the latitude.
struct Sphere : Kind<EntityType::Sphere, RoundSurface> {
  Point2 ProfileAt(double v) const override;
};

// v is the angle round the tube.
struct Torus : Kind<EntityType::Torus, RoundSurface> {
  Point2 ProfileAt(double v) const override;

  double tubeRadius = 0;
};

// A spline that follows another surface. Simplifying the model puts that one in its place.
struct NurbsSurface : Kind<EntityType::NurbsSurface, Surface> {
  Vec3d PointAt(double u, double v) const override { return Get<Surface>(shape).PointAt(u, v); }

  Entity shape;
};

}  // namespace ZR::StandIn
