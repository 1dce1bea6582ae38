// The exact geometry of faces and edges, which a viewer measures with. A descriptor is stored as
// its code followed by its fields as they lie in memory. Lengths are in model units.

#pragma once

#include <cstdint>
#include <variant>

#include "zr/base/vec3.h"

namespace ZR {

enum class DescriptorCode : uint8_t {
  Line = 1,
  Circle = 2,
  Cylinder = 3,
  Plane = 4,
  Cone = 5,
  Other = 6,
  Sphere = 7,
  Torus = 8,
  // The codes from here to the last each name a kind of surface whose parameters are not stored.
  FirstSurfaceKind = 9,
  LastSurfaceKind = 20,
};

struct LineDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Line;
  float length = 0;
};

struct CircleDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Circle;
  float radius = 0;
  Vec3f centre{};
  Vec3f axis{};
};
static_assert(sizeof(CircleDescriptor) == 28);

// Any other edge.
struct CurveDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Other;
  float length = 0;
};

struct CylinderDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Cylinder;
  float radius = 0;
  Vec3f origin{};
  Vec3f axis{};
};
static_assert(sizeof(CylinderDescriptor) == 28);

struct PlaneDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Plane;
  Vec3f origin{};
  Vec3f normal{};
};
static_assert(sizeof(PlaneDescriptor) == 24);

struct ConeDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Cone;
  float radius = 0;
  Vec3f origin{};
  Vec3f axis{};
  float angle = 0;
};
static_assert(sizeof(ConeDescriptor) == 32);

struct SphereDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Sphere;
  float radius = 0;
  Vec3f centre{};
  Vec3f axis{};
};
static_assert(sizeof(SphereDescriptor) == 28);

struct TorusDescriptor {
  static constexpr DescriptorCode code = DescriptorCode::Torus;
  float firstRadius = 0;
  float secondRadius = 0;
  Vec3f centre{};
  Vec3f axis{};
};
static_assert(sizeof(TorusDescriptor) == 32);

// Any other face: it is stored as its code alone.
struct SurfaceKindDescriptor {
  DescriptorCode code = DescriptorCode::Other;
};

// A default value of either is what gets stored for an index that nothing is known about.
using EdgeDescriptor = std::variant<CurveDescriptor, LineDescriptor, CircleDescriptor>;
using FaceDescriptor = std::variant<SurfaceKindDescriptor, CylinderDescriptor, PlaneDescriptor,
                                    ConeDescriptor, SphereDescriptor, TorusDescriptor>;

}  // namespace ZR
