#pragma once

#include "host/records/record.h"
#include "zr/base/vec3.h"

namespace ZR {

struct Vector2dData {
  uint16_t recordSize = sizeof(Vector2dData);
  double x = 0;
  double y = 0;
};
static_assert(sizeof(Vector2dData) == 24);
static_assert(offsetof(Vector2dData, x) == 8);
static_assert(offsetof(Vector2dData, y) == 16);

struct Vector3dData {
  uint16_t recordSize = sizeof(Vector3dData);
  double x = 0;
  double y = 0;
  double z = 0;

  static Vector3dData From(Vec3d v) { return {.x = v.x, .y = v.y, .z = v.z}; }
  Vec3d ToVec3() const { return {x, y, z}; }
};
static_assert(sizeof(Vector3dData) == 32);
static_assert(offsetof(Vector3dData, x) == 8);
static_assert(offsetof(Vector3dData, y) == 16);
static_assert(offsetof(Vector3dData, z) == 24);

// All six coordinates are zero when the host knows no box for the entity.
struct BoundingBoxData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscGetBoundingBox;

  uint16_t recordSize = sizeof(BoundingBoxData);
  Vector3dData min{};
  Vector3dData max{};
};
static_assert(sizeof(BoundingBoxData) == 72);
static_assert(offsetof(BoundingBoxData, min) == 8);
static_assert(offsetof(BoundingBoxData, max) == 40);

// A range of a curve's parameter.
struct IntervalData {
  static constexpr auto kGetter = &HostApiTable::KVXCrvGetInterval;

  uint16_t recordSize = sizeof(IntervalData);
  double min = 0;
  double max = 0;
};
static_assert(sizeof(IntervalData) == 24);

// A rectangle in a surface's parameter space.
struct DomainData {
  uint16_t recordSize = sizeof(DomainData);
  Vector2dData min{};
  Vector2dData max{};
};
static_assert(sizeof(DomainData) == 56);
static_assert(offsetof(DomainData, min) == 8);
static_assert(offsetof(DomainData, max) == 32);

// Bits of CartesianTransformationData::behaviour.
namespace TransformationBehaviour {
inline constexpr uint32_t kTranslate = 0x1;
inline constexpr uint32_t kRotate = 0x2;
inline constexpr uint32_t kMirror = 0x4;  // The third axis is opposite to first x second.
}  // namespace TransformationBehaviour

struct CartesianTransformationData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscCartesianTransformationGet;

  uint16_t recordSize = sizeof(CartesianTransformationData);
  Vector3dData origin{};
  Vector3dData firstAxis{};
  Vector3dData secondAxis{};
  Vector3dData scale{};
  uint32_t behaviour = 0;

  // Neither normalised nor mirrored.
  Vec3d Axis() const { return CrossProduct(firstAxis.ToVec3(), secondAxis.ToVec3()); }

  // The frame's own third axis, before the scale: opposite to first x second in a mirrored frame.
  // Not normalised.
  Vec3d ThirdAxis() const {
    return (behaviour & TransformationBehaviour::kMirror) != 0 ? -Axis() : Axis();
  }
};
static_assert(sizeof(CartesianTransformationData) == 144);
static_assert(offsetof(CartesianTransformationData, origin) == 8);
static_assert(offsetof(CartesianTransformationData, firstAxis) == 40);
static_assert(offsetof(CartesianTransformationData, secondAxis) == 72);
static_assert(offsetof(CartesianTransformationData, scale) == 104);

struct GeneralTransformationData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscGeneralTransformationGet;

  uint16_t recordSize = sizeof(GeneralTransformationData);
  std::array<double, 16> matrix{};  // In the order of Matrix4.
};
static_assert(sizeof(GeneralTransformationData) == 136);
static_assert(offsetof(GeneralTransformationData, matrix) == 8);

// The plane through the placement's origin that its two axes span.
struct PlaneData {
  static constexpr auto kGetter = &HostApiTable::KVXSurfPlaneGet;

  uint16_t recordSize = sizeof(PlaneData);
  CartesianTransformationData placement{};
  std::array<uint8_t, 104> reserved{};
};
static_assert(sizeof(PlaneData) == 256);
static_assert(offsetof(PlaneData, placement) == 8);

// Filled by KVXComputePhysicalProperties and KVXComputePolyBrepPhysicalProperties. It holds nothing
// to release and may be copied freely.
struct PhysicalPropertiesData {
  uint16_t recordSize = sizeof(PhysicalPropertiesData);
  Vector3dData centreOfGravity{};
  double area = 0;
  std::array<uint8_t, 8> reserved1{};
  double volume = 0;
  UnreadRecord<32> unread{};
  std::array<uint8_t, 152> reserved2{};
  double accuracy = 0.99;
  uint8_t option = 0;
};
static_assert(sizeof(PhysicalPropertiesData) == 264);
static_assert(offsetof(PhysicalPropertiesData, centreOfGravity) == 8);
static_assert(offsetof(PhysicalPropertiesData, area) == 40);
static_assert(offsetof(PhysicalPropertiesData, volume) == 56);
static_assert(offsetof(PhysicalPropertiesData, unread) == 64);
static_assert(offsetof(PhysicalPropertiesData, accuracy) == 248);
static_assert(offsetof(PhysicalPropertiesData, option) == 256);

}  // namespace ZR
