// Questions about what lies in a region of a stream's space. They concern the instances that the
// viewer does not have whole; it can test the others itself.
//
// A volume query finds the candidates by their bounding spheres and keeps them under a handle of
// the caller's choosing. Mesh queries on that handle then test their primitives, a few hits at a
// time.

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zr/base/vec3.h"
#include "zr/store/stream_request.h"

namespace ZR::Store {

// A point p is inside when Dot(normal, p) + offset >= 0.
struct Plane {
  Vec3d normal{};
  double offset = 0;

  double At(Vec3d point) const { return Dot(normal, point) + offset; }
  bool Contains(Vec3d point) const { return At(point) >= 0; }
  Plane Outward() const { return {-normal, -offset}; }
};

// What lies inside all of its planes is cut away. A piece of several planes cuts a triangle away
// only when it holds all of it.
using ClipPiece = std::vector<Plane>;

// Where three bits follow each other, they are for triangles, lines and points.
namespace QueryFlags {
// A hit needs touching primitives of every tested kind, and all of those wholly inside.
inline constexpr uint32_t kWhole = 0x1;
// Only the kinds that an instance shows, and that are allowed, count.
inline constexpr uint32_t kKindFilter = 0x2;
inline constexpr uint32_t kTestTriangles = 0x4;
inline constexpr uint32_t kTestLines = 0x8;
inline constexpr uint32_t kTestPoints = 0x10;
inline constexpr uint32_t kIgnoreClipPieces = 0x20;
// Where instances are streamed on demand, only the wanted ones are tested.
inline constexpr uint32_t kOnlyWanted = 0x40;
// The kind filter lets these pass in any case.
inline constexpr uint32_t kUnfilteredTriangles = 0x80;
inline constexpr uint32_t kUnfilteredLines = 0x100;
inline constexpr uint32_t kUnfilteredPoints = 0x200;
// Allowed besides the kinds that the stream has switched on.
inline constexpr uint32_t kAllowTriangles = 0x400;
inline constexpr uint32_t kAllowLines = 0x800;
inline constexpr uint32_t kAllowPoints = 0x1000;
}  // namespace QueryFlags

// What every volume query says. It is acknowledged with a '4' record.
struct QueryHeader {
  uint32_t requestId = 0;
  uint32_t handle = 0;  // One that is in use gives up what it held.
  uint32_t flags = 0;
};

// What lies inside all the planes.
struct ConvexQuery {
  QueryHeader header{};
  std::vector<Plane> planes{};
  Vec3f referencePoint{};
};

// The triangles that the ray meets, and the lines and points in the frustum round it.
struct PickQuery {
  QueryHeader header{};
  std::array<Plane, 5> frustum{};
  Vec3f origin{};
  Vec3f direction{};
};

struct SphereQuery {
  QueryHeader header{};
  Vec3f centre{};
  float radius = 0;
};

// Is answered with a '5' record of the next hits; those of a pick come nearest first.
struct MeshQuery {
  uint32_t requestId = 0;
  uint32_t handle = 0;
  uint32_t hitLimit = 0;
};

// Tells queries of an exploded view: an instance whose centre is c has moved by c * scale - offset.
struct QueryTransform {
  bool allInstances = false;
  std::vector<IdPair> instances{};  // Otherwise these, by stream include key and instance key.
  Vec3f offset{};
  float instanceScale = 0;
};

}  // namespace ZR::Store
