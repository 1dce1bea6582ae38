#pragma once

// The curves and surfaces that have a few numbers to say for themselves. The axis of each is its
// placement's third axis: the first crossed with the second, turned round in a mirrored frame.

#include "host/records/geometry.h"

namespace ZR {

struct CircleData {
  static constexpr auto kGetter = &HostApiTable::KVXCrvCircleGet;

  uint16_t recordSize = sizeof(CircleData);
  CartesianTransformationData placement{};
  double radius = 0;
};
static_assert(sizeof(CircleData) == 160);

struct CompositeCurveData {
  static constexpr auto kGetter = &HostApiTable::KVXCrvCompositeGet;

  uint16_t recordSize = sizeof(CompositeCurveData);
  uint32_t curveCount = 0;
  const Entity* curves = nullptr;

  std::span<const Entity> Curves() const { return HostArray(curves, curveCount); }
};
static_assert(sizeof(CompositeCurveData) == 16);

// A curve's own parameter is coefficient * t + offset, for t in the interval.
struct ParameterisationData {
  uint16_t recordSize = sizeof(ParameterisationData);
  IntervalData interval{};
  double coefficient = 1;
  double offset = 0;
};
static_assert(sizeof(ParameterisationData) == 48);

// For KVXCrvOnSurfCreate.
struct CurveOnSurfaceData {
  uint16_t recordSize = sizeof(CurveOnSurfaceData);
  CartesianTransformationData placement{};
  ParameterisationData parameterisation{};
  Entity uvCurve{};
  Entity surface{};
};
static_assert(sizeof(CurveOnSurfaceData) == 216);

// What KVXSimplifyCurveWithAnalytics has found a curve to be.
enum class SimplifiedCurve : uint32_t {
  Nothing = 0,
  NewCircle = 1,  // The created curve is that circle.
  AlreadyCircle = 2,
  NewLine = 3,
  AlreadyLine = 4,
};

struct CylinderData {
  static constexpr auto kGetter = &HostApiTable::KVXSurfCylinderGet;

  uint16_t recordSize = sizeof(CylinderData);
  CartesianTransformationData placement{};
  double radius = 0;
};
static_assert(sizeof(CylinderData) == 160);

struct ConeData {
  static constexpr auto kGetter = &HostApiTable::KVXSurfConeGet;

  uint16_t recordSize = sizeof(ConeData);
  CartesianTransformationData placement{};
  double radius = 0;  // At the origin.
  double angle = 0;   // Between the axis and the surface, in radians.
};
static_assert(sizeof(ConeData) == 168);

struct SphereData {
  static constexpr auto kGetter = &HostApiTable::KVXSurfSphereGet;

  uint16_t recordSize = sizeof(SphereData);
  CartesianTransformationData placement{};
  double radius = 0;
};
static_assert(sizeof(SphereData) == 160);

struct TorusData {
  static constexpr auto kGetter = &HostApiTable::KVXSurfTorusGet;

  uint16_t recordSize = sizeof(TorusData);
  CartesianTransformationData placement{};
  double firstRadius = 0;
  double secondRadius = 0;
};
static_assert(sizeof(TorusData) == 168);

}  // namespace ZR
