#pragma once

#include "base/matrix4.h"
#include "host/records/geometry.h"
#include "standin/object.h"
#include "zr/base/box.h"

namespace ZR::StandIn {

struct Point2 {
  double x = 0;
  double y = 0;

  Vector2dData ToRecord() const { return {.x = x, .y = y}; }
};

struct Interval {
  double min = 0;
  double max = 1;

  // The value that lies `fraction` of the way from min to max.
  double At(double fraction) const { return min + (max - min) * fraction; }
  IntervalData ToRecord() const { return {.min = min, .max = max}; }
};

// A frame whose third axis is first x second, or its opposite when mirrored.
struct Placement {
  Vec3d origin;
  Vec3d firstAxis = {1, 0, 0};
  Vec3d secondAxis = {0, 1, 0};
  Vec3d scale = {1, 1, 1};
  bool mirrored = false;

  Matrix4 ToMatrix() const;
  CartesianTransformationData ToRecord() const;
};

// An entity that may come with its box. KVXMiscComputeBoundingBox doesn't rely on it.
struct Boxed : Named {
  Box3d box;
};

// All zero for a box that is not valid.
BoundingBoxData ToRecord(const Box3d& box);

struct CartesianTransformation : Kind<EntityType::CartesianTransformation, Object> {
  Placement placement;
};

struct GeneralTransformation : Kind<EntityType::GeneralTransformation, Object> {
  Matrix4 matrix;
};

CartesianTransformation& AddPlacement(const Placement& placement);
CartesianTransformation& AddTranslation(Vec3d offset);
GeneralTransformation& AddTransformation(const Matrix4& matrix);

// The matrix of either kind of transformation; the identity for anything else.
Matrix4 MatrixOf(Entity transformation);

struct Curve : Object {
  virtual Vec3d PointAt(double t) const = 0;

  Interval interval;
};

// From start at parameter 0 to end at 1.
struct Line : Kind<EntityType::Line, Curve> {
  Vec3d PointAt(double t) const override { return start + (end - start) * t; }

  Vec3d start;
  Vec3d end;
};

Line& AddLine(Vec3d start, Vec3d end);

// Its normal is the derivative by u crossed with the derivative by v.
struct Surface : Object {
  virtual Vec3d PointAt(double u, double v) const = 0;
};

struct Plane : Kind<EntityType::Plane, Surface> {
  Vec3d PointAt(double u, double v) const override {
    return placement.ToMatrix().TransformPoint({u, v, 0});
  }

  Placement placement;
};

Plane& AddPlane(const Placement& placement);

}  // namespace ZR::StandIn
